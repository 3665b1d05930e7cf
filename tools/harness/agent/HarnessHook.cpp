// The harness library's entry: the runner calls TestHook first thing, before it reads the
// command line, which the agent leaves as it is.
#include "TAgent.h"

extern "C" {

__attribute__((visibility("default"))) void* TestHook(const char** commandLine) {
    (void)commandLine;
    return harness::TAgent::Start();
}
}

// The runner unloads the library at the end of its run; the agent's thread and hooks go first.
__attribute__((destructor)) static void UnloadAgent() { harness::TAgent::Stop(); }

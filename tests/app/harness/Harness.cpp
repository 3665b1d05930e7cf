// A test harness for the runner: it hands the program another command line (which asks the
// test's main function to close the window after a few idle events) and counts its calls.
extern "C" {

__attribute__((visibility("default"))) int gHarnessCalls = 0;

__attribute__((visibility("default"))) void* TestHook(const char** commandLine) {
    static const char* const kCommandLine = "--multiple options=harnessidle=3";
    ++gHarnessCalls;
    *commandLine = kCommandLine;
    return nullptr;
}
}

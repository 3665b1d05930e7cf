// A stand-in for the optional local hiscore server library: it records every call and
// answers what the test scripts. Built once complete and once without HiscoreServer_GetContents.

#include <mutex>
#include <string>

namespace {

// Taken by each function that touches the state below. It is not recursive, so code holding it
// must not call Record.
std::mutex gMutex;
std::string gCalls;
std::string gContents;
// Kept apart from gContents because a std::string cannot tell a null reply from an empty one.
bool gNullContents = false;
int gStatus = 0;

// Building a std::string from a null pointer is undefined, so a null argument is written out and
// stays distinct from an empty one.
std::string Text(const char* text) { return text ? text : "(null)"; }

// Appends one line per call with the fields joined by '|'. Creating and freeing a server gives
// "create" and then "free|42".
void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls += call + "\n";
}

}  // namespace

extern "C" {

// C linkage and default visibility keep the plain name exported, so it can be looked up at run
// time. The fixed handle 42 is easy to recognise in later records.
__attribute__((visibility("default"))) int HiscoreServer_CreateLocalServer() {
    Record("create");
    return 42;
}

__attribute__((visibility("default"))) void HiscoreServer_RequestCategoryInformation(int server, const char* game) {
    Record("categories|" + std::to_string(server) + "|" + Text(game));
}

__attribute__((visibility("default"))) void HiscoreServer_RequestScores(int server, const char* game, const char* mode,
                                                                        const char* table, const char* account) {
    Record("scores|" + std::to_string(server) + "|" + Text(game) + "|" + Text(mode) + "|" + Text(table) + "|" +
           Text(account));
}

__attribute__((visibility("default"))) void HiscoreServer_SubmitScore(int server, const char* game, const char* mode,
                                                                      const char* name, const char* password,
                                                                      const char* guid, const char* version,
                                                                      const char* gameData, int score,
                                                                      const char* key) {
    // The GUID is recorded only as its length, so the line can be compared with fixed text
    // whatever the digits are. A 32-digit GUID gives 32, and a null one gives 6, the length of
    // "(null)".
    Record("submit|" + std::to_string(server) + "|" + Text(game) + "|" + Text(mode) + "|" + Text(name) + "|" +
           Text(password) + "|" + std::to_string(std::string(Text(guid)).size()) + "|" + Text(version) + "|" +
           Text(gameData) + "|" + std::to_string(score) + "|" + Text(key));
}

// Not recorded, so the number of polls does not change the call list.
__attribute__((visibility("default"))) int HiscoreServer_GetStatus(int) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gStatus;
}

#ifndef FAKE_SERVER_INCOMPLETE
// Points into gContents, so the text holds only until the next FakeServer_SetReply or
// FakeServer_Reset.
__attribute__((visibility("default"))) const char* HiscoreServer_GetContents(int) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gNullContents ? nullptr : gContents.c_str();
}
#endif

__attribute__((visibility("default"))) void HiscoreServer_FreeLocalServer(int server) {
    Record("free|" + std::to_string(server));
}

// Test controls.
__attribute__((visibility("default"))) void FakeServer_SetReply(int status, const char* contents) {
    std::lock_guard<std::mutex> lock(gMutex);
    gStatus = status;
    gNullContents = contents == nullptr;
    gContents = contents ? contents : "";
}

// The pointer holds only until the next recorded call or reset, so copy the text before going on.
__attribute__((visibility("default"))) const char* FakeServer_Calls() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gCalls.c_str();
}

__attribute__((visibility("default"))) void FakeServer_Reset() {
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.clear();
    gContents.clear();
    gNullContents = false;
    gStatus = 0;
}

}  // extern "C"

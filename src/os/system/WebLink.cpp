/*
 * Checks that a text is a web link and starts the desktop's opener with it as a child process. The
 * check comes first, so refused text reaches no spawner; then the installed spawner gets the
 * argument list, or SpawnDetached when none is installed. The spawner pointer is shared by the
 * whole process and atomic.
 */
#include "os/system/WebLink.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cctype>
#include <thread>

extern char** environ;

namespace os {

namespace {

// The prefix must be in lower case, because only the text is lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which must stay unchanged until the spawn call
    // returns.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener reads nothing from us.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself; errno is not the place to look.
    if (failed != 0) return false;
    // Someone must collect the opener when it ends, or it stays behind as a zombie.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so EINTR tries again.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

std::atomic<TProgramSpawner> gSpawner{nullptr};

}  // namespace

bool IsWebLink(std::string_view url) {
    size_t schemeLength;
    if (StartsWithNoCase(url, "http://")) {
        schemeLength = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        schemeLength = 8;
    } else {
        return false;
    }
    if (url.size() == schemeLength) return false;
    for (char c : url) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

void SetProgramSpawner(TProgramSpawner spawner) { gSpawner.store(spawner); }

bool OpenWebLink(std::string_view url) {
    if (!IsWebLink(url)) return false;
    std::vector<std::string> argv{"xdg-open", std::string(url)};
    TProgramSpawner spawner = gSpawner.load();
    return spawner ? spawner(argv) : SpawnDetached(argv);
}

}  // namespace os

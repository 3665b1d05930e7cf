// Two real copies of the program: the second one finds the first running, asks it to bring
// its window to the front and leaves with exit code 0; the first one hears it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program with its error output into `errorFile`; its pid or -1.
pid_t StartCopy(const fs::path& errorFile) {
    std::string program = GAME_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first file below `root` whose name is `name` and whose text holds `part`.
bool SomeFileHolds(const fs::path& root, const std::string& name, const std::string& part) {
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(root, ignored), end; it != end; it.increment(ignored)) {
        if (it->path().filename().string().find(name) != std::string::npos &&
            ReadFile(it->path()).find(part) != std::string::npos)
            return true;
    }
    return false;
}

template <class Condition>
bool WaitFor(Condition condition, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

TEST(SecondCopyTest, TheSecondCopyBringsTheFirstCopysWindowForward) {
    // The private folder of this test process is the home of both copies.
    const fs::path home = std::getenv("HOME");
    const fs::path data = home / "copies";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    const pid_t first = StartCopy(home / "first.err");
    ASSERT_GT(first, 0);
    // The running copy writes where it can be reached into its lock file, then starts its loop.
    const bool listening = WaitFor([&] { return SomeFileHolds(data, "_MUTEX", "tessavale-instance-"); }, 20);
    const bool looping = listening && WaitFor([&] { return SomeFileHolds(data, "logfile.txt", "version"); }, 20);

    const pid_t second = listening ? StartCopy(home / "second.err") : -1;
    int status = -1;
    if (second > 0) {
        WaitFor([&] { return waitpid(second, &status, WNOHANG) == second; }, 20);
    }
    const bool answered =
        second > 0 && WaitFor([&] { return SomeFileHolds(data, "logfile.txt", "Another copy was started"); }, 20);

    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    ASSERT_TRUE(listening) << ReadFile(home / "first.err");
    ASSERT_TRUE(looping);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(ReadFile(home / "second.err").find("its window comes to the front"), std::string::npos)
        << ReadFile(home / "second.err");
    EXPECT_TRUE(answered);
}

}  // namespace

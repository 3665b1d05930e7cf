/*
 * Starts child programs with posix_spawn and follows each by its process id until it is reaped. A
 * TProcess holds one child at a time: mPid is positive from a successful Start until Wait, Running
 * or Kill collects the child, so an id the system may have reused is not signalled. TXvfb builds
 * on this, handing its server one end of a pipe and reading the display number from the other.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace harness {

namespace {

std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        // End of file means the server closed its end without finishing a line, so the digits read
        // so far are dropped; a full line "7" gives ":7".
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return number.empty() ? std::string() : ":" + number;
        number += c;
    }
    return {};
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes,
                                         const std::vector<std::string>& removed) {
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> result;
    for (char** e = ::environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = nameOf(entry);
        const bool replaced = std::any_of(changes.begin(), changes.end(),
                                          [&](const std::string& change) { return nameOf(change) == name; });
        const bool gone = std::find(removed.begin(), removed.end(), name) != removed.end();
        if (!replaced && !gone) result.push_back(entry);
    }
    // Added last and unfiltered, so a name given in both lists ends up set; inherited entries of
    // the same name were dropped above, which leaves no second value for it.
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

bool TProcess::Start(const TLaunch& launch) {
    // An object started again while its child runs ends that child first; the signal is cleared
    // only afterwards because Kill records SIGKILL in it.
    Kill();
    mSignal = 0;
    std::vector<std::string> all = {launch.program};
    all.insert(all.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = launch.environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!launch.outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, launch.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Sharing one open file, and so one offset, keeps output and errors from overwriting each
        // other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else if (!launch.keepOutput) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // dup2 leaves the copy open across exec, whatever the original's close-on-exec flag.
    if (launch.socket >= 0) posix_spawn_file_actions_adddup2(&actions, launch.socket, kChildSocket);
    char** useEnv = launch.environment.empty() ? ::environ : envp.data();
    const int result = launch.program.find('/') == std::string::npos
                           ? posix_spawnp(&mPid, launch.program.c_str(), &actions, nullptr, argv.data(), useEnv)
                           : posix_spawn(&mPid, launch.program.c_str(), &actions, nullptr, argv.data(), useEnv);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error and may leave the id unspecified, so it is reset before Kill
    // or waitpid could use it.
    if (result != 0) mPid = -1;
    return mPid > 0;
}

bool TProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment, bool keepOutput) {
    TLaunch launch;
    launch.program = program;
    launch.arguments = arguments;
    launch.environment = environment;
    launch.keepOutput = keepOutput;
    return Start(launch);
}

std::optional<int> TProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (mPid > 0) {
        int status = 0;
        // Asked before the deadline is checked, so a zero timeout still notices a child that has
        // ended.
        const pid_t done = waitpid(mPid, &status, WNOHANG);
        if (done == mPid) {
            mPid = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) mSignal = WTERMSIG(status);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

// Reaps a child that has ended, keeping its signal but not its exit status: a later Wait returns
// nothing, so call Wait first where the status matters.
bool TProcess::Running() {
    if (mPid <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(mPid, &status, WNOHANG);
    if (done != mPid) return true;
    mPid = -1;
    if (WIFSIGNALED(status)) mSignal = WTERMSIG(status);
    return false;
}

void TProcess::Kill() {
    // Without this, kill with -1 would signal every process it may reach.
    if (mPid <= 0) return;
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    mSignal = SIGKILL;
    mPid = -1;
}

TXvfb::TXvfb(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Xvfb picks a free display number and writes it to the descriptor it is given.
    const bool started = mServer.Start(
        "Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"}, {}, false);
    // Our copy of the write end must go, or the read would not see end of file when the server
    // dies.
    close(fds[1]);
    if (started) mDisplay = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (mDisplay.empty()) mServer.Kill();
}

}  // namespace harness

#pragma once
// Processes for the end-to-end suites: a private Xvfb server on a display number it picks
// itself, and a program started with its own command line and environment, killed if a test
// leaves it running.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class TProcess {
public:
    TProcess() = default;
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;
    ~TProcess() { Kill(); }

    // Starts `program` (looked up on PATH when it holds no '/'); its output goes to /dev/null
    // unless `keepOutput`. An empty environment keeps this process's own. Descriptors without
    // close-on-exec are inherited.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {}, bool keepOutput = false) {
        std::vector<char*> argv;
        std::vector<std::string> all = {program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!keepOutput) {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        char** useEnv = environment.empty() ? ::environ : envp.data();
        const int result = program.find('/') == std::string::npos
                               ? posix_spawnp(&mPid, program.c_str(), &actions, nullptr, argv.data(), useEnv)
                               : posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv.data(), useEnv);
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0) mPid = -1;
        return mPid > 0;
    }

    // The exit status once the process ends within `timeout`; nothing when it is still running
    // or did not end normally (a signal).
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (mPid > 0) {
            int status = 0;
            const pid_t done = waitpid(mPid, &status, WNOHANG);
            if (done == mPid) {
                mPid = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    void Kill() {
        if (mPid <= 0) return;
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
};

// Xvfb with one 24-bit screen; Display() is empty when it could not start.
class TXvfb {
public:
    explicit TXvfb(const char* screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // Xvfb picks a free display number and writes it to the descriptor it is given.
        const bool started = mServer.Start(
            "Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"}, {}, false);
        close(fds[1]);
        if (started) mDisplay = ReadDisplay(fds[0]);
        close(fds[0]);
        if (mDisplay.empty()) mServer.Kill();
    }
    const std::string& Display() const { return mDisplay; }

private:
    static std::string ReadDisplay(int fd) {
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(fd, &c, 1) != 1) break;
            if (c == '\n') return number.empty() ? std::string() : ":" + number;
            number += c;
        }
        return {};
    }

    TProcess mServer;
    std::string mDisplay;
};

}  // namespace e2e

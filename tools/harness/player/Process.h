#pragma once
// Processes for the end-to-end runs: a program started with its own command line and
// environment (killed if a run leaves it behind), and a private Xvfb server on a display
// number it picks itself.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace harness {

struct TLaunch {
    std::string program;  // looked up on PATH when it holds no '/'
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // NAME=value words: the whole environment; empty keeps ours
    std::string outputPath;                // standard output and error go here (the file starts empty)
    bool keepOutput = false;               // ours instead (when no output path is given)
    int socket = -1;                       // handed to the program as its descriptor kChildSocket
};

// The number a program started with a socket finds it under.
inline constexpr int kChildSocket = 3;

class TProcess {
public:
    TProcess() = default;
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;
    ~TProcess() { Kill(); }

    bool Start(const TLaunch& launch);
    // Output to /dev/null unless `keepOutput`; an empty environment keeps this process's own.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {}, bool keepOutput = false);

    // The exit status once the process ends within `timeout`; nothing when it is still running
    // or did not end normally (a signal: see Signalled).
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running();
    // The signal that ended the process, 0 when it exited (or still runs).
    int Signalled() const { return mSignal; }
    pid_t Pid() const { return mPid; }
    void Kill();

private:
    pid_t mPid = -1;
    int mSignal = 0;
};

// Xvfb with one 24-bit screen; Display() is empty when it could not start.
class TXvfb {
public:
    explicit TXvfb(const char* screen = "1024x768x24");
    const std::string& Display() const { return mDisplay; }

private:
    TProcess mServer;
    std::string mDisplay;
};

// The environment of this process with `changes` (NAME=value) put in and `removed` taken out.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes,
                                         const std::vector<std::string>& removed = {});

}  // namespace harness

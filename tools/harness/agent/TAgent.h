#pragma once
// The player's agent inside the program. It lives in the harness library that the runner
// loads, answers the requests that arrive on its socket, and does every piece of work on the
// main thread: a reader thread takes each request off the socket and posts it to a window of
// the agent's own, whose procedure the program's event pump calls like any other. A request
// that waits (for a window, for a frame) is looked at again after every frame shown and on
// ticks the reader posts while it waits, so nothing ever sleeps on the main thread.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FrameWatch.h"
#include "SdlInput.h"
#include "os/window/WindowTypes.h"

namespace harness {

class TAgent {
public:
    // Starts the agent when the environment names its socket: the window that the runner
    // keeps for the end of the run, or null (no agent; the program runs as it would alone).
    static os::TWindowHandle Start();
    // Ends the reader and unhooks everything, before the library goes.
    static void Stop();

    TAgent(int socket, std::string watchedWindow);
    ~TAgent();
    TAgent(const TAgent&) = delete;
    TAgent& operator=(const TAgent&) = delete;

private:
    // A request as the reader hands it over, and what the main thread answers.
    struct TExchange {
        std::vector<std::string> words;
        bool started = false;
        bool done = false;
        std::string reply;
        TFrame frame;  // sent after the reply line when it holds pixels
    };
    // A request that waits: done once `ready` holds, failed with `why` after the deadline.
    struct TPending {
        std::function<bool()> ready;
        std::function<std::string()> answer;
        std::function<std::string()> why;
        std::chrono::steady_clock::time_point deadline;
    };

    static intptr_t Procedure(os::TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void ReadRequests();
    bool ReadLine(std::string& line);
    bool WriteAll(const void* data, size_t size);

    // Main thread.
    void Begin();
    void Poll();
    void Finish(std::string reply);
    void Handle(const std::vector<std::string>& words);
    void Wait(const std::vector<std::string>& words);
    void Input(const std::vector<std::string>& words);
    std::string RunScript(const std::string& code);
    void NoteForeground();
    bool Settled() const;

    int mSocket;
    std::string mReadBuffer;
    os::TWindowHandle mWindow = nullptr;
    std::thread mReader;
    std::atomic<bool> mStopping{false};
    std::atomic<bool> mTickQueued{false};

    std::mutex mMutex;
    std::condition_variable mChanged;
    TExchange mExchange;

    // Main thread only.
    std::unique_ptr<TPending> mPending;
    TFrameWatch mFrames;
    TSdlInput mInput;
    bool mFocusTried = false;
    bool mForeground = false;
    std::chrono::steady_clock::time_point mForegroundSince;
};

}  // namespace harness

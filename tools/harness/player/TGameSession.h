#pragma once
// One run of the program under test with the agent inside it: the process, started on the
// SDL dummy drivers or on an X server, and the socket to its agent, over which every request
// is answered in turn.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"
#include "Protocol.h"
#include "TGameInstall.h"

namespace harness {

struct TSessionOptions {
    std::vector<std::string> arguments;    // the program's command line, word by word
    std::string xDisplay;                  // empty: SDL's dummy video driver
    std::string watchedWindow;             // the window whose first frame is timed
    std::vector<std::string> environment;  // more NAME=value words for the program
};

struct TReply {
    bool ok = false;
    std::vector<std::string> words;  // after "ok"; for a failure the reason is `text`
    std::string text;
    std::string Word(size_t i) const { return i < words.size() ? words[i] : std::string(); }
};

class TGameSession {
public:
    TGameSession() = default;
    TGameSession(const TGameSession&) = delete;
    TGameSession& operator=(const TGameSession&) = delete;
    ~TGameSession();

    // Starts the program of the install and waits until its agent answers.
    bool Start(const TGameInstall& install, const TSessionOptions& options, std::string* why);
    bool OnXServer() const { return !mDisplay.empty(); }
    const std::string& XDisplay() const { return mDisplay; }

    // One request (its words escaped by the caller where needed) and its reply; a program
    // that ends or goes silent for `timeoutMs` fails the request.
    TReply Ask(const std::string& request, int timeoutMs = 30000);
    // Sends a request and leaves its reply unread: for a program that is to be killed while it
    // works on it. False when it could not be sent.
    bool Send(const std::string& request);
    // A frame as the program last showed it, drawn afresh for the request.
    bool AskFrame(TFrame& frame, std::string* why);

    // Drops the connection, as a player that went away.
    void Disconnect() { CloseSocket(); }

    // The monotonic clock in nanoseconds just before the program was started.
    uint64_t StartedAt() const { return mStartedAt; }
    TProcess& Process() { return mProcess; }
    // The exit status once the program ends; nothing while it runs or when a signal ended it.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // What the program wrote to its standard output and error so far.
    std::string Output() const;

private:
    bool ReadLine(std::string& line, int timeoutMs);
    bool ReadBytes(void* data, size_t size, int timeoutMs);
    void CloseSocket();

    TProcess mProcess;
    int mSocket = -1;
    std::string mBuffer;
    std::string mDisplay;
    std::string mOutputPath;
    uint64_t mStartedAt = 0;
};

uint64_t MonotonicNow();

}  // namespace harness

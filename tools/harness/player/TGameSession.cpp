/*
 * Starts the program with one end of a socket pair and talks to its agent over the other, one line
 * out and one line back for each request. ReadLine may take in more than its line; the rest stays
 * in mBuffer, where ReadBytes looks first, so a frame's pixels can follow their header line. When
 * Ask cannot send, or gets no answer in time, it closes the socket, because a late answer would be
 * taken for the reply to the next request. From then on requests fail at once until Start makes a
 * new connection.
 */
#include "TGameSession.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace harness {

uint64_t MonotonicNow() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

TGameSession::~TGameSession() {
    CloseSocket();
    mProcess.Kill();
}

// May be called again with nothing open, as -1 marks no connection. The buffer goes with the
// socket, so that bytes of an old run are never read as answers of the next.
void TGameSession::CloseSocket() {
    if (mSocket >= 0) ::close(mSocket);
    mSocket = -1;
    mBuffer.clear();
}

bool TGameSession::Start(const TGameInstall& install, const TSessionOptions& options, std::string* why) {
    std::string ignored;
    if (!why) why = &ignored;
    CloseSocket();
    mDisplay = options.xDisplay;
    int pair[2];
    // Close-on-exec keeps this side's end out of the programs started from here. A child that held
    // it would never see the connection end when this side closes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *why = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> changes = install.Environment();
    changes.push_back(std::string(kSocketVariable) + "=" + std::to_string(kChildSocket));
    changes.push_back(std::string(kWatchVariable) + "=" + options.watchedWindow);
    // The graphics and desktop-bus libraries keep what they allocate until the process ends;
    // the engine's own leaks are the unit suites' business.
    changes.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<std::string> removed;
    // Whichever way is chosen, the variables of the other way are taken out of the inherited
    // environment, so that a developer's own desktop session cannot decide where the window opens.
    if (mDisplay.empty()) {
        changes.push_back("SDL_VIDEODRIVER=dummy");
        removed = {"DISPLAY", "WAYLAND_DISPLAY"};
    } else {
        changes.push_back("DISPLAY=" + mDisplay);
        removed = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    }
    changes.push_back("SDL_AUDIODRIVER=dummy");
    // The caller's own words win over the ones above.
    for (const std::string& word : options.environment) {
        const std::string name = word.substr(0, word.find('='));
        // Names are compared up to the '=', so "SDL_AUDIODRIVER=disk" drops the dummy entry above
        // before it is added, and a name that merely begins alike is left alone.
        std::erase_if(changes, [&](const std::string& c) { return c.substr(0, c.find('=')) == name; });
        changes.push_back(word);
    }

    TLaunch launch;
    launch.program = install.ProgramPath();
    launch.arguments = options.arguments;
    launch.environment = EnvironmentWith(changes, removed);
    mOutputPath = install.Root() + "/output.txt";
    launch.outputPath = mOutputPath;
    launch.socket = pair[1];
    mStartedAt = MonotonicNow();
    // The child's end is closed here right after the launch, whether it worked or not. While this
    // process held a copy, the end of the program would not end the stream, and ReadLine would sit
    // out its whole timeout.
    const bool started = mProcess.Start(launch);
    ::close(pair[1]);
    mSocket = pair[0];
    if (!started) {
        *why = "cannot start " + launch.program;
        CloseSocket();
        return false;
    }
    // The first exchange shows that the agent is up. Ask gives it the default 30 seconds, and the
    // program's own output joins the reason when that fails.
    const TReply hello = Ask("hello");
    if (!hello.ok) {
        *why = "the program's agent did not answer: " + hello.text + "\n" + Output();
        return false;
    }
    return true;
}

// Gives the line without its newline. The buffer is searched before the clock is looked at, so a
// line that has already arrived is returned even with a timeout of zero.
bool TGameSession::ReadLine(std::string& line, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = mBuffer.find('\n');
        if (end != std::string::npos) {
            line = mBuffer.substr(0, end);
            mBuffer.erase(0, end + 1);
            return true;
        }
        // Worked out anew on each turn against one fixed deadline, so interrupted calls and
        // answers that trickle in cannot stretch the timeout.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || mSocket < 0) return false;
        pollfd p{mSocket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char chunk[65536];
        const ssize_t got = ::read(mSocket, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        mBuffer.append(chunk, static_cast<size_t>(got));
    }
}

// Takes what ReadLine left over, then reads the rest straight into the caller's memory: of 4000
// bytes wanted with 1500 buffered, 2500 come from the socket. It never reads past `size`, so a
// following answer stays in place. After a failure `data` may be partly filled.
bool TGameSession::ReadBytes(void* data, size_t size, int timeoutMs) {
    auto* out = static_cast<char*>(data);
    const size_t buffered = std::min(size, mBuffer.size());
    std::memcpy(out, mBuffer.data(), buffered);
    mBuffer.erase(0, buffered);
    out += buffered;
    size -= buffered;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (size > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{mSocket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = ::read(mSocket, out, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool TGameSession::Send(const std::string& request) {
    if (mSocket < 0) return false;
    const std::string line = request + "\n";
    // MSG_NOSIGNAL makes a vanished program an error here instead of a SIGPIPE that would end the
    // harness. A line sent only in part counts as failed.
    return ::send(mSocket, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
}

TReply TGameSession::Ask(const std::string& request, int timeoutMs) {
    TReply reply;
    if (mSocket < 0) {
        reply.text = "the program is not running";
        return reply;
    }
    if (!Send(request)) {
        reply.text = "the program went away before '" + request + "'";
        CloseSocket();
        return reply;
    }
    std::string answer;
    if (!ReadLine(answer, timeoutMs)) {
        reply.text = (mProcess.Running() ? "no answer to '" : "the program ended during '") + request + "'";
        CloseSocket();
        return reply;
    }
    std::vector<std::string> words = SplitWords(answer);
    reply.ok = !words.empty() && words[0] == "ok";
    // With the first word gone, "ok shown 10 20" leaves "shown" as Word(0). A refusal keeps the
    // connection open, since its answer was read whole.
    if (!words.empty()) words.erase(words.begin());
    if (reply.ok) {
        reply.words = std::move(words);
    } else {
        reply.text = words.empty() ? answer : Unescape(words[0]);
    }
    return reply;
}

bool TGameSession::AskFrame(TFrame& frame, std::string* why) {
    const TReply reply = Ask("frame");
    if (!reply.ok) {
        if (why) *why = reply.text;
        return false;
    }
    // "ok frame W H", and the pixels right behind it.
    frame.width = std::atoi(reply.Word(1).c_str());
    frame.height = std::atoi(reply.Word(2).c_str());
    // Checked before the pixels are given memory. After a bad header nobody knows how many bytes
    // follow, so the connection is dropped rather than read out of step.
    if (reply.Word(0) != "frame" || frame.width <= 0 || frame.height <= 0 || frame.width > 16384 ||
        frame.height > 16384) {
        if (why) *why = "a frame of no size";
        CloseSocket();
        return false;
    }
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    if (!ReadBytes(frame.pixels.data(), frame.pixels.size() * sizeof(uint32_t), 30000)) {
        if (why) *why = "the frame's pixels did not come";
        CloseSocket();
        return false;
    }
    return true;
}

// A wait that merely times out leaves the connection open, and the session can go on.
std::optional<int> TGameSession::WaitForExit(std::chrono::milliseconds timeout) {
    std::optional<int> code = mProcess.Wait(timeout);
    if (!mProcess.Running()) CloseSocket();
    return code;
}

std::string TGameSession::Output() const {
    std::string text;
    ReadFile(mOutputPath, text);
    return text;
}

}  // namespace harness

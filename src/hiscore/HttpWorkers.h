#pragma once
// The worker threads of HTTP requests. A worker outlives its owner's interest in it, but
// its thread stays joinable, so the program (and every test) can wait for the workers it
// has let go of before it ends: a thread still winding down while the process exits would
// lose what it was freeing.

#include <atomic>
#include <functional>
#include <memory>

struct THttpWorkerTicket {
    std::atomic<bool> released{false};  // the owner has let go of the request
};

// Runs body on a new thread; false when no thread can be made.
bool StartHttpWorker(std::function<void()> body, std::shared_ptr<THttpWorkerTicket> ticket);

// Waits for every worker whose request was released; they end promptly, as a release stops
// the transfer. Workers of requests still held are left running.
void JoinReleasedHttpWorkers();

#include "hiscore/HttpWorkers.h"

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct TWorker {
    std::thread thread;
    std::shared_ptr<THttpWorkerTicket> ticket;
    std::shared_ptr<std::atomic<bool>> ended;
};

// Never destroyed: a worker still running at exit must not meet a destroyed list, and a
// joinable thread object must never be destroyed.
std::mutex& WorkersMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<TWorker>& Workers() {
    static auto* workers = new std::vector<TWorker>;
    return *workers;
}

// Takes out the workers that match, to be joined outside the lock.
std::vector<TWorker> TakeWorkers(bool (*matches)(const TWorker&)) {
    std::lock_guard<std::mutex> lock(WorkersMutex());
    std::vector<TWorker> taken, kept;
    for (TWorker& worker : Workers()) (matches(worker) ? taken : kept).push_back(std::move(worker));
    Workers() = std::move(kept);
    return taken;
}

void JoinAll(std::vector<TWorker>& workers) {
    for (TWorker& worker : workers)
        if (worker.thread.joinable()) worker.thread.join();
}

}  // namespace

bool StartHttpWorker(std::function<void()> body, std::shared_ptr<THttpWorkerTicket> ticket) {
    // Threads that have ended are joined here, so the list stays as short as the requests
    // under way.
    std::vector<TWorker> ended = TakeWorkers([](const TWorker& worker) { return worker.ended->load(); });
    JoinAll(ended);
    auto endedFlag = std::make_shared<std::atomic<bool>>(false);
    TWorker worker;
    worker.ticket = std::move(ticket);
    worker.ended = endedFlag;
    try {
        worker.thread = std::thread([body = std::move(body), endedFlag] {
            body();
            endedFlag->store(true);
        });
    } catch (const std::system_error&) {
        return false;
    }
    std::lock_guard<std::mutex> lock(WorkersMutex());
    Workers().push_back(std::move(worker));
    return true;
}

void JoinReleasedHttpWorkers() {
    std::vector<TWorker> released = TakeWorkers([](const TWorker& worker) { return worker.ticket->released.load(); });
    JoinAll(released);
}

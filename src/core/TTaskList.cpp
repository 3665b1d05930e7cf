#include "core/TTaskList.h"

#include <algorithm>
#include <iterator>

#include "core/Log.h"
#include "core/TTask.h"

namespace {

bool Holds(const std::vector<TTask*>& v, const TTask* task) { return std::find(v.begin(), v.end(), task) != v.end(); }

void Drop(std::vector<TTask*>& v, const TTask* task) { std::erase(v, task); }

void AddOnce(std::vector<TTask*>& v, TTask* task) {
    if (!Holds(v, task)) v.push_back(task);
}

}  // namespace

TTaskList::~TTaskList() {
    // Destroyed by one of its own tasks the list cannot finish the pass; it must at least
    // not wait for the end of it forever.
    mDepth = 0;
    // A task's destructor may add another task; those are deleted as well.
    while (!mTasks.empty() || !mPendingDeletions.empty()) RemoveAll();
}

bool TTaskList::Contains(const TTask* task) const {
    return std::find(mTasks.begin(), mTasks.end(), task) != mTasks.end();
}

void TTaskList::AddTask(TTask* task) {
    if (!task) {
        LogPrintf("TTaskList::AddTask: no task");
        return;
    }
    // Listed twice, a task would run twice per pass and leave a dangling entry once deleted.
    if (Contains(task)) {
        if (!Holds(mPendingRemovals, task)) {
            LogPrintf("TTaskList::AddTask: task is already in the list");
            return;
        }
        // Taken out earlier in this pass and handed back: the list keeps it.
        Drop(mPendingDeletions, task);
    }
    mTasks.push_back(task);
}

void TTaskList::Unlink(TTask* task) {
    auto it = std::find(mTasks.begin(), mTasks.end(), task);
    if (it != mTasks.end()) mTasks.erase(it);
}

bool TTaskList::RemoveTask(TTask* task) {
    if (!task || !Contains(task)) return false;
    if (!IsRunning()) {
        Unlink(task);
        return true;
    }
    AddOnce(mPendingRemovals, task);
    // The owner takes the task back: the list must not delete it after the pass.
    Drop(mPendingDeletions, task);
    return true;
}

void TTaskList::MarkForDeletion(TTask* task) {
    if (Holds(mPendingRemovals, task)) return;
    mPendingRemovals.push_back(task);
    mPendingDeletions.push_back(task);
}

void TTaskList::RemoveAll() {
    if (IsRunning()) {
        // Tasks already taken out by RemoveTask belong to their owners again.
        for (TTask* task : mTasks) MarkForDeletion(task);
        return;
    }
    // Detached first, so that a task's destructor sees a consistent list.
    std::list<TTask*> tasks;
    tasks.swap(mTasks);
    std::vector<TTask*> removals;
    removals.swap(mPendingRemovals);
    std::vector<TTask*> deletions;
    deletions.swap(mPendingDeletions);
    for (TTask* task : tasks)
        if (!Holds(removals, task)) delete task;
    for (TTask* task : deletions) delete task;
}

void TTaskList::RunTasks(int pass) {
    ++mDepth;
    for (auto node = mTasks.begin(); node != mTasks.end();) {
        TTask* task = *node;
        bool finished = false;
        if (!Holds(mPendingRemovals, task) && task->IsReady(pass)) finished = !task->Run();
        // The successor is taken after the run, so a task appended by it is reached as well;
        // nodes are only unlinked here and after the outermost pass, never during a run.
        auto next = std::next(node);
        if (finished) {
            if (mDepth > 1) {
                MarkForDeletion(task);
            } else {
                // Every node of the task goes (it may have been re-added during its run).
                while (next != mTasks.end() && *next == task) ++next;
                mTasks.remove(task);
                Drop(mPendingRemovals, task);
                Drop(mPendingDeletions, task);
                delete task;
            }
        }
        node = next;
    }
    if (--mDepth == 0) FinishPass();
}

void TTaskList::FinishPass() {
    std::vector<TTask*> removals;
    removals.swap(mPendingRemovals);
    std::vector<TTask*> deletions;
    deletions.swap(mPendingDeletions);
    for (TTask* task : removals) Unlink(task);
    for (TTask* task : deletions) delete task;
}

#pragma once
// Runs its tasks, in the order they were added, on each pass. Tasks may add and remove tasks
// (themselves included) while a pass runs: removals then take effect when the pass ends.
// A task that finishes, or that RemoveAll takes, is deleted by the list, never twice; a task
// taken out by RemoveTask goes back to its owner undeleted.

#include <list>
#include <vector>

class TTask;

class TTaskList {
public:
    TTaskList() = default;
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;
    ~TTaskList();

    // The list takes the task; a task added during a pass is reached by the same pass.
    void AddTask(TTask* task);
    // False when the task is not in the list. The task is not deleted, even when an
    // earlier RemoveAll of the same pass had marked it for deletion.
    bool RemoveTask(TTask* task);
    // Deletes every task the list holds (after the pass, when called during one).
    void RemoveAll();
    void RunTasks(int pass);

    bool IsRunning() const { return mDepth > 0; }
    bool Contains(const TTask* task) const;

private:
    void Unlink(TTask* task);
    void MarkForDeletion(TTask* task);
    void FinishPass();

    std::list<TTask*> mTasks;
    std::vector<TTask*> mPendingRemovals;
    std::vector<TTask*> mPendingDeletions;  // always also pending removal
    // Passes in progress: a task may run a nested pass (a modal loop inside a task).
    int mDepth = 0;
};

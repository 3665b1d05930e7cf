/*
 * Checks how a task list runs, removes and deletes its tasks, above all when a task changes the
 * list from inside its own run. The list owns the tasks added to it: it deletes one whose Run
 * returns false, and RemoveAll or its destructor deletes the rest, while RemoveTask hands a task
 * back to the caller. During a pass, removals are only marked, and they are carried out when the
 * outermost pass ends. The journal shows the order of runs and the deaths map shows who was
 * deleted, and how often.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/TempLog.h"
#include "core/TTask.h"
#include "core/TTaskList.h"

namespace {

// A task that records its runs and its deletion; what it does in a run is up to the test.
class TProbe : public TTask {
public:
    TProbe(std::string name, std::vector<std::string>& journal, std::map<std::string, int>& deaths)
        : mName(std::move(name)), mJournal(journal), mDeaths(deaths) {}
    // Counts instead of setting a flag, so a test can tell one deletion from none through the map
    // after the task itself is gone.
    ~TProbe() override { ++mDeaths[mName]; }
    bool Run() override {
        mJournal.push_back(mName);
        // Without a callback the task carries on; a false result tells the list that it has
        // finished.
        return onRun ? onRun() : true;
    }
    std::function<bool()> onRun;

private:
    std::string mName;
    std::vector<std::string>& mJournal;
    std::map<std::string, int>& mDeaths;
};

class TTaskListTest : public ::testing::Test {
protected:
    TProbe* Make(const std::string& name) { return new TProbe(name, journal, deaths); }
    TProbe* Add(const std::string& name) {
        TProbe* p = Make(name);
        list.AddTask(p);
        return p;
    }
    // Empties the journal as well, so each call returns only the runs since the previous one.
    std::string Journal() {
        std::string s;
        for (const std::string& n : journal) s += n;
        journal.clear();
        return s;
    }

    std::vector<std::string> journal;
    std::map<std::string, int> deaths;
    TTaskList list;  // destroyed first: deletes what is left, recording into the maps above
};

TEST_F(TTaskListTest, FinishedTaskIsDeletedOnce) {
    TProbe* a = Add("a");
    Add("b");
    a->onRun = [] { return false; };
    list.RunTasks(0);
    EXPECT_EQ(Journal(), "ab");
    EXPECT_EQ(deaths["a"], 1);
    EXPECT_FALSE(list.Contains(a));
    list.RunTasks(0);
    EXPECT_EQ(Journal(), "b");
}

TEST_F(TTaskListTest, TaskAddedDuringPassRunsInThatPass) {
    TProbe* a = Add("a");
    a->onRun = [this] {
        Add("c");
        return true;
    };
    list.RunTasks(0);  // a is the last task when it adds c
    EXPECT_EQ(Journal(), "ac");
    // Otherwise this pass would add a second c.
    a->onRun = nullptr;
    list.RunTasks(0);
    EXPECT_EQ(Journal(), "ac");
}

TEST_F(TTaskListTest, RemovalDuringPassTakesEffectAfterIt) {
    TProbe* a = Add("a");
    TProbe* b = Add("b");
    a->onRun = [this, b] {
        EXPECT_TRUE(list.RemoveTask(b));
        EXPECT_TRUE(list.RemoveTask(b));  // twice in the same pass
        EXPECT_TRUE(list.Contains(b));    // still linked while the pass runs
        return true;
    };
    list.RunTasks(0);
    EXPECT_EQ(Journal(), "a");
    EXPECT_FALSE(list.Contains(b));
    EXPECT_EQ(deaths["b"], 0);  // the owner keeps it
    // Once the pass is over b is unlinked, so there is nothing left to remove.
    EXPECT_FALSE(list.RemoveTask(b));
    delete b;
    EXPECT_EQ(deaths["b"], 1);
}

TEST_F(TTaskListTest, RemoveAllFromATaskDeletesEveryTaskOnceAfterThePass) {
    TProbe* a = Add("a");
    TProbe* b = Add("b");
    TProbe* c = Add("c");
    a->onRun = [this] {
        list.RemoveAll();
        // A repeated call must not queue the tasks for deletion twice.
        list.RemoveAll();
        return true;
    };
    b->onRun = [] { return false; };  // not reached: pending removal
    c->onRun = [] { return false; };
    list.RunTasks(0);
    EXPECT_EQ(Journal(), "a");
    EXPECT_EQ(deaths, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
    EXPECT_FALSE(list.Contains(a));
}

TEST_F(TTaskListTest, TaskFinishingAfterCallingRemoveAllIsDeletedOnce) {
    TProbe* a = Add("a");
    Add("b");
    a->onRun = [this] {
        list.RemoveAll();
        // The running task is now due for deletion on two grounds, the RemoveAll mark and its own
        // false result, and must still be deleted once.
        return false;
    };
    list.RunTasks(0);
    EXPECT_EQ(deaths, (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
}

TEST_F(TTaskListTest, RemoveTaskTakesBackATaskMarkedByRemoveAll) {
    TProbe* a = Add("a");
    TProbe* b = Add("b");
    a->onRun = [this, b] {
        list.RemoveAll();
        // A later RemoveTask overrides the deletion mark but not the removal: b still leaves the
        // list, only alive.
        list.RemoveTask(b);  // b's owner takes it back and deletes it itself
        return true;
    };
    list.RunTasks(0);
    EXPECT_EQ(deaths["a"], 1);
    EXPECT_EQ(deaths["b"], 0);
    delete b;
    EXPECT_EQ(deaths["b"], 1);
}

TEST_F(TTaskListTest, RemoveAllKeepsTasksAlreadyTakenBack) {
    TProbe* a = Add("a");
    TProbe* b = Add("b");
    a->onRun = [this, b] {
        list.RemoveTask(b);
        // The reverse order: RemoveAll must not claim b for deletion, since its owner already has
        // it back.
        list.RemoveAll();
        return true;
    };
    list.RunTasks(0);
    EXPECT_EQ(deaths["a"], 1);
    EXPECT_EQ(deaths["b"], 0);
    delete b;
}

TEST_F(TTaskListTest, TaskReaddedInThePassOfItsRemovalStays) {
    TProbe* a = Add("a");
    TProbe* b = Add("b");
    a->onRun = [this, b] {
        list.RemoveAll();
        // Adding a task that is still linked but marked cancels the mark, so this is not refused
        // as a duplicate.
        list.AddTask(b);
        return true;
    };
    list.RunTasks(0);
    EXPECT_EQ(deaths["a"], 1);
    EXPECT_EQ(deaths["b"], 0);
    EXPECT_TRUE(list.Contains(b));
    list.RunTasks(0);
    // The journal spans both passes: a ran in the first only, and b once over the two.
    EXPECT_EQ(Journal(), "ab");
}

TEST_F(TTaskListTest, OutsideAPass) {
    TempLog log;
    TProbe* a = Add("a");
    TProbe* b = Add("b");
    list.AddTask(a);  // already listed: ignored, it must not run twice
    list.AddTask(nullptr);
    EXPECT_TRUE(log.Has("TTaskList::AddTask: task is already in the list\r\n"));
    EXPECT_TRUE(log.Has("TTaskList::AddTask: no task\r\n"));
    // With no pass running, the removal takes effect at once, as does the deletion by RemoveAll
    // below.
    EXPECT_TRUE(list.RemoveTask(b));
    EXPECT_FALSE(list.Contains(b));
    list.RunTasks(0);
    EXPECT_EQ(Journal(), "a");
    list.RemoveAll();
    EXPECT_EQ(deaths["a"], 1);
    EXPECT_EQ(deaths["b"], 0);
    delete b;
}

TEST_F(TTaskListTest, ReadinessFollowsThePass) {
    struct TFrameTask : TProbe {
        using TProbe::TProbe;
        // Ready in pass 1 only, so RunTasks(0) skips the task but keeps it listed; in pass 1 it
        // runs first, in list order.
        bool IsReady(int pass) override { return pass == 1; }
    };
    list.AddTask(new TFrameTask("f", journal, deaths));
    Add("a");
    list.RunTasks(0);
    EXPECT_EQ(Journal(), "a");
    list.RunTasks(1);
    EXPECT_EQ(Journal(), "fa");
}

// The inner pass must not unlink or delete anything, because the outer one is still partway
// through the same list and will step on from its current task.
TEST_F(TTaskListTest, NestedPassDefersUnlinking) {
    // A task that runs a modal loop: the same list runs again inside its run.
    TProbe* outer = Add("o");
    TProbe* b = Add("b");
    TProbe* c = Add("c");
    b->onRun = [] { return false; };
    int outerRuns = 0;
    outer->onRun = [this, c, &outerRuns] {
        // Only the first run starts the inner pass; without the guard each inner run of o would
        // start another.
        if (++outerRuns == 1) {
            list.RemoveTask(c);
            list.RunTasks(0);
        }
        return true;
    };
    list.RunTasks(0);
    // Outer pass: o, then inside it o again and b (finishes); b and c are skipped afterwards.
    EXPECT_EQ(Journal(), "oob");
    EXPECT_EQ(deaths["b"], 1);
    EXPECT_FALSE(list.Contains(c));
    EXPECT_EQ(deaths["c"], 0);
    delete c;
    // Only o is left: b was deleted and c handed back.
    list.RunTasks(0);
    EXPECT_EQ(Journal(), "o");
}

TEST_F(TTaskListTest, DestructorDeletesTheTasks) {
    // A list of its own on the heap, so that its destructor runs before the check rather than
    // after the test body.
    auto* other = new TTaskList;
    other->AddTask(Make("x"));
    other->AddTask(Make("y"));
    delete other;
    EXPECT_EQ(deaths, (std::map<std::string, int>{{"x", 1}, {"y", 1}}));
}

}  // namespace

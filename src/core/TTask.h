#pragma once
// A unit of periodic work run by a TTaskList: it says whether it is ready for a pass and does
// one step of work per Run.

class TTask {
public:
    virtual ~TTask() = default;
    // Pass 0 is the idle pass of the event pump, pass 1 the frame being drawn.
    virtual bool IsReady(int pass) {
        (void)pass;
        return true;
    }
    // False when the task has finished: its list then deletes it.
    virtual bool Run() = 0;
};

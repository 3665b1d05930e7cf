#pragma once
// What the window-system benchmarks give the window manager: a host with a task list, and an
// application time the benchmark moves itself, a frame interval per frame.

#include <cstdint>

#include "core/TTaskList.h"
#include "ui/WindowHost.h"

namespace bench {

inline uint32_t gNow = 1000;
inline uint32_t BenchTime() { return gNow; }

class TBenchWindowHost : public TWindowHost {
public:
    TTaskList* GetTaskList() override { return &mTasks; }

private:
    TTaskList mTasks;
};

}  // namespace bench

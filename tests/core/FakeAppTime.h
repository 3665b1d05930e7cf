#pragma once
// Drives the application time from a test: the host clock is replaced for the test's life and
// application time 0 is host time 0, so the application time reads exactly what is set.

#include <cstdint>

#include "core/AppTime.h"
#include "os/system/Time.h"

class FakeAppTime {
public:
    explicit FakeAppTime(uint32_t start = 0) {
        sNow = 0;
        os::SetTimeSource(&Read);
        ResetAppTime();
        sNow = start;
    }
    ~FakeAppTime() { os::SetTimeSource(nullptr); }

    void Set(uint32_t t) { sNow = t; }
    void Advance(uint32_t ms) { sNow += ms; }

private:
    static uint32_t Read() { return sNow; }
    static inline uint32_t sNow = 0;
};

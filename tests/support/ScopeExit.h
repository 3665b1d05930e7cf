#pragma once
// Runs a function when the scope ends, however the test leaves it (a failed ASSERT returns
// early): for tests that change process-wide state and must put it back for the tests after
// them.

#include <utility>

template <class TFunction>
class TScopeExit {
public:
    explicit TScopeExit(TFunction function) : mFunction(std::move(function)) {}
    ~TScopeExit() { mFunction(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    TFunction mFunction;
};

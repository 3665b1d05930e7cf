#pragma once
// Counts the host's calls into scripts that are in progress, over every state (main thread
// only). While one runs, a C function of some script may still hold a wrapper that a script
// owns, so owned wrappers are released only when no host call is active.

class THostCall {
public:
    THostCall() { ++sDepth; }
    THostCall(const THostCall&) = delete;
    THostCall& operator=(const THostCall&) = delete;
    ~THostCall() { --sDepth; }

    static bool IsActive() { return sDepth > 0; }

private:
    static inline int sDepth = 0;
};

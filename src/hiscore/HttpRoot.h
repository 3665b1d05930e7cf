#pragma once
// The process-wide root handle of every hiscore and engine request, opened on first use and
// kept for the rest of the run.

#include "os/http/Http.h"

// The agent name every request of the engine is sent with.
inline constexpr const char* kHttpAgent = "dedud";

// The current root handle, opened when none is open yet (kNoHttpHandle when that fails).
os::HttpHandle GetHttpRoot();

// Called by a worker whose root handle was reported invalid: closes it and makes a fresh
// one the process-wide handle, unless another worker has replaced it already, in which case
// that newer handle is returned.
os::HttpHandle ReplaceHttpRoot(os::HttpHandle invalid);

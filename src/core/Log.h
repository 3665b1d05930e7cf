#pragma once
// The engine's debug log: one text file of time-stamped lines that wraps so it never grows
// much beyond 100 KB. Safe to call from any thread.

#include "core/TString.h"

// Starts a fresh "logfile.txt" in `folder` (created when missing) for this run.
void SetLogFolder(const char* folder);

// The log file's path; empty until SetLogFolder.
TString GetLogPath();

// Writes one line: the local time, ": ", the formatted message (at most 29999 bytes).
void LogPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#pragma once
// The application time in milliseconds: the host clock counted from the moment the
// application data was created, less the time a portal host held the program paused.
// A 32-bit count that wraps; compare two times by their signed difference.

#include <cstdint>

uint32_t GetAppTime();

// Makes the current host time the application's time 0 and forgets earlier pauses.
void ResetAppTime();

// Takes `ms` out of the application time, for a span the program was held paused.
void AddAppPause(uint32_t ms);

#pragma once
// The engine's entry path: builds the application in its fixed order, fills the settings
// from the command line and settings.xml, runs the game's start function and takes
// everything down again.

#include <string>

#include "app/TApplicationData.h"
#include "app/VersionInfo.h"

class TApplication;

using TMainFunction = void (*)(TApplication& application, const char* commandLine);

// Returns the process's exit code: 0 after a normal run and when another copy is running,
// -1 for a "-wnd=" window that does not exist or cannot be reached (no X server) or an external
// parent lost before the window was made, 1 when no window can be opened at all (no display,
// or the host refuses one). Without an installed window backend the SDL one is started, and
// removed again at the end.
int RunApplication(const TStartArguments& arguments, TMainFunction main);
int RunApplication(const char* commandLine, int showCommand, TMainFunction main, bool skipSingleInstance,
                   const TVersionInfo& version = TVersionInfo());

// The optional test harness: a shared library of this name beside the executable, never
// looked up anywhere else. Its entry "TestHook" gets the address of the command-line pointer
// (it may point it at another text that lives as long as the library) and returns a window
// that gets the quit message when the run ends.
inline constexpr const char* kTestHarnessName = "libqmHarness.so";
inline constexpr const char* kTestHookName = "TestHook";
using TTestHook = void* (*)(const char** commandLine);

#pragma once
// The game's start function, called by the engine's runner once the engine stands.

class TApplication;

inline constexpr const char* kGameProductName = "Tessavale";

void GameMain(TApplication& application, const char* commandLine);

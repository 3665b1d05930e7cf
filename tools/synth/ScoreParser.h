#pragma once
// Reads a score: a text of settings, instruments, patterns of bars and the song that strings
// the patterns together. The format is described in assets/audio/README.md.

#include <optional>
#include <string>

#include "Score.h"

struct TScoreError {
    int line = 0;  // 0: about the whole score
    std::string message;
};

// The score, or the first thing wrong with it in `error`.
std::optional<TScore> ParseScore(const std::string& text, TScoreError& error);

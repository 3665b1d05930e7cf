#pragma once
// Walking a glyph's outline command stream without ever reading past the font image: the
// stream has no length of its own, so a damaged font could otherwise run a reader off the end.

#include <cstddef>
#include <cstdint>

#include "text/mvec/MvecFormat.h"

// One decoded command. Only the operands of its code are meaningful.
struct TMvecCommand {
    TMvecCommandCode code = kMvecEnd;
    std::uint8_t fill = 0;             // kMvecLeftFill, kMvecRightFill
    std::int16_t cx = 0, cy = 0;       // kMvecQuadTo
    std::int16_t x = 0, y = 0;         // kMvecMoveTo, kMvecLineTo, kMvecQuadTo
    std::uint8_t r = 0, g = 0, b = 0;  // kMvecDefineColor
};

// Why a reader stopped.
enum class TMvecStop {
    kNotYet,     // more commands may follow
    kEnd,        // the end command
    kTruncated,  // the bytes ran out before an end command, or inside a command's operands
    kUnknown,    // a byte that is no command
};

// A glyph's outline: where its stream starts (the address also names the glyph) and where the
// font image ends.
struct TMvecOutline {
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;

    explicit operator bool() const { return begin != nullptr; }
};

class TMvecOutlineReader {
public:
    explicit TMvecOutlineReader(TMvecOutline outline);

    // Decodes the next command into *command. Returns false, and reads nothing more, at the end
    // command, at the end of the bytes, or on a byte that is no command; Stop() tells which.
    bool Next(TMvecCommand* command);

    TMvecStop Stop() const { return mStop; }
    // Bytes consumed so far.
    std::size_t Offset() const { return static_cast<std::size_t>(mPos - mOutline.begin); }

private:
    TMvecOutline mOutline;
    const std::uint8_t* mPos;
    TMvecStop mStop = TMvecStop::kNotYet;
};

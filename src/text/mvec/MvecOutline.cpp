/*
 * Decodes an outline one command at a time, looking up the operand length before touching the
 * operands. The first stop is final: mStop is kept, and later calls return false at once.
 */
#include "text/mvec/MvecOutline.h"

namespace {

// Operand bytes of each command code; -1 for bytes that are no command.
int OperandBytes(std::uint8_t code) {
    switch (code) {
        case kMvecNewPath:
        case kMvecEnd: return 0;
        case kMvecLeftFill:
        case kMvecRightFill: return 1;
        case kMvecMoveTo:
        case kMvecLineTo: return 4;
        case kMvecQuadTo: return 8;
        case kMvecDefineColor: return 3;
        default: return -1;
    }
}

}  // namespace

TMvecOutlineReader::TMvecOutlineReader(TMvecOutline outline) : mOutline(outline), mPos(outline.begin) {
    // A null or reversed range becomes an empty one, so the first Next() reports kTruncated at
    // offset 0.
    if (mOutline.begin == nullptr || mOutline.end < mOutline.begin) {
        mOutline.end = mOutline.begin;
        mPos = mOutline.begin;
    }
}

bool TMvecOutlineReader::Next(TMvecCommand* command) {
    if (mStop != TMvecStop::kNotYet) {
        return false;
    }
    if (mPos >= mOutline.end) {
        mStop = TMvecStop::kTruncated;
        return false;
    }
    const std::uint8_t code = *mPos;
    const int operands = OperandBytes(code);
    // mPos stays on the bad byte, so Offset() gives its place.
    if (operands < 0) {
        mStop = TMvecStop::kUnknown;
        return false;
    }
    // Measures the bytes left after the code: a line with 3 of its 4 operand bytes stops here,
    // with mPos still on the code.
    if (mOutline.end - (mPos + 1) < operands) {
        mStop = TMvecStop::kTruncated;
        return false;
    }
    const std::uint8_t* p = mPos + 1;
    mPos = p + operands;
    if (code == kMvecEnd) {
        mStop = TMvecStop::kEnd;
        return false;
    }
    // Filled apart from *command, which stays untouched whenever Next() returns false; operands
    // the code does not have are 0.
    TMvecCommand c;
    c.code = static_cast<TMvecCommandCode>(code);
    switch (code) {
        case kMvecLeftFill:
        case kMvecRightFill: c.fill = p[0]; break;
        case kMvecMoveTo:
        case kMvecLineTo:
            c.x = MvecReadS16(p);
            c.y = MvecReadS16(p + 2);
            break;
        case kMvecQuadTo:
            c.cx = MvecReadS16(p);
            c.cy = MvecReadS16(p + 2);
            c.x = MvecReadS16(p + 4);
            c.y = MvecReadS16(p + 6);
            break;
        case kMvecDefineColor:
            c.r = p[0];
            c.g = p[1];
            c.b = p[2];
            break;
        default: break;
    }
    *command = c;
    return true;
}

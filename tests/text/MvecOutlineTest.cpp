/*
 * Checks TMvecOutlineReader on streams written with TOutlineBytes or listed as raw bytes. Each
 * test calls Next until it returns false and then asks Stop for the reason; two of them also check
 * Offset. The outcomes covered are the end command, a byte that is no command, and bytes that run
 * out.
 */
#include "text/mvec/MvecOutline.h"

#include <gtest/gtest.h>

#include <vector>

#include "MvecImageBuilder.h"

namespace {

// Borrows the vector's storage, so the vector must outlive the span and keep its size while a
// reader uses it.
TMvecOutline Span(const std::vector<std::uint8_t>& bytes) { return {bytes.data(), bytes.data() + bytes.size()}; }

TEST(MvecOutlineReader, DecodesEveryCommandWithItsOperands) {
    const auto bytes = TOutlineBytes()
                           .NewPath()
                           .Fill(3)
                           .RightFill(250)
                           .Move(-1.5, 2)
                           .Line(255.5, -256)
                           .Quad(1, -2, 3.25, -4)
                           .Color(10, 20, 230)
                           .End()
                           .Raw({kMvecLineTo, 1, 2, 3, 4})  // after the end: never read
                           .Bytes();
    TMvecOutlineReader reader(Span(bytes));
    std::vector<TMvecCommand> commands;
    TMvecCommand c;
    while (reader.Next(&c)) {
        commands.push_back(c);
    }
    EXPECT_EQ(reader.Stop(), TMvecStop::kEnd);
    // The offset ends just past the end command; the five raw bytes behind it are not counted.
    EXPECT_EQ(reader.Offset(), bytes.size() - 5);
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands[0].code, kMvecNewPath);
    EXPECT_EQ(commands[1].code, kMvecLeftFill);
    EXPECT_EQ(commands[1].fill, 3);
    EXPECT_EQ(commands[2].code, kMvecRightFill);
    EXPECT_EQ(commands[2].fill, 250);
    EXPECT_EQ(commands[3].code, kMvecMoveTo);
    // Coordinates come back as stored, at 128 per font unit: -1.5 gives -192 and 255.5 gives
    // 32704. The -256 of the line gives -32768, the lowest value that 16 bits hold.
    EXPECT_EQ(commands[3].x, -192);
    EXPECT_EQ(commands[3].y, 256);
    EXPECT_EQ(commands[4].code, kMvecLineTo);
    EXPECT_EQ(commands[4].x, 32704);
    EXPECT_EQ(commands[4].y, -32768);
    EXPECT_EQ(commands[5].code, kMvecQuadTo);
    EXPECT_EQ(commands[5].cx, 128);
    EXPECT_EQ(commands[5].cy, -256);
    EXPECT_EQ(commands[5].x, 416);
    EXPECT_EQ(commands[5].y, -512);
    EXPECT_EQ(commands[6].code, kMvecDefineColor);
    EXPECT_EQ(commands[6].r, 10);
    EXPECT_EQ(commands[6].g, 20);
    EXPECT_EQ(commands[6].b, 230);
    // A finished reader stays finished, though bytes are left.
    EXPECT_FALSE(reader.Next(&c));
}

TEST(MvecOutlineReader, StopsOnBytesThatAreNoCommand) {
    for (std::uint8_t bad : {0, 9, 0x40, 0xFF}) {
        const auto bytes = TOutlineBytes().Fill(1).Move(0, 0).Raw({bad}).Line(1, 1).End().Bytes();
        TMvecOutlineReader reader(Span(bytes));
        TMvecCommand c;
        int read = 0;
        while (reader.Next(&c)) {
            ++read;
        }
        // Only the fill and the move ahead of the bad byte count; the line and the end command
        // behind it are not reached.
        EXPECT_EQ(read, 2) << int(bad);
        EXPECT_EQ(reader.Stop(), TMvecStop::kUnknown) << int(bad);
        EXPECT_FALSE(reader.Next(&c));
    }
}

// Each command cut inside its operands, and streams that end without the end command.
TEST(MvecOutlineReader, StopsAtTheEndOfTheBytes) {
    const std::vector<std::vector<std::uint8_t>> streams = {
        {},
        {kMvecLeftFill},
        {kMvecRightFill},
        {kMvecMoveTo, 1, 2, 3},
        {kMvecLineTo, 1},
        {kMvecQuadTo, 1, 2, 3, 4, 5, 6, 7},
        {kMvecDefineColor, 1, 2},
        {kMvecLeftFill, 1, kMvecMoveTo, 0, 0, 0, 0},
    };
    for (const auto& bytes : streams) {
        TMvecOutlineReader reader(Span(bytes));
        TMvecCommand c;
        while (reader.Next(&c)) {}
        EXPECT_EQ(reader.Stop(), TMvecStop::kTruncated) << bytes.size();
        // Even when an operand is cut, the offset may not pass the bytes given.
        EXPECT_LE(reader.Offset(), bytes.size());
    }
    // An outline with no stream behind it stops like the empty one above.
    TMvecOutlineReader none(TMvecOutline{});
    TMvecCommand c;
    EXPECT_FALSE(none.Next(&c));
    EXPECT_EQ(none.Stop(), TMvecStop::kTruncated);
}

}  // namespace

/*
 * Checks ValidateMvecFont on whole font images put together by BuildMvecImage. Sound fonts must
 * yield empty text, damaged ones a message. Most checks search that message for a phrase, or just
 * ask that there is one, so its full wording is pinned down only for a wrong signature.
 */
#include "text/mvec/MvecValidator.h"

#include <gtest/gtest.h>

#include <string>

#include "MvecImageBuilder.h"

namespace {

// The box is fixed at 0 to 10 across and -10 to 0 down, so the outlines in these tests are written
// against those numbers.
TTestGlyph Glyph(std::uint32_t code, const TOutlineBytes& outline) {
    return {code, 0, 10, -10, 0, 11, outline.Bytes()};
}

std::string Validate(const std::vector<TTestGlyph>& glyphs) {
    const auto image = BuildMvecImage(glyphs);
    return ValidateMvecFont(image.data(), image.size());
}

TEST(MvecValidator, AcceptsSoundFonts) {
    EXPECT_EQ(Validate({}), "");
    // The codes rise from glyph to glyph, as the table demands. The space has a fill but no
    // contour, the O touches its box with curves and opens a second contour after closing the
    // first, and the last glyph has only a right fill.
    EXPECT_EQ(Validate({Glyph(' ', TOutlineBytes().Fill(1).End()),
                        Glyph('O', TOutlineBytes()
                                       .Fill(1)
                                       .Move(0, -5)
                                       .Quad(0, -10, 5, -10)
                                       .Quad(10, -10, 10, -5)
                                       .Quad(10, 0, 5, 0)
                                       .Quad(0, 0, 0, -5)
                                       .Move(3, -5)
                                       .Line(7, -5)
                                       .Line(5, -7)
                                       .Line(3, -5)
                                       .End()),
                        Glyph(0x2022, TOutlineBytes()
                                          .NewPath()
                                          .Color(1, 2, 3)
                                          .RightFill(1)
                                          .Move(1, -1)
                                          .Line(9, -1)
                                          .Line(9, -9)
                                          .Line(1, -1)
                                          .End())}),
              "");
}

TEST(MvecValidator, NamesTheFirstFault) {
    // The second case closes its last contour but leaves the first open, so a check at the end
    // command alone would miss it. In the fifth, NewPath drops the fill set before it. The curve
    // starts and ends at -8 with its control at -14, so halfway it reaches -11, past the box top
    // at -10.
    struct {
        const char* fault;
        TOutlineBytes outline;
    } const cases[] = {
        {"contour not closed", TOutlineBytes().Fill(1).Move(0, 0).Line(10, 0).Line(10, -10).End()},
        {"contour not closed",
         TOutlineBytes().Fill(1).Move(0, 0).Line(10, 0).Line(10, -10).Move(0, 0).Line(1, 1).Line(0, 0).End()},
        {"edge before any move", TOutlineBytes().Fill(1).Line(10, 0).Line(0, 0).End()},
        {"without a fill", TOutlineBytes().Move(0, 0).Line(10, 0).Line(0, -10).Line(0, 0).End()},
        {"without a fill", TOutlineBytes().Fill(1).NewPath().Move(0, 0).Line(10, 0).Line(0, 0).End()},
        {"outside the glyph box", TOutlineBytes().Fill(1).Move(0, 0).Line(10, 0).Line(0, 5).Line(0, 0).End()},
        {"outside the glyph box", TOutlineBytes().Fill(1).Move(0, 0).Line(11, 0).Line(0, -10).Line(0, 0).End()},
        // End points inside the box, the curve bulging out of its top.
        {"outside the glyph box", TOutlineBytes().Fill(1).Move(0, -8).Quad(5, -14, 10, -8).Line(0, -8).End()},
        {"unknown outline command", TOutlineBytes().Fill(1).Raw({9}).End()},
        {"cut short", TOutlineBytes().Fill(1).Move(0, 0).Line(10, 0).Line(0, 0)},
    };
    for (const auto& c : cases) {
        // A sound glyph goes first, so the message has to name the second one, 'B', as U+0042.
        const std::string fault = Validate({Glyph('A', TOutlineBytes().Fill(1).End()), Glyph('B', c.outline)});
        EXPECT_NE(fault.find("U+0042"), std::string::npos) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.fault << " / " << fault;
    }
}

TEST(MvecValidator, ChecksTheTable) {
    // End returns a reference to the temporary; auto copies the object, so the bytes live on.
    const auto empty = TOutlineBytes().Fill(1).End();
    EXPECT_NE(Validate({Glyph('B', empty), Glyph('A', empty)}).find("out of order"), std::string::npos);
    // Equal codes count as out of order too: codes must strictly rise.
    EXPECT_NE(Validate({Glyph('A', empty), Glyph('A', empty)}).find("out of order"), std::string::npos);
    EXPECT_NE(Validate({TTestGlyph{'A', 5, 4, 0, 0, 1, empty.Bytes()}}).find("empty box"), std::string::npos);

    auto image = BuildMvecImage({Glyph('A', empty)});
    EXPECT_NE(ValidateMvecFont(image.data(), 11), "");
    // Cuts off exactly the outline, so the record's offset points at the end of the bytes.
    EXPECT_NE(ValidateMvecFont(image.data(), image.size() - empty.Bytes().size()), "");
    EXPECT_NE(ValidateMvecFont(nullptr, 0), "");
    // Done last, because the checks above need the signature intact.
    image[0] = 'X';
    EXPECT_EQ(ValidateMvecFont(image.data(), image.size()), "not an MVC4 font");
}

}  // namespace

// Image windows: the size the picture gives them, what descriptions change, and pictures that
// did not load.
#include <gtest/gtest.h>

#include "WidgetSupport.h"

namespace uitest {
namespace {

using ImageTest = WidgetTest;

// The picture's size is scaled first and its sides are swapped when rotated: 64 by 32 at 1.5 is 96
// by 48, and turned it is 48 by 96.
TEST_F(ImageTest, TheWindowTakesThePicturesScaledSize) {
    Picture("wide.png", 64, 32, 0xFF0000FF);
    Picture("odd.png", 33, 33, 0x00FF00FF);
    struct Case {
        const char* keys;
        int width, height;
    };
    const Case cases[] = {
        {"image = 'wide.png'", 64, 32},
        {"image = 'wide.png', scale = 1.5", 96, 48},
        {"image = 'wide.png', scale = 1.5, rotate = true", 48, 96},
        {"image = 'odd.png', scale = 0.5", 17, 17},      // 16.5 rounds up
        {"image = 'wide.png', w = 10, h = 10", 64, 32},  // the picture's size wins
        {"w = 10, h = 20", 10, 20},                      // without a picture the description's
        {"image = 'nothing.png', w = 7, h = 8", 7, 8},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a name of its own, since the checks after the loop look up windows from
        // it: i0 has a picture, i5 names none and i6 names one that does not exist.
        const std::string name = "i" + std::to_string(n++);
        Run("Bitmap{ name = '" + name + "', " + c.keys + " }()");
        TImage* image = Named<TImage>(name.c_str());
        ASSERT_NE(image, nullptr) << c.keys;
        EXPECT_EQ(image->GetWidth(), c.width) << c.keys;
        EXPECT_EQ(image->GetHeight(), c.height) << c.keys;
    }
    EXPECT_EQ(Eval("ImageLoaded('i0')"), "true");
    EXPECT_EQ(Eval("ImageLoaded('i5')"), "false");
    EXPECT_EQ(Eval("ImageLoaded('i6')"), "false");  // failed to load: nothing to draw
    EXPECT_EQ(Eval("ImageLoaded('nobody')"), "false");
}

// Rotation is a state and not a step: if each call swapped the sides, the second one would bring
// back 64 by 32.
TEST_F(ImageTest, TurningTwiceChangesTheSizeOnce) {
    Picture("wide.png", 64, 32, 0xFF0000FF);
    Run("Bitmap{ name = 'turned', image = 'wide.png' }()");
    TImage* image = Named<TImage>("turned");
    image->SetRotated(true);
    image->SetRotated(true);
    EXPECT_EQ(image->GetWidth(), 32);
    EXPECT_EQ(image->GetHeight(), 64);
    image->SetRotated(false);
    EXPECT_EQ(image->GetWidth(), 64);
}

// Both pictures fill the whole dialog, so only the alpha setting differs. The transparent one goes
// first, because the solid one leaves the dialog opaque.
TEST_F(ImageTest, OnlyPicturesWithoutTransparencyCoverTheirDialog) {
    Picture("full.png", kWidth, kHeight, 0x102030FF);
    auto* dialog = new TModalWindow;
    manager->PushModal(dialog);
    Run("Bitmap{ name = 'see-through', image = 'full.png', alpha = true }()");
    EXPECT_FALSE(Named<TImage>("see-through")->HasFlag(kWindowOpaque));
    EXPECT_FALSE(dialog->HasFlag(kWindowOpaque));
    Run("Bitmap{ name = 'solid', image = 'full.png' }()");
    EXPECT_TRUE(Named<TImage>("solid")->HasFlag(kWindowOpaque));
    EXPECT_TRUE(dialog->HasFlag(kWindowOpaque));
}

TEST_F(ImageTest, SetBitmapChangesThePictureOfANamedImage) {
    Picture("a.png", 10, 10, 0xFF0000FF);
    Picture("b.png", 20, 5, 0x0000FFFF);
    // The script wrapper fills in a scale of 1 when the third argument is left out, as in the call
    // for 'nobody'.
    Run("Bitmap{ name = 'pic', image = 'a.png' }() SetBitmap = function(n, i, s) _SetBitmap(n, i, s or 1) end");
    // Scale 2 turns the 20 by 5 picture into 40 by 10. The second call names a window that does
    // not exist and must leave 'pic' alone.
    Run("SetBitmap('pic', 'b.png', 2); SetBitmap('nobody', 'b.png')");
    TImage* image = Named<TImage>("pic");
    EXPECT_EQ(image->GetWidth(), 40);
    EXPECT_EQ(image->GetHeight(), 10);
    EXPECT_FLOAT_EQ(image->GetScale(), 2.0f);
}

}  // namespace
}  // namespace uitest

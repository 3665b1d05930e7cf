// Drawing the window tree and the modal stack on the memory display.
#include <gtest/gtest.h>

#include "DrawSupport.h"

namespace uitest {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

using WindowDrawTest = DrawTest;

TEST_F(WindowDrawTest, ChildrenDrawInOrderClippedToTheirParents) {
    EXPECT_EQ(root->GetWidth(), kWidth);  // sized to the renderer's viewport
    TFillWindow* panel = Fill(root, kBlue, 20, 20, 60, 40);
    Fill(panel, kRed, 50, 10, 40, 10);   // reaches beyond the panel: cut at its edge
    Fill(panel, kGreen, 45, 5, 10, 10);  // added last: on top of the red one
    TFillWindow* hidden = Fill(root, kWhite, 100, 80, 20, 20);
    Fill(hidden, kRed, 0, 0, 5, 5);
    hidden->SetFlags(0);
    const std::vector<uint32_t> frame = Frame();
    const struct {
        int x, y;
        uint32_t rgb;
    } cases[] = {
        {10, 10, kBlack},  // the screen clears what nothing covers
        {25, 25, kBlue},  {72, 35, kRed},   {79, 35, kRed},
        {80, 35, kBlack}, {66, 26, kGreen}, {101, 81, kBlack},  // a disabled window hides its subtree
    };
    for (const auto& c : cases) EXPECT_EQ(At(frame, c.x, c.y), c.rgb) << c.x << "," << c.y;
    EXPECT_EQ(hidden->draws, 0);
}

TEST_F(WindowDrawTest, TheStackIsDrawnFromTheHighestCoveringDialogUp) {
    TFillWindow* onRoot = Fill(root, kRed, 0, 0, 40, 40);
    auto* dialog = new TModalWindow;
    dialog->SetPosition(50, 50);
    dialog->SetSize(40, 40);
    manager->PushModal(dialog);
    TFillWindow* inDialog = Fill(dialog, kGreen, 0, 0, 40, 40);
    std::vector<uint32_t> frame = Frame();
    EXPECT_EQ(At(frame, 10, 10), kRed);  // the root still shows below a small dialog
    EXPECT_EQ(At(frame, 60, 60), kGreen);
    // Only the dialog on top while the script asks for that.
    manager->SetTopModalOnly(true);
    const int rootDraws = onRoot->draws;
    Frame();
    EXPECT_EQ(onRoot->draws, rootDraws);
    manager->SetTopModalOnly(false);

    // A dialog of the screen's size that an opaque child covers hides everything below.
    auto* cover = new TModalWindow;
    cover->SetSize(kWidth, kHeight);
    manager->PushModal(cover);
    TFillWindow* backdrop = Fill(cover, kBlue, 0, 0, kWidth, kHeight);
    backdrop->SetFlags(backdrop->GetFlags() | kWindowOpaque);
    ASSERT_TRUE(cover->HasFlag(kWindowOpaque));
    const int dialogDraws = inDialog->draws, rootDrawsBefore = onRoot->draws;
    frame = Frame();
    EXPECT_EQ(inDialog->draws, dialogDraws);
    EXPECT_EQ(onRoot->draws, rootDrawsBefore);
    EXPECT_EQ(At(frame, 60, 60), kBlue);  // the cover lies inside the dialog it was pushed on
}

TEST_F(WindowDrawTest, TheScreenClearsOnlyWhileItIsTheTopDialog) {
    TFillWindow* mover = Fill(root, kWhite, 0, 0, 20, 20);
    Frame();
    mover->SetPosition(100, 0);
    std::vector<uint32_t> frame = Frame();
    EXPECT_EQ(At(frame, 5, 5), kBlack);  // cleared where the window was

    auto* dialog = new TModalWindow;
    dialog->SetPosition(0, 100);
    dialog->SetSize(10, 10);
    manager->PushModal(dialog);
    mover->SetPosition(40, 0);
    frame = Frame();
    EXPECT_EQ(At(frame, 45, 5), kWhite);
    EXPECT_EQ(At(frame, 105, 5), kWhite);  // left over: the screen below a dialog does not clear
}

TEST_F(WindowDrawTest, PoppingADialogWhileDrawingStopsBeforeTheNextOne) {
    auto* lower = new TModalWindow;
    manager->PushModal(lower);
    TFillWindow* trigger = Fill(lower, kRed, 0, 0, 10, 10);
    auto* upper = new TModalWindow;
    upper->SetPosition(50, 50);
    upper->SetSize(20, 20);
    manager->PushModal(upper);
    TFillWindow* above = Fill(upper, kGreen, 0, 0, 20, 20);
    trigger->onDraw = [&] { manager->PopModal(); };
    Frame();
    EXPECT_EQ(trigger->draws, 1);
    EXPECT_EQ(above->draws, 0);
    trigger->onDraw = nullptr;
    manager->HandleEvent(MakeEvent(kEventIdle));  // deletes the popped dialog
}

}  // namespace
}  // namespace uitest

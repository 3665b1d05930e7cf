/*
 * The constructor lays out two text children once, while Draw repaints the background and the row
 * of blocks on each call. Both measure from a quarter of the height, so moving the row means
 * moving the texts too.
 */
#include "PlaceholderScreen.h"

#include "core/TRect.h"
#include "graphics/TRenderer.h"
#include "text/TTextLayout.h"
#include "ui/TText.h"

const float kPlaceholderBackground[4] = {0.09f, 0.13f, 0.24f, 1.0f};

namespace {

const float kBlockColours[][4] = {
    {0.90f, 0.30f, 0.28f, 1}, {0.32f, 0.78f, 0.40f, 1}, {0.96f, 0.80f, 0.26f, 1}, {0.30f, 0.62f, 0.94f, 1}};
constexpr int kBlockSize = 48;
constexpr int kBlockGap = 8;

// A centred text across the middle three quarters of the screen.
void AddLine(TWindow& screen, const TString& text, int top, int height, int size, const TVec4& colour) {
    auto* line = new TText;
    const int margin = screen.GetWidth() / 8;
    line->Create(text, screen.GetWidth() - 2 * margin, height, TTextLayout::kCentre, TString(), size, colour);
    line->SetPosition(margin, top);
    screen.AddChild(line, false);
}

}  // namespace

TPlaceholderScreen::TPlaceholderScreen(int width, int height, const TString& summary) {
    // Comes first because AddLine takes its margins from the screen's width.
    SetSize(width, height);
    AddLine(*this, "Tessavale", height / 4 - 80, 64, 48, TVec4(1.0f, 0.86f, 0.4f, 1));
    // The summary is plain text, so it is escaped to keep its characters from being read as
    // markup. At height 600 the row spans 150 to 198 and this text starts at 238.
    AddLine(*this, EscapeMarkup(summary), height / 4 + kBlockSize + 40, height / 2, 18, TVec4(0.85f, 0.9f, 1.0f, 1));
}

void TPlaceholderScreen::Draw() {
    TBegin2dScope scope;
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->FillRect(GetLocalRect(), kPlaceholderBackground);
    const int count = static_cast<int>(sizeof kBlockColours / sizeof kBlockColours[0]);
    // Four blocks and three gaps: 216 pixels.
    const int row = count * kBlockSize + (count - 1) * kBlockGap;
    const int left = (GetWidth() - row) / 2, top = GetHeight() / 4;
    for (int i = 0; i < count; ++i) {
        const int x = left + i * (kBlockSize + kBlockGap);
        renderer->FillRect(TRect(x, top, x + kBlockSize, top + kBlockSize), kBlockColours[i]);
    }
}

/*
 * Turns mouse input into a value from 0 to 1 and draws the rail that the knob runs on. Init reads
 * the style, sets pictures and scale, and makes the knob a child; from then on SetValue stores the
 * value, moves the knob and tells the parent. A press on the knob starts a drag, moves during it
 * go through SetValue, and the release ends it with a message of its own. A press elsewhere leaves
 * the value alone and just reports the side of the knob it fell on. The thickness kept by
 * UpdateThickness is what Draw centres the rail pieces in.
 */
#include "ui/TSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/TRenderer.h"
#include "graphics/TTexture.h"
#include "graphics/TVertexSet.h"
#include "ui/TImage.h"
#include "ui/TMessage.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowStyle.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int32_t kNoCulling = 1;

// Across the axis a piece is its picture's width, along it the picture's height.
int AcrossOf(const TTexture& picture, float scale) { return static_cast<int>(picture.GetWidth() * scale); }
// The product is cut to whole pixels: a picture 15 high at scale 0.5 takes 7.
int AlongOf(const TTexture& picture, float scale) { return static_cast<int>(picture.GetHeight() * scale); }

// Right and bottom edges are outside: a rectangle from 0 to 10 holds 0 and 9 but not 10.
bool Contains(const TRect& rect, TPoint point) {
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

// One rail piece as two screen triangles: `rect` on the screen, the picture turned a quarter
// counter-clockwise when `turned` (its top to the left).
void DrawPiece(const std::shared_ptr<TTexture>& picture, const TRect& rect, bool turned) {
    const auto [surfaceWidth, surfaceHeight] = picture->GetSurfaceSize();
    // The picture may fill just part of its surface: 100 pixels of a 128 wide surface end at u =
    // 0.78.
    const float u = surfaceWidth > 0 ? static_cast<float>(picture->GetWidth()) / surfaceWidth : 1;
    const float v = surfaceHeight > 0 ? static_cast<float>(picture->GetHeight()) / surfaceHeight : 1;
    const float l = rect.left - 0.5f, t = rect.top - 0.5f, r = rect.right - 0.5f, b = rect.bottom - 0.5f;
    struct TCorner {
        float x, y, u, v;
    };
    // Top-left, top-right, bottom-right, bottom-left of the screen rectangle.
    TCorner c[4];
    // Turned, the picture's top-right corner lands at the screen's top-left and its top-left at
    // the bottom-left, so the picture's height runs along the screen's x.
    if (turned) {
        c[0] = {l, t, u, 0};
        c[1] = {r, t, u, v};
        c[2] = {r, b, 0, v};
        c[3] = {l, b, 0, 0};
    } else {
        c[0] = {l, t, 0, 0};
        c[1] = {r, t, u, 0};
        c[2] = {r, b, u, v};
        c[3] = {l, b, 0, v};
    }
    TLitVertex vertices[6];
    // Both triangles share the diagonal from corner 0 to corner 2.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) {
        const TCorner& k = c[order[i]];
        vertices[i] = TLitVertex{k.x, k.y, 0.1f, 0.5f, kWhite, 0, k.u, k.v};
    }
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->SetTexture(picture);
    renderer->DrawVertices(4, TVertexSet::FromScreenVertices(vertices, 6));
}

}  // namespace

TSlider::TSlider() : mKnob(new TImage) {}

TSlider::~TSlider() {
    // Before Init the knob is no child yet.
    if (!mKnob->GetParent()) delete mKnob;
}

void TSlider::Init(TWindowStyle& style) {
    TWindow::Init(style);
    // A second Init stops here, so the knob is not added as a child twice.
    if (mInitialised) return;
    mInitialised = true;
    const int width = style.GetNumber("w", 0), height = style.GetNumber("h", 0);
    // Without "hslider" the shape decides: wider than high is horizontal, a square is vertical.
    mHorizontal = style.GetBool("hslider", height < width);
    auto picture = [&style](const char* key) {
        const TString name = style.GetString(key, "");
        return name.IsEmpty() ? nullptr : TTexture::Get(name, 0);
    };
    std::shared_ptr<TTexture> top = picture("railtop"), middle = picture("railmid"), bottom = picture("railbot");
    std::shared_ptr<TTexture> knob = picture("sliderimage"), rollover = picture("sliderrollimage");
    // Scale and offset come before the pictures, because SetRail and SetKnobPictures measure with
    // them.
    mScale = static_cast<float>(style.GetNumber("scale", 1.0));
    mCrossOffset = style.GetNumber("yoffset", 0);
    SetRail(top, middle, bottom);
    SetKnobPictures(knob, rollover);
    PlaceKnob();
    AddChild(mKnob, true);
    UpdateThickness();
}

void TSlider::SetRail(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                      std::shared_ptr<TTexture> bottom) {
    mRail[0] = std::move(top);
    mRail[1] = std::move(middle);
    mRail[2] = std::move(bottom);
    UpdateThickness();
}

void TSlider::SetKnobPictures(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover) {
    mKnobPicture = std::move(normal);
    mKnobRolloverPicture = std::move(rollover);
    mKnob->SetTexture(mKnobPicture, mScale);
    UpdateThickness();
}

void TSlider::UpdateThickness() {
    // The widest part wins: an offset of -4 with a knob 20 across needs 24, so a rail 16 across
    // does not widen it. The length along the axis is left as it is.
    int thickness = std::abs(mCrossOffset) + (mHorizontal ? mKnob->GetHeight() : mKnob->GetWidth());
    for (const auto& piece : mRail)
        if (piece) thickness = std::max(thickness, AcrossOf(*piece, mScale));
    mThickness = thickness;
    if (mHorizontal)
        SetSize(GetWidth(), thickness);
    else
        SetSize(thickness, GetHeight());
}

// The knob travels the length less its own size, so it stays inside at both ends: length 200, knob
// 20 and value 0.5 put it at 90, value 1 at 180.
void TSlider::PlaceKnob() {
    if (mHorizontal)
        mKnob->SetPosition(static_cast<int>(mValue * static_cast<float>(GetWidth() - mKnob->GetWidth())), mCrossOffset);
    else
        mKnob->SetPosition(mCrossOffset,
                           static_cast<int>(mValue * static_cast<float>(GetHeight() - mKnob->GetHeight())));
}

void TSlider::SetValue(float value, bool silent) {
    // NaN fails every comparison: it reads as 0, never as a value posted on.
    mValue = value > 0 ? std::min(value, 1.0f) : 0.0f;
    PlaceKnob();
    // The message goes out even when the value is the same as before.
    if (!silent) Tell(kSliderChanged);
}

void TSlider::Tell(int type) {
    // The message carries no target window; the receiver tells sliders apart by the name.
    if (TWindow* parent = GetParent()) parent->SendMessage(new TMessage(type, GetName(), nullptr));
}

void TSlider::Track(bool on) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) return;
    if (on)
        manager->AddMouseListener(this);
    else
        manager->RemoveMouseListener(this);
}

void TSlider::ShowKnob(bool rollover) {
    // Without a rollover picture the normal one stays in use.
    const std::shared_ptr<TTexture>& picture = rollover && mKnobRolloverPicture ? mKnobRolloverPicture : mKnobPicture;
    if (mKnob->GetTexture() != picture) mKnob->SetTexture(picture, mScale);
}

// The two are compared directly, so the point must be in the slider's coordinates, where the knob
// is placed.
bool TSlider::InKnob(TPoint point) const { return Contains(mKnob->GetRect(), point); }

void TSlider::Draw() {
    TBegin2dScope scope;
    if (!scope.Begun()) return;
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->SetBlendMode(0);
    renderer->SetCullMode(kNoCulling);
    // Screen vertices are not moved by the viewport: the slider places them itself.
    int32_t originX = 0, originY = 0, right = 0, bottom = 0;
    renderer->GetViewport(originX, originY, right, bottom);
    const int length = mHorizontal ? GetWidth() : GetHeight();
    // The caps keep their scaled length and the middle fills the rest: length 200 with caps of 16
    // leaves 168. If the caps alone are longer than the slider, the middle shrinks to 0. A missing
    // piece takes no room.
    const int capLength = (mRail[0] ? AlongOf(*mRail[0], mScale) : 0) + (mRail[2] ? AlongOf(*mRail[2], mScale) : 0);
    int along = 0;
    for (int i = 0; i < 3; ++i) {
        if (!mRail[i]) continue;
        const int pieceLength = i == 1 ? std::max(0, length - capLength) : AlongOf(*mRail[i], mScale);
        const int across = AcrossOf(*mRail[i], mScale);
        // Centres the piece across the axis: thickness 24 and a piece of 16 give an offset of 4.
        const int offset = (mThickness - across) / 2;
        const TRect piece = mHorizontal ? TRect(along, offset, along + pieceLength, offset + across)
                                        : TRect(offset, along, offset + across, along + pieceLength);
        DrawPiece(mRail[i],
                  TRect(piece.left + originX, piece.top + originY, piece.right + originX, piece.bottom + originY),
                  mHorizontal);
        along += pieceLength;
    }
}

bool TSlider::OnMouseDown(TPoint point) {
    if (InKnob(point)) {
        mDragging = 1;
        Track(true);
        return true;
    }
    const TRect knob = mKnob->GetRect();
    // Anything not before the knob counts as after it, including a point beside the knob across
    // the axis.
    Tell((mHorizontal ? point.x < knob.left : point.y < knob.top) ? kSliderClickBefore : kSliderClickAfter);
    return true;
}

bool TSlider::OnMouseMove(TPoint point) {
    ShowKnob(InKnob(point) || mDragging);
    // A drag goes on outside the slider, so it keeps listening there until the button is released.
    if (Contains(GetLocalRect(), point) || mDragging) {
        Track(true);
    } else {
        Track(false);
        ShowKnob(false);
    }
    if (!mDragging) return false;
    const int extent = mHorizontal ? GetWidth() : GetHeight();
    // A slider without length has no position to drag to.
    if (extent <= 0) return true;
    // The pointer is measured over the full length, the knob over the length less its size, so the
    // pointer stays on the knob: at 50 of 200 the value is 0.25, and a knob of 20 spans 45 to 65.
    SetValue(static_cast<float>(mHorizontal ? point.x : point.y) / static_cast<float>(extent), false);
    return true;
}

bool TSlider::OnMouseUp(TPoint point) {
    if (!mDragging) return false;
    // Cleared before the parent is told, so IsDragging already answers false when the release
    // message arrives.
    mDragging = 0;
    ShowKnob(InKnob(point));
    if (!Contains(GetLocalRect(), point)) {
        Track(false);
        ShowKnob(false);
    }
    Tell(kSliderReleased);
    return true;
}

bool TSlider::OnMouseLeave() {
    // Leaving the window does not end a drag; OnMouseUp does the tidying then.
    if (mDragging) return true;
    ShowKnob(false);
    Track(false);
    return true;
}

/*
 * Shows a marked-up text through a layout object that the window owns, and makes its links act as
 * buttons. Init reads font, label and rotation from the style, translates the label and calls
 * Create, which builds the layout. Until that succeeds there is no layout, and drawing, scrolling
 * and mouse handling do nothing. A link is remembered on press and acts on release, and changes to
 * text, scroll position or hover ask the window manager for a redraw.
 */
#include "ui/TText.h"

#include <memory>
#include <string>

#include "core/Log.h"
#include "graphics/TRenderer.h"
#include "script/LuaTable.h"
#include "script/lua/lauxlib.h"
#include "text/TTextLayout.h"
#include "ui/Placement.h"
#include "ui/TButton.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowStyle.h"
#include "ui/WindowHost.h"

namespace {

const TVec4 kDefaultColour(0, 1, 0, 1);
constexpr int kDefaultSize = 16;
// Stands in for a font size given as 0; a size left out becomes kDefaultSize.
constexpr int kSizeForZero = 12;

// Digits and dots alone count: "12.5" passes, "-3" and "1,000" do not. An empty text would pass,
// but TranslateLabel has returned before that.
bool IsNumberText(const TString& text) {
    for (const char* p = text.CStr(); *p; ++p)
        if (!(*p >= '0' && *p <= '9') && *p != '.') return false;
    return true;
}

TVec2 ToVec(TPoint point) { return TVec2(static_cast<float>(point.x), static_cast<float>(point.y)); }

}  // namespace

TString EscapeMarkup(const TString& text) {
    std::string plain;
    for (const char* p = text.CStr(); *p; ++p) {
        // The backslash is escaped too, or one in the text would act on the character after it:
        // "a<b" becomes "a\<b".
        if (*p == '<' || *p == '\\') plain += '\\';
        plain += *p;
    }
    return TString(plain.c_str());
}

TText::~TText() { TTextLayout::Destroy(mLayout); }

TString TText::TranslateLabel(const TString& label) const {
    TWindowManager* manager = TWindowManager::GetInstance();
    // With translation off the label comes back unchanged, a leading "#" included; with it on,
    // "#Score" gives "Score" without a lookup.
    if (label.IsEmpty() || !manager || !manager->GetTranslateLabels()) return label;
    if (label.CharAt(0) == '#') return label.Substr(1);
    if (IsNumberText(label)) return label;
    return manager->GetHost().GetString(label, 0, nullptr);
}

void TText::Init(TWindowStyle& style) {
    TString face("__DEFAULT");
    int size = kDefaultSize;
    TVec4 colour = kDefaultColour;
    if (std::unique_ptr<TLuaTable> font(style.GetTable("font")); font) {
        // The table holds face, size and colour in that order; an entry left out keeps its
        // default.
        face = font->GetString(1, face);
        size = luaL_numbertoint(font->GetNumber(2, size));
        colour = font->GetColor(3, colour);
    }
    if (size == 0) size = kSizeForZero;
    const TString label = TranslateLabel(style.GetString("label", ""));
    const int flags = style.GetNumber("flags", style.GetNumber("defflags", 0));
    const int padding = style.GetNumber("padding", 0);
    const double rotation = style.GetNumber("rotation", 0.0);
    int originX = style.GetNumber("rotationOriginX", 0);
    int originY = style.GetNumber("rotationOriginY", 0);
    const int rotationAlign = style.GetNumber("rotationAlign", 0);
    TWindow::Init(style);
    // The size is known once the base Init has run. A text without area is logged and gets no
    // layout.
    if (GetWidth() == 0 || GetHeight() == 0) {
        LogPrintf("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", GetName().CStr(),
                  label.CStr());
        return;
    }
    mSpacing = padding;
    Create(label, GetWidth(), GetHeight(), flags, face, size, colour);
    // Rotation belongs to the layout, so it is set after Create; earlier it would be dropped.
    if (rotation == 0) return;
    const TWindow* parent = GetParent();
    int32_t width = GetWidth(), height = GetHeight();
    ResolveAxis(originX, width, (rotationAlign & kAlignCentreX) != 0, (rotationAlign & kAlignRight) != 0,
                parent != nullptr, parent ? parent->GetWidth() : 0);
    ResolveAxis(originY, height, (rotationAlign & kAlignCentreY) != 0, (rotationAlign & kAlignBottom) != 0,
                parent != nullptr, parent ? parent->GetHeight() : 0);
    SetRotation(static_cast<float>(rotation), originX, originY);
}

bool TText::Create(const TString& text, int width, int height, int flags, const TString& face, int size,
                   const TVec4& colour) {
    // Refused before the old layout is destroyed, so a failed call leaves the earlier text in
    // place.
    if (width == 0 || height == 0) return false;
    TTextLayout::Destroy(mLayout);
    mLayout = TTextLayout::Create(text, width, height, flags, face, size, colour);
    SetSize(width, height);
    // SetText is virtual, so an override gets to see the first text as well; the one here returns
    // at once if the layout already holds it.
    SetText(text);
    return true;
}

void TText::SetText(const TString& text) {
    if (!mLayout || mLayout->GetText() == text) return;
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
    mLayout->SetText(text);
}

TString TText::GetText() const { return mLayout ? mLayout->GetText() : TString(); }

void TText::SetRotation(float degrees, int originX, int originY) {
    if (mLayout) mLayout->SetRotation(degrees, originX, originY);
}

void TText::Draw() {
    if (!mLayout) return;
    TBegin2dScope scope;
    mLayout->Draw(GetLocalRect(), 1, mSpacing, 1, nullptr);
}

void TText::SetScrollFraction(float fraction) {
    if (!mLayout) return;
    // The fraction runs over the last scroll line plus a half: with a maximum of 10, 0.5 gives
    // 5.25 and 1 gives 10.5.
    const float line = (static_cast<float>(mLayout->GetMaxScrollLine(1, mSpacing)) + 0.5f) * fraction;
    if (line == mLayout->mFirstShownLine) return;
    mLayout->mFirstShownLine = line;
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
}

bool TText::OnMouseDown(TPoint point) {
    if (!mLayout) return false;
    mPressedLink = mLayout->GetLinkAt(ToVec(point), mSpacing);
    // A press beside any link is not taken.
    return !mPressedLink.IsEmpty();
}

bool TText::OnMouseMove(TPoint point) {
    if (!mLayout) return false;
    const TVec2 at = ToVec(point);
    // While the pointer is on a link the window listens to the mouse, until OnMouseLeave ends
    // that.
    if (!mLayout->UpdateHover(&at, mSpacing)) return false;
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->Invalidate();
        manager->AddMouseListener(this);
    }
    return true;
}

bool TText::OnMouseLeave() {
    if (!mLayout) return false;
    mLayout->UpdateHover(nullptr, mSpacing);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->Invalidate();
        manager->RemoveMouseListener(this);
    }
    return true;
}

bool TText::OnMouseUp(TPoint point) {
    if (!mLayout || mPressedLink.IsEmpty()) return false;
    // The member is emptied before anything else happens, so each press acts at most once; the
    // copy serves the comparison, the search and the log.
    const TString pressed = mPressedLink;
    mPressedLink = "";
    // Released on another link or on none, the click is dropped but still counts as handled.
    if (mLayout->GetLinkAt(ToVec(point), mSpacing) != pressed) return true;
    TModalWindow* modal = GetModalParent();
    // The link's id is looked up as a window name in the whole dialog, so the button need not be
    // near the text. Without a dialog the search counts as not found.
    TWindow* target = modal ? modal->FindChild(pressed, -1) : nullptr;
    if (TButton* button = CastToButton(target))
        button->DoAction();
    else if (target)
        LogPrintf("ERROR: Command window %s not a derived class of TButton", pressed.CStr());
    else
        LogPrintf("ERROR: Command window %s not found", pressed.CStr());
    return true;
}

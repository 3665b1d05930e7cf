/*
 * Turns mouse events into button states, and states into the layer that shows. Init reads the
 * description, loads the mask and builds the picture layers; from then on the mouse handlers go
 * through SetState, whose OnStateChange selects the layer and plays the rollover sound. A release
 * over a pressed button runs DoAction, which posts the messages and runs the action. Its result
 * tells OnMouseUp whether the button's dialog is still on top. The mouse listener is held just
 * while the state is not up, so changes of mState and of the listener must stay paired.
 */
#include "ui/TButton.h"

#include <memory>

#include "core/Log.h"
#include "graphics/TTexture.h"
#include "script/LuaTable.h"
#include "sound/TSound.h"
#include "ui/TImage.h"
#include "ui/TMessage.h"
#include "ui/TModalWindow.h"
#include "ui/TText.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"
#include "ui/TWindowStyle.h"

namespace {

// Push buttons use layers 0 to 2, one for each state. Toggles and radio buttons use all four: off,
// on, rollover while off, rollover while on.
constexpr int kLayers = 4;
// A mask texel darker than this in every colour is outside the button.
constexpr uint32_t kMaskThreshold = 20;

TWindowManager* Manager() { return TWindowManager::GetInstance(); }

// Radio buttons: the first walk finds the start of the button's group, the second switches
// off every other button from there to the next group start.
class TRadioButtonSpider : public TWindowSpider {
public:
    explicit TRadioButtonSpider(TButton* button) : mButton(button) {}
    bool Process(TWindow* window) override {
        if (mPhase == 0) {
            // Each group start overwrites the one before, and the walk ends at the button, so what
            // remains is the nearest start at or before the button in walk order. The button can
            // be its own group start.
            if (window->HasFlag(kWindowGroupStart)) mGroupStart = window;
            return window != mButton;
        }
        if (window == mGroupStart) {
            mInGroup = true;
        } else if (mInGroup && window->HasFlag(kWindowGroupStart)) {
            // The next group begins here, so its buttons keep their state.
            return false;
        }
        if (!mInGroup) return true;
        if (TButton* other = CastToButton(window); other && other != mButton) other->SetToggleState(false);
        return true;
    }
    void NextPhase() { mPhase = 1; }
    bool FoundGroup() const { return mGroupStart != nullptr; }

private:
    int mPhase = 0;
    bool mInGroup = false;
    TWindow* mGroupStart = nullptr;
    TButton* mButton;
};

}  // namespace

TButton* CastToButton(TWindow* window) { return WindowCast<TButton>(window); }

TButton::LuaAction::~LuaAction() { delete mFunction; }

void TButton::LuaAction::Run(TButton* button) {
    if (!Manager()) return;
    // The script can tell the button from the message name: a button named "ok" sends
    // "LuaAction:ok".
    Manager()->DeliverToScript(new TMessage(kLuaAction, TString("LuaAction:") + button->GetName(), nullptr), mFunction);
}

TButton::TButton() : TLayeredWindow(kLayers) { SelectLayer(0); }

// Drops the mouse listener if the button goes while pressed or rolled over; otherwise the manager
// would keep a pointer to a destroyed window.
TButton::~TButton() { OnMouseLeave(); }

bool TButton::OnNewParent() {
    SetState(kUp);
    return true;
}

void TButton::SetAction(Action* action) { mAction.reset(action); }

void TButton::Init(TWindowStyle& style) {
    TWindow::Init(style);
    if (const TString sound = style.GetString("sound", ""); !sound.IsEmpty()) mClickSound = TSound::Get(sound, true, 0);
    if (const TString sound = style.GetString("rolloversound", ""); !sound.IsEmpty())
        mRolloverSound = TSound::Get(sound, true, 0);
    if (const TString mask = style.GetString("mask", ""); !mask.IsEmpty()) LoadMask(mask);
    // Must come before "on" and the pictures: SetToggleState looks for a group only when the type
    // is radio, and BuildLayers takes its picture count from the type.
    mType = style.GetNumber("type", 0) & 0xF;
    if (Manager()) Manager()->Invalidate();
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    const bool sendToParent = style.GetBool("sendToParent", false);
    // Set before "on" is applied, because switching a radio button on searches for group starts
    // and this button may be one.
    if (style.GetBool("beginGroup", false)) AddClassFlags(kWindowGroupStart);
    const bool close = style.GetBool("close", false);
    const bool isDefault = style.GetBool("default", false);
    if (style.GetBool("on", false)) SetToggleState(true);
    // Only ever set: a description never clears what the class set.
    mSendToParent = mSendToParent || sendToParent;
    mClose = mClose || close;
    mDefault = mDefault || isDefault;
    BuildLayers(style, scale);
    if (TLuaFunction* command = style.GetFunction("command")) SetAction(new LuaAction(command));
    // Children added after this, such as a label, join every layer and so stay visible in each
    // state. PostChildrenInit then goes back to a single layer.
    SelectLayer(kAllLayers);
}

void TButton::LoadMask(const TString& name) {
    std::shared_ptr<TTexture> texture = TTexture::Get(name, 0);
    uint8_t* pixels = nullptr;
    unsigned rowLength = 0;
    // A mask that cannot be read leaves the old one.
    if (!texture || !texture->Lock(&pixels, &rowLength)) return;
    mMaskWidth = texture->GetWidth();
    mMaskHeight = texture->GetHeight();
    mMask.assign(static_cast<size_t>(mMaskWidth) * static_cast<size_t>(mMaskHeight), 0);
    // rowLength counts 32-bit texels here, not bytes, and can differ from the width. The copy
    // packs the rows, so lookups need mMaskWidth alone.
    const auto* words = reinterpret_cast<const uint32_t*>(pixels);
    for (int y = 0; y < mMaskHeight; ++y)
        for (int x = 0; x < mMaskWidth; ++x)
            mMask[static_cast<size_t>(y) * mMaskWidth + x] = words[static_cast<size_t>(y) * rowLength + x];
    texture->Unlock();
}

void TButton::BuildLayers(TWindowStyle& style, float scale) {
    std::unique_ptr<TLuaTable> graphics(style.GetTable("graphics"));
    if (!graphics) return;
    int flips = 0;
    if (style.GetBool("hflip", false)) flips |= 1;
    if (style.GetBool("vflip", false)) flips |= 2;
    const bool rotate = style.GetBool("rotate", false);
    const int count = mType == kPush ? 3 : 4;
    // For a push button the entries "a", "", "b" put picture a in layers 0 and 1 and b in layer 2.
    // Empty entries before the first picture leave their layers empty.
    TImage* latest = nullptr;
    for (int i = 0; i < count; ++i) {
        const TString name = graphics->GetString(i + 1, "");
        if (!name.IsEmpty()) {
            latest = new TImage;
            latest->SetTexture(TTexture::Get(name, 0), scale);
            latest->SetName(TString::Format("image%d", i));
            latest->SetFlips(flips);
            latest->SetRotated(rotate);
        }
        SelectLayer(i);
        // An empty entry shows the previous layer's picture in this layer too.
        if (latest) AddChild(latest, true);
    }
    FitToChildren();
}

void TButton::PostChildrenInit(TWindowStyle& style) {
    TLayeredWindow::PostChildrenInit(style);
    // Init left all layers selected; entering the up state selects the layer that fits the type
    // and the toggle state.
    SetState(kUp);
}

void TButton::SetState(int state) {
    // The state is a 3-bit field: what it holds, sign-extended.
    const int previous = mState;
    // 2 gives (2 ^ 4) - 4 = 2, while 7 gives (7 ^ 4) - 4 = -1. A value outside the three named
    // states selects no layer, so the last picture stays.
    mState = ((state & 7) ^ 4) - 4;
    OnStateChange(mState, previous);
}

void TButton::OnStateChange(int newState, int oldState) {
    // The old state is compared because SetToggleState enters the current state again, which must
    // not repeat the sound.
    if (newState == kRollover && oldState != kRollover && HasFlag(kWindowEnabled)) PlaySound(mRolloverSound);
    if (mType == kPush) {
        if (newState >= kUp && newState <= kRollover) SelectLayer(newState);
        return;
    }
    if (mType != kToggle && mType != kRadio) return;
    // While held, the button shows the opposite picture: one that is on shows layer 0 until the
    // release.
    if (newState == kUp)
        SelectLayer(mOn ? 1 : 0);
    else if (newState == kPressed)
        SelectLayer(mOn ? 0 : 1);
    else if (newState == kRollover)
        SelectLayer(mOn ? 3 : 2);
}

void TButton::PlaySound(std::shared_ptr<TSound>& sound) {
    if (!sound) return;
    if (!sound->Play(false)) {
        LogPrintf("TButton '%s': a sound of the button does not play; it stays silent", GetName().CStr());
        sound.reset();
    }
}

void TButton::SetToggleState(bool on) {
    // Switching off never walks the group, so the calls the spider makes on the other buttons do
    // not recurse. Without a group start before the button, the others keep their state.
    if (mType == kRadio && on && GetParent()) {
        TRadioButtonSpider spider(this);
        GetParent()->Walk(spider, true);
        if (spider.FoundGroup()) {
            spider.NextPhase();
            GetParent()->Walk(spider, true);
        }
    }
    mOn = on;
    // Entering the same state again makes the visible layer follow the new mOn.
    SetState(mState);
}

void TButton::SetLabel(const TString& text) {
    if (TText* label = WindowCast<TText>(FindChild("label", -1))) label->SetText(text);
}

TString TButton::GetLabel() const {
    TText* label = WindowCast<TText>(const_cast<TButton*>(this)->FindChild("label", -1));
    return label ? label->GetText() : TString();
}

bool TButton::LeaveIfOutside(TPoint point) {
    bool outside = point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight();
    if (!outside && mMaskWidth > 0 && mMaskHeight > 0) {
        // Scales the point to the mask: x = 100 on a button 200 wide with a mask 50 wide reads
        // column 25. The bounds test above rules out a zero width or height, and the 64-bit
        // product cannot overflow.
        const auto tx = static_cast<int>(static_cast<int64_t>(point.x) * mMaskWidth / GetWidth());
        const auto ty = static_cast<int>(static_cast<int64_t>(point.y) * mMaskHeight / GetHeight());
        if (tx < mMaskWidth && ty < mMaskHeight) {
            const uint32_t texel = mMask[static_cast<size_t>(ty) * mMaskWidth + tx];
            // One colour of 20 or more is enough to be inside; alpha plays no part.
            outside = ((texel >> 16) & 0xFF) < kMaskThreshold && ((texel >> 8) & 0xFF) < kMaskThreshold &&
                      (texel & 0xFF) < kMaskThreshold;
        }
    }
    if (outside) OnMouseLeave();
    return outside;
}

bool TButton::OnMouseDown(TPoint point) {
    // From rollover the listener is already registered by OnMouseMove, so it is added just when
    // coming from up. The test has to precede SetState, which changes mState.
    if (mState == kUp && Manager()) Manager()->AddMouseListener(this);
    SetState(kPressed);
    // A press on a dark mask texel is undone at once: the listener goes and the state is up again.
    LeaveIfOutside(point);
    return true;
}

bool TButton::OnMouseMove(TPoint point) {
    if (LeaveIfOutside(point)) return false;
    if (mState == kUp) {
        SetState(kRollover);
        if (Manager()) Manager()->AddMouseListener(this);
    }
    return true;
}

bool TButton::OnMouseLeave() {
    // Reads the state before it is reset, since up means no listener was added.
    if (mState != kUp && Manager()) Manager()->RemoveMouseListener(this);
    SetState(kUp);
    return true;
}

bool TButton::OnMouseUp(TPoint point) {
    if (mState == kUp || LeaveIfOutside(point)) return true;
    if (mState == kPressed) {
        if (IsEffectivelyEnabled()) PlaySound(mClickSound);
        // True means the dialog was closed or covered, so the button goes up without switching its
        // toggle or showing rollover.
        if (DoAction()) {
            OnMouseLeave();
            return true;
        }
    }
    // A click never switches a radio button off. The toggle flips mOn directly because the state
    // change below picks the new layer.
    if (mType == kRadio)
        SetToggleState(true);
    else if (mType == kToggle)
        mOn = !mOn;
    if (IsEffectivelyEnabled())
        SetState(kRollover);
    else
        OnMouseLeave();
    return true;
}

bool TButton::DoAction() {
    TWindowManager* manager = Manager();
    if (!manager) return false;
    if (mClose) {
        TModalWindow* modal = GetModalParent();
        manager->PostMessage(new TMessage(kCloseWindow, modal ? modal->GetIdString() : TString(), nullptr));
        // Set before the action runs, so a command can already read which button closed the
        // dialog.
        if (TWindowScript* script = manager->GetWindowScript()) script->SetGlobalString("gReturnValue", GetName());
    }
    TWindow* target = GetParent();
    if (mSendToParent) {
        TWindow* top = manager->GetTopModal();
        // The message goes to the window behind the top dialog, or has no target when no dialog is
        // open.
        target = top ? top->GetParent() : nullptr;
    }
    // Built before the action runs, so name and target are those at the time of the press. The
    // pointer deletes the message if it is not posted.
    auto message = std::make_unique<TMessage>(kButtonPress, GetName(), target);
    if (!mAction) {
        manager->PostMessage(message.release());
        return false;
    }
    mAction->Run(this);
    // The action may have closed the dialog or covered it with another.
    TWindow* modalRoot = this;
    while (modalRoot->GetParent() && !modalRoot->HasFlag(kWindowModalRoot)) modalRoot = modalRoot->GetParent();
    if (modalRoot == manager->GetTopModal()) {
        manager->PostMessage(message.release());
        return false;
    }
    // With the dialog gone or covered, just a message meant for the window behind it is still
    // posted; otherwise it is dropped.
    if (mSendToParent) manager->PostMessage(message.release());
    return true;
}

#pragma once
// A button: its layers are the pictures of its states (up, pressed, rollover; off and on for
// toggles and radio buttons), and it turns the mouse into a press that posts a button
// message, may close its dialog, runs its command, switches a toggle or a radio group and
// plays its sounds. While it is not up it tracks the mouse, so it hears when the pointer
// leaves.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/TString.h"
#include "ui/TLayeredWindow.h"

class TLuaFunction;
class TSound;

class TButton : public TLayeredWindow {
public:
    static TWindow* Create() { return new TButton; }
    static TClassId ClassId() { return MakeClassId(&TButton::Create); }

    enum TType : int { kPush = 0, kToggle = 1, kRadio = 2 };
    enum TState : int { kUp = 0, kPressed = 1, kRollover = 2 };

    // What a press does besides its message.
    class Action {
    public:
        virtual ~Action() = default;
        virtual void Run(TButton* button) = 0;
    };
    // A script command: run in the window script with a kLuaAction message.
    class LuaAction : public Action {
    public:
        explicit LuaAction(TLuaFunction* function) : mFunction(function) {}
        ~LuaAction() override;
        void Run(TButton* button) override;

    private:
        TLuaFunction* mFunction;  // owned
    };

    TButton();
    ~TButton() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TLayeredWindow::IsKindOf(id); }
    bool OnNewParent() override;
    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMouseDown(TPoint point) override;
    bool OnMouseUp(TPoint point) override;
    bool OnMouseMove(TPoint point) override;
    bool OnMouseLeave() override;
    virtual void OnStateChange(int newState, int oldState);
    virtual void SetState(int state);

    int GetState() const { return mState; }
    int GetType() const { return mType; }
    bool IsOn() const { return mOn; }
    bool IsDefault() const { return mDefault; }
    // Takes the action (the previous one is deleted).
    void SetAction(Action* action);
    // Radio buttons switched on switch the rest of their group off.
    void SetToggleState(bool on);
    // The text of the descendant text window "label".
    void SetLabel(const TString& text);
    TString GetLabel() const;
    // The press: the close message and the button message, and the action. True when the
    // action closed or covered the button's dialog.
    bool DoAction();
    // The point (local) is outside the button or on a dark texel of its mask: the button then
    // leaves (OnMouseLeave) and the answer is true.
    bool LeaveIfOutside(TPoint point);

private:
    void LoadMask(const TString& name);
    void BuildLayers(TWindowStyle& style, float scale);
    // Plays the sound; one that does not play is dropped, so it is reported once.
    void PlaySound(std::shared_ptr<TSound>& sound);

    int mType = kPush;
    int mState = kUp;
    bool mSendToParent = false;
    bool mOn = false;
    bool mClose = false;
    bool mDefault = false;
    std::unique_ptr<Action> mAction;
    std::shared_ptr<TSound> mClickSound, mRolloverSound;
    std::vector<uint32_t> mMask;  // alpha, red, green, blue; blue in the lowest byte
    int mMaskWidth = 0, mMaskHeight = 0;
};

// The window when it is a button, else null.
TButton* CastToButton(TWindow* window);

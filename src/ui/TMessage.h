#pragma once
// A window message: a type, a name and an optional target window. Buttons, sliders, text
// entries, dialogs and scripts make them; the window manager queues them and offers them to
// the window tree, and what no window takes goes on to the window script.
//
// The target is kept by window id, not by pointer: a message may outlive its window (a
// script holds it, or posts it again later), and then simply has no target any more.

#include <cstddef>
#include <cstdint>

#include "core/ClassId.h"
#include "core/TString.h"

class TWindow;

constexpr int kCloseWindow = 1;
constexpr int kDefaultAction = 2;
constexpr int kButtonPress = 3;
constexpr int kPressAnyKey = 4;
constexpr int kQuitNow = 5;
constexpr int kModalClosed = 6;
constexpr int kTextChanged = 7;
constexpr int kLuaAction = 8;
constexpr int kSliderChanged = 9;
constexpr int kSliderReleased = 10;
constexpr int kSliderClickBefore = 11;
constexpr int kSliderClickAfter = 12;

class TMessage {
public:
    static TClassId ClassId() { return MakeClassId(&TMessage::ClassId); }

    TMessage(int type, const TString& name, TWindow* window);
    // Messages are made and deleted by the thousand (every button press and slider step; the
    // script's collector deletes its references in batches): blocks of plain messages are
    // kept for reuse instead of going back to the C library one by one.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;
    virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }
    virtual ~TMessage() = default;

    int GetType() const { return mType; }
    const TString& GetName() const { return mName; }
    // The target, null when there is none or it has been destroyed since.
    TWindow* GetWindow() const { return mWindowId < 0 ? nullptr : FindWindow(); }
    void SetWindow(TWindow* window);

protected:
    // A message made to be filled in later (a copy of a script's message).
    void Assign(int type, const TString& name, TWindow* window);

private:
    TWindow* FindWindow() const;

    // The two numbers side by side: a message takes 24 bytes, so the C library keeps it in its
    // smallest chunk and the messages a script has not let go of yet share cache lines.
    int mType;
    int32_t mWindowId;  // -1: no target
    TString mName;
};

// The message when it is of the class, else null.
template <class T>
T* MessageCast(TMessage* message) {
    return message && message->IsKindOf(T::ClassId()) ? static_cast<T*>(message) : nullptr;
}

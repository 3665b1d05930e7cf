#pragma once
// A host for embedded controls: a control lives in a child window of ours and is driven
// through its automation interface, members looked up by name and invoked by id with
// values of a few kinds. One backend makes the windows; main thread only.
//
// This system has no embedded controls: the platform's own backend says so from Initialize
// and makes nothing. Tests install a backend of their own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/window/WindowTypes.h"

namespace os {

// A value handed to or returned by an automation call. Text is UTF-16.
struct TAutomationValue {
    enum class TKind { kEmpty, kText, kBool, kInt };

    static TAutomationValue Text(std::u16string text);
    static TAutomationValue Bool(bool flag);
    static TAutomationValue Int(int32_t number);

    TKind kind = TKind::kEmpty;
    std::u16string text;
    bool flag = false;
    int32_t number = 0;
};

enum class TInvokeKind { kMethod, kPropertyGet, kPropertyPut };

class TAutomation {
public:
    virtual ~TAutomation() = default;
    // The id of the method or property of that name; false when the control has none.
    virtual bool GetMemberId(const std::u16string& name, int32_t& id) = 0;
    // Calls a method with the arguments in the order it declares them, reads a property (no
    // arguments) or sets it (one argument). `result` stays empty when the member gives none.
    // False when the call failed.
    virtual bool Invoke(int32_t id, TInvokeKind kind, const std::vector<TAutomationValue>& arguments,
                        TAutomationValue& result) = 0;
};

// A visible child window holding one control; the window goes with the object.
class TControlWindow {
public:
    virtual ~TControlWindow() = default;
    // The window's rectangle in its parent's client area; false once the window is gone.
    virtual bool GetRect(TRect& rect) = 0;
    // The control's automation interface; null when it offers none.
    virtual std::shared_ptr<TAutomation> GetAutomation() = 0;
};

// A visible child window above every control window of its parent that takes the mouse, so
// that no click reaches a control beneath it; the window goes with the object.
class TInputBlocker {
public:
    virtual ~TInputBlocker() = default;
};

class TControlHostBackend {
public:
    virtual ~TControlHostBackend() = default;
    // Gets the host ready; called before every use, it does the work once. False, with the
    // reason, while the host cannot be used.
    virtual bool Initialize(std::string& reason) = 0;
    // A control of the program id in a window over `rect` of the parent's client area; null
    // when it cannot be made.
    virtual std::unique_ptr<TControlWindow> CreateControlWindow(TWindowHandle parent, const TRect& rect,
                                                                const std::string& programId) = 0;
    // Null when it cannot be made.
    virtual std::unique_ptr<TInputBlocker> CreateInputBlocker(TWindowHandle parent, const TRect& rect) = 0;
};

TControlHostBackend& GetControlHostBackend();
// Not owned; null brings the platform's own back.
void SetControlHostBackend(TControlHostBackend* backend);

// Automation text from the engine's: each byte as one character (names, which are ASCII),
// or UTF-8 read properly (texts). Malformed UTF-8 and lone surrogates become U+FFFD.
std::u16string WidenAscii(const std::string& text);
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace os

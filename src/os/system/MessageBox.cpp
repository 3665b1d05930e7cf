/*
 * Shows a modal message box through SDL, or answers it without showing anything when an automatic
 * answer is set. ShowMessageBox looks at the shared, mutex-guarded state first; with an answer
 * there it records the box and returns at once, otherwise it builds the SDL buttons and waits for
 * the user. Answer values double as SDL button ids, so the pressed id converts straight back.
 */
#include "os/system/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

namespace os {

namespace {

// The mutex guards both the answer and the records; an empty optional means boxes are really
// shown.
struct TAutoAnswer {
    std::mutex mutex;
    std::optional<TMessageBoxAnswer> answer;
    std::vector<TMessageBoxRecord> answered;
};

TAutoAnswer& Auto() {
    static TAutoAnswer state;
    return state;
}

// Each set gives one button the Enter flag and one the Escape flag. A lone OK carries both, so
// either key, or closing the box, gives OK.
std::vector<SDL_MessageBoxButtonData> Buttons(TMessageBoxButtons buttons) {
    constexpr Uint32 kEnter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    constexpr Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    auto id = [](TMessageBoxAnswer answer) { return static_cast<int>(answer); };
    switch (buttons) {
        case TMessageBoxButtons::kOk: return {{kEnter | kEscape, id(TMessageBoxAnswer::kOk), "OK"}};
        case TMessageBoxButtons::kOkCancel:
            return {{kEnter, id(TMessageBoxAnswer::kOk), "OK"}, {kEscape, id(TMessageBoxAnswer::kCancel), "Cancel"}};
        case TMessageBoxButtons::kYesNo:
            return {{kEnter, id(TMessageBoxAnswer::kYes), "Yes"}, {kEscape, id(TMessageBoxAnswer::kNo), "No"}};
        case TMessageBoxButtons::kYesNoCancel:
            return {{kEnter, id(TMessageBoxAnswer::kYes), "Yes"},
                    {0, id(TMessageBoxAnswer::kNo), "No"},
                    {kEscape, id(TMessageBoxAnswer::kCancel), "Cancel"}};
        case TMessageBoxButtons::kRetryCancel:
            return {{kEnter, id(TMessageBoxAnswer::kRetry), "Retry"},
                    {kEscape, id(TMessageBoxAnswer::kCancel), "Cancel"}};
    }
    return {{kEnter | kEscape, id(TMessageBoxAnswer::kOk), "OK"}};
}

Uint32 IconFlags(TMessageBoxIcon icon) {
    switch (icon) {
        case TMessageBoxIcon::kWarning: return SDL_MESSAGEBOX_WARNING;
        case TMessageBoxIcon::kError: return SDL_MESSAGEBOX_ERROR;
        case TMessageBoxIcon::kInformation:
        case TMessageBoxIcon::kNone: return SDL_MESSAGEBOX_INFORMATION;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

}  // namespace

TMessageBoxAnswer ShowMessageBox(const std::string& text, const std::string& caption, TMessageBoxButtons buttons,
                                 TMessageBoxIcon icon) {
    TAutoAnswer& state = Auto();
    {
        // The lock covers just this check and ends before SDL is called, so an open box does not
        // block threads that change the automatic answer.
        std::lock_guard lock(state.mutex);
        if (state.answer) {
            state.answered.push_back({text, caption, buttons, icon});
            return *state.answer;
        }
    }
    std::vector<SDL_MessageBoxButtonData> buttonData = Buttons(buttons);
    SDL_MessageBoxData data{};
    data.flags = IconFlags(icon);
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttonData.size());
    data.buttons = buttonData.data();
    int pressed = -1;
    // When SDL cannot show the box, the text goes to stderr so the message is not lost, and the
    // caller gets kNone.
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return TMessageBoxAnswer::kNone;
    }
    // Closing the box without a button is the Escape answer.
    if (pressed < 0) {
        for (const SDL_MessageBoxButtonData& button : buttonData) {
            if (button.flags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT) pressed = button.buttonid;
        }
    }
    return static_cast<TMessageBoxAnswer>(pressed);
}

void SetMessageBoxAutoAnswer(TMessageBoxAnswer answer) {
    TAutoAnswer& state = Auto();
    std::lock_guard lock(state.mutex);
    state.answer = answer;
}

// Later boxes are shown again, but records already collected stay until they are taken.
void ClearMessageBoxAutoAnswer() {
    TAutoAnswer& state = Auto();
    std::lock_guard lock(state.mutex);
    state.answer.reset();
}

std::vector<TMessageBoxRecord> TakeAnsweredMessageBoxes() {
    TAutoAnswer& state = Auto();
    std::lock_guard lock(state.mutex);
    // The exchange hands over the records and leaves an empty list under one lock, so no record is
    // returned twice.
    return std::exchange(state.answered, {});
}

}  // namespace os

#pragma once
// Modal message boxes. Tests switch on an automatic answer: nothing is shown, the box is
// recorded and answered at once.

#include <string>
#include <vector>

namespace os {

enum class TMessageBoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class TMessageBoxIcon { kNone, kInformation, kWarning, kError };
// The numbers are those the engine compares answers with.
enum class TMessageBoxAnswer { kNone = 0, kOk = 1, kCancel = 2, kRetry = 4, kYes = 6, kNo = 7 };

// Shows the box and waits for the answer. When no box can be shown the answer is kNone (and
// the text goes to standard error, so it is not lost).
TMessageBoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                 TMessageBoxButtons buttons = TMessageBoxButtons::kOk,
                                 TMessageBoxIcon icon = TMessageBoxIcon::kNone);

struct TMessageBoxRecord {
    std::string text;
    std::string caption;
    TMessageBoxButtons buttons = TMessageBoxButtons::kOk;
    TMessageBoxIcon icon = TMessageBoxIcon::kNone;
};

// From now on every box is answered with `answer` without being shown.
void SetMessageBoxAutoAnswer(TMessageBoxAnswer answer);
// Boxes are shown again.
void ClearMessageBoxAutoAnswer();
// The boxes answered automatically since the last call, oldest first.
std::vector<TMessageBoxRecord> TakeAnsweredMessageBoxes();

}  // namespace os

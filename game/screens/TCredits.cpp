/*
 * Scrolls a credits text in a loop that depends on time alone. Init reads the style, splits the
 * file into three texts through ReadColumns and lays each of them out. The timer does no scrolling
 * itself but asks for a redraw. Draw turns the time since the first frame into a line position
 * through ScrollAt and gives the same position to all three layouts, so the columns stay level.
 */
#include "screens/TCredits.h"

#include <string>

#include "core/AppTime.h"
#include "core/File.h"
#include "core/Log.h"
#include "graphics/TRenderer.h"
#include "text/TTextLayout.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowStyle.h"

namespace {

constexpr int kLineBufferSize = 1024;
constexpr int kDefaultFontSize = 16;
constexpr int kRedrawMs = 16;

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // A blank text has to leave here, since substr would throw with npos as its start.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A part of a line with its headers turned into coloured markup.
std::string Converted(const std::string& part, const std::string& headerOpen) {
    // With the colour ff0000ff, "[Art]" becomes "<font color='ff0000ff'>Art</font>". The blanks go
    // first, so those just inside the brackets are kept.
    std::string out;
    for (char c : Trimmed(part)) {
        if (c == '[')
            out += headerOpen;
        else if (c == ']')
            out += "</font>";
        else
            out += c;
    }
    return out;
}

TString ToTString(const std::string& text) { return TString(text.data(), static_cast<unsigned>(text.size())); }

// The value is clamped before the cast because a float outside the range of uint8_t has no defined
// result. 0.5 gives 127 and 1.5 gives 255.
uint8_t Channel(float value) { return static_cast<uint8_t>(std::min(std::max(value, 0.0f), 1.0f) * 255); }

}  // namespace

TCredits::~TCredits() {
    TTextLayout::Destroy(mLeft);
    TTextLayout::Destroy(mRight);
    TTextLayout::Destroy(mFull);
}

TCredits::TColumns TCredits::ReadColumns(const TString& file, const TString& headerColour) {
    // Each text opens with an empty line. If the file cannot be opened, that line is all there is,
    // and the layouts are still built from it.
    std::string left = "\n", right = "\n", full = "\n";
    const std::string headerOpen = std::string("<font color='") + headerColour.CStr() + "'>";
    TFile* input = FileOpen(file.CStr(), 1);
    if (!input) {
        LogPrintf("ERROR: the credits file '%s' could not be opened", file.CStr());
    } else {
        char buffer[kLineBufferSize];
        while (FileGets(input, buffer, sizeof buffer)) {
            std::string line = buffer;
            // Only a line end goes: the last line of a file may have none.
            if (!line.empty() && line.back() == '\n') line.pop_back();
            // This has to follow the check for "\n": in a line ending with "\r\n" the "\r" is last
            // only after the "\n" has gone.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t bar = line.find('|');
            // Each row adds one line to all three texts, empty where it has nothing to show, which
            // keeps them level. "Art|Ann" puts "Art" left, "Ann" right and an empty line in the
            // full text. Only the first bar splits, so "a|b|c" puts "b|c" on the right.
            if (bar != std::string::npos) {
                left += Converted(line.substr(0, bar), headerOpen) + "\n";
                right += Converted(line.substr(bar + 1), headerOpen) + "\n";
                full += "\n";
            } else {
                left += "\n";
                right += "\n";
                full += Converted(line, headerOpen) + "\n";
            }
        }
        FileClose(input);
    }
    return {ToTString(left), ToTString(right), ToTString(full)};
}

void TCredits::Init(TWindowStyle& style) {
    TWindow::Init(style);
    mFont = style.GetString("font", "");
    mFontSize = style.GetNumber("fontsize", kDefaultFontSize);
    // The size is a divisor here in Init and again in Draw, so zero must not get through.
    if (mFontSize <= 0) {
        LogPrintf("Credits: font size %d cannot be drawn; %d is used", mFontSize, kDefaultFontSize);
        mFontSize = kDefaultFontSize;
    }
    mColumnGap = style.GetNumber("columngap", 0);
    mCycleTime = style.GetNumber("time", 0);
    mIntroPause = style.GetNumber("intropause", 0);
    mColumnWidth = style.GetNumber("columnwidth", 0);
    mFontColour = style.GetColor("fontcolor", TVec4(1, 1, 1, 1));
    const TVec4 header = style.GetColor("headercolor", TVec4(1, 1, 1, 1));
    mHeaderColour =
        TString::Format("%02x%02x%02x%02x", Channel(header.x), Channel(header.y), Channel(header.z), Channel(header.w));
    mFile = style.GetString("file", "");

    TColumns columns = ReadColumns(mFile, mHeaderColour);
    // A screenful of empty lines, so that the last line has left before the text starts over.
    TString screenful;
    // A height of 480 with font size 16 adds 30 empty lines.
    for (int i = 0; i < GetHeight() / mFontSize; ++i) screenful += "\n";
    columns.left += screenful;
    columns.right += screenful;
    columns.full += screenful;
    auto layout = [this](const TString& text, int width) {
        return TTextLayout::Create(text + text, width, GetHeight(), TTextLayout::kCentre, mFont, mFontSize,
                                   mFontColour);
    };
    mLeft = layout(columns.left, mColumnWidth);
    mRight = layout(columns.right, mColumnWidth);
    // The full-width text spans both columns and the gap: two columns of 200 with a gap of 20 make
    // 420.
    mFull = layout(columns.full, 2 * mColumnWidth + mColumnGap);
    // The bounds cover both copies of the text, so half of them is the distance of one cycle. The
    // left layout is measured for all three, which relies on their equal line counts.
    mTextHeight = mLeft ? mLeft->GetBounds().bottom / 2 : 0;
    mStartTime = 0;
    StartTimer(kRedrawMs, true, true, false);
}

bool TCredits::OnTimer() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
    return true;
}

int TCredits::ScrollAt(uint32_t elapsedMs) const {
    // A negative pause counts as none; cast directly, it would become a huge unsigned number.
    const uint32_t pause = mIntroPause > 0 ? static_cast<uint32_t>(mIntroPause) : 0;
    // Without a cycle time the text stands still.
    if (mCycleTime <= 0 || elapsedMs <= pause) return 0;
    // The pause is taken off before the remainder, so it delays the first cycle and no later one.
    // With a pause of 1000, a cycle of 20000 and a height of 800, 6000 ms give t = 5000 and 5000 *
    // 800 / 20000 = 200 pixels. The product is formed in 64 bits because it can outgrow 32.
    const uint64_t t = (elapsedMs - pause) % static_cast<uint32_t>(mCycleTime);
    return static_cast<int>(static_cast<float>(t * static_cast<uint64_t>(std::max(mTextHeight, 0))) /
                            static_cast<float>(mCycleTime));
}

void TCredits::Draw() {
    TBegin2dScope scope;
    if (!scope.Begun()) return;
    const uint32_t now = GetAppTime();
    // Zero means that no frame has been drawn. The clock starts here and not in Init, so time
    // spent before the first frame does not use up the pause.
    if (mStartTime == 0) mStartTime = now;
    // Layouts scroll in lines, not pixels: 200 pixels at font size 16 are 12.5 lines, and the
    // fraction keeps the movement smooth.
    const float firstLine = static_cast<float>(ScrollAt(now - mStartTime)) / static_cast<float>(mFontSize);
    const int w = GetWidth(), h = GetHeight(), g = mColumnGap, s = mFontSize;
    // The boxes reach beyond the window at top and bottom, so a line that is partly across an edge
    // still lies inside its box.
    const struct {
        TTextLayout* layout;
        TRect box;
    } parts[] = {
        {mLeft, TRect(g, -s, w / 2 - g / 2, h + 2 * s)},
        {mRight, TRect(w / 2 + g / 2, -s, w - g, h + 2 * s)},
        {mFull, TRect(g, -s, w - g, h + 2 * s)},
    };
    for (const auto& part : parts) {
        if (!part.layout) continue;
        part.layout->mFirstShownLine = firstLine;
        part.layout->Draw(part.box, 1.0f, 0, 1.0f, nullptr);
    }
}

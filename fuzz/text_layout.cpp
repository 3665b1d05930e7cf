// Any bytes as marked-up text: laying it out, hit-testing and drawing it must stay inside the
// text and the picture. The first two bytes choose the box width and the flags.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "text/MiniVecMemoryTarget.h"
#include "text/TFontCache.h"
#include "text/TQmMiniVecDraw.h"
#include "text/TTextLayout.h"
#include "text/TextEnvironment.h"

namespace {

class TFuzzEnvironment : public TTextEnvironment {
public:
    TFuzzEnvironment() : mLines(64, 64), mDraw(&mLines) {}
    TFontCache* GetFontCache() override { return &mFonts; }
    TQmMiniVecDraw* GetMiniVecDraw() override { return &mDraw; }
    TVec2 GetViewportOrigin() override { return TVec2(); }
    float GetWindowScale() override { return 1; }

private:
    TFontCache mFonts;
    TMiniVecMemoryLines mLines;
    TQmMiniVecDraw mDraw;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzEnvironment environment;
    SetTextEnvironment(&environment);
    if (size < 2) return 0;
    const int width = data[0];
    const int flags = data[1] & 15;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    TTextLayout* layout =
        TTextLayout::Create(TString(text.c_str()), width, 64, flags, TString(""), 12, TVec4(1, 1, 1, 1));
    const TVec2 point(static_cast<float>(width / 2), 5);
    layout->UpdateHover(&point, 1);
    layout->GetBounds();
    layout->GetMaxScrollLine(1, 2);
    layout->SetRotation(static_cast<float>(data[1]), 10, 10);
    auto target = std::make_shared<TMiniVecMemoryTarget>(64, 64);
    layout->Draw(TRect(0, 0, 64, 64), 1, 1, 1, (data[1] & 16) ? target : nullptr);
    TTextLayout::Destroy(layout);
    return 0;
}

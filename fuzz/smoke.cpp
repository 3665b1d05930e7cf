// Keeps the fuzz build honest while the real targets grow: the engine string must survive
// any bytes as text.
#include "core/TString.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TString s(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    TString copy(s);
    copy.ToLower();
    copy.Replace(TString("a"), TString("bb"), TString::kReplaceAll);
    (void)s.Find(copy, TString::kIgnoreCase);
    return 0;
}

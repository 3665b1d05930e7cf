// Cipher texts come from files on disk and from server replies: whatever the bytes, decoding
// and deciphering must end in a result or a refusal, never in a bad read or write.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Base64.h"
#include "core/TCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TCipher cipher(TString("fuzzkeyxABCD"));
    const int n = static_cast<int>(size);
    for (bool base64 : {false, true}) {
        int need = cipher.Decrypt(data, n, nullptr, 0, base64);
        if (need >= 0) {
            std::vector<uint8_t> out(static_cast<size_t>(need) + 1);
            cipher.Decrypt(data, n, out.data(), need, base64);
        }
    }
    TString text(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    (void)cipher.DecryptString(text);
    std::vector<uint8_t> decoded(Base64DecodedCapacity(static_cast<unsigned>(size)));
    Base64Decode(decoded.data(), reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    return 0;
}

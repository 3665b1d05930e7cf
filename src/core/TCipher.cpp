/*
 * Turns data into padded, enciphered blocks, optionally as Base64 text, and back. The constructor
 * derives the key once, and both directions then use the same cipher object. Encrypt knows its
 * output size from the input length alone, whereas Decrypt must decipher everything even for a
 * size request, because the last plain byte tells how much is padding. DecryptString therefore
 * does the whole work twice.
 */
#include "core/TCipher.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Base64.h"
#include "core/Blowfish.h"
#include "core/Log.h"

namespace {

constexpr int kBlock = 8;
constexpr size_t kKeyTextLength = 12;
constexpr int kKeyBytes = 9;

std::unique_ptr<TBlowfish> MakeCipher(const TString& keyText) {
    std::string text = keyText.CStr();
    if (text.size() != kKeyTextLength) {
        // Appending a full twelve before the cut covers both cases: a 5-character text ends up
        // with seven 'A's, and a longer one just loses its tail.
        text += std::string(kKeyTextLength, 'A');
        text.resize(kKeyTextLength);
    }
    // Characters 10 to 12 of the key text have no effect on the key, so texts that differ only
    // there give the same cipher.
    text.replace(9, 3, "AAA");
    uint8_t key[kKeyBytes] = {};
    Base64Decode(key, text.data(), static_cast<unsigned>(text.size()));
    return std::make_unique<TBlowfish>(key, kKeyBytes);
}

bool ValidArguments(const char* who, const void* in, int inLength) {
    if (inLength < 0 || (!in && inLength > 0)) {
        LogPrintf("TCipher::%s: bad input (%d bytes)", who, inLength);
        return false;
    }
    return true;
}

}  // namespace

TCipher::TCipher(const TString& keyText) : mCipher(MakeCipher(keyText)) {}

TCipher::~TCipher() = default;

int TCipher::Encrypt(const void* in, int inLength, void* out, int outCapacity, bool base64) {
    if (!ValidArguments("Encrypt", in, inLength)) return -1;
    // Always 1 to 8 bytes of padding, each holding the padding's length.
    int64_t padded = (int64_t(inLength) / kBlock + 1) * kBlock;
    // For 5 bytes, padded is 8 and the Base64 size is 10 / 3 * 4 + 1 = 13, counting the zero byte.
    // The 64-bit type keeps lengths near INT_MAX from overflowing before the check below.
    int64_t needed = base64 ? (padded + 2) / 3 * 4 + 1 : padded;
    if (needed > INT_MAX) {
        LogPrintf("TCipher::Encrypt: input too large (%d bytes)", inLength);
        return -1;
    }
    // needed is at least 8, so a size answer cannot be mistaken for 0 or -1.
    if (!out || outCapacity < needed) return static_cast<int>(needed);

    std::vector<uint8_t> data(static_cast<size_t>(padded));
    if (inLength > 0) std::memcpy(data.data(), in, static_cast<size_t>(inLength));
    uint8_t pad = static_cast<uint8_t>(padded - inLength);
    // 5 bytes get three bytes of value 3; 8 bytes get a whole extra block of value 8, so Decrypt
    // finds a padding in every case.
    std::memset(data.data() + inLength, pad, pad);
    for (size_t i = 0; i < data.size(); i += kBlock) mCipher->EncipherBlock(data.data() + i);

    if (base64) {
        char* text = static_cast<char*>(out);
        unsigned n = Base64Encode(text, data.data(), static_cast<unsigned>(data.size()));
        text[n] = 0;
        mResultLength = static_cast<int>(n) + 1;
    } else {
        std::memcpy(out, data.data(), data.size());
        mResultLength = static_cast<int>(data.size());
    }
    return 0;
}

int TCipher::Decrypt(const void* in, int inLength, void* out, int outCapacity, bool base64) {
    if (!ValidArguments("Decrypt", in, inLength)) return -1;
    std::vector<uint8_t> data;
    if (base64) {
        data.resize(Base64DecodedCapacity(static_cast<unsigned>(inLength)));
        // The first resize makes room for the largest possible result, and this one cuts the
        // buffer to the bytes really decoded.
        data.resize(Base64Decode(data.data(), static_cast<const char*>(in), static_cast<unsigned>(inLength)));
    } else if (inLength > 0) {
        const auto* bytes = static_cast<const uint8_t*>(in);
        data.assign(bytes, bytes + inLength);
    }
    // Encrypt only ever makes whole blocks ending in a valid padding; anything else is a
    // damaged or foreign text and must not pass for plain data.
    if (data.empty() || data.size() % kBlock != 0) {
        LogPrintf("TCipher::Decrypt: damaged cipher text (%zu bytes, not whole blocks)", data.size());
        return -1;
    }
    for (size_t i = 0; i < data.size(); i += kBlock) mCipher->DecipherBlock(data.data() + i);
    uint8_t pad = data.back();
    bool padOk = pad >= 1 && pad <= kBlock;
    // With a pad outside 1 to 8 the loop does not run, and padOk stays false.
    for (size_t i = data.size() - (padOk ? pad : 0); padOk && i < data.size(); ++i) padOk = data[i] == pad;
    if (!padOk) {
        LogPrintf("TCipher::Decrypt: damaged cipher text (bad padding)");
        return -1;
    }
    int plain = static_cast<int>(data.size()) - pad;
    if (!out || outCapacity < plain) return plain;
    if (plain > 0) std::memcpy(out, data.data(), static_cast<size_t>(plain));
    mResultLength = plain;
    return 0;
}

TString TCipher::DecryptString(const TString& cipherText) {
    int size = Decrypt(cipherText.CStr(), cipherText.Length(), nullptr, 0, true);
    // 0 means an enciphered empty text and -1 a damaged one; both give "".
    if (size <= 0) return TString("");
    std::vector<char> plain(static_cast<size_t>(size));
    if (Decrypt(cipherText.CStr(), cipherText.Length(), plain.data(), size, true) != 0) return TString("");
    return TString(plain.data(), static_cast<unsigned>(size));
}

#pragma once
// Enciphers the per-user files and the score records sent to the hiscore server: the block
// cipher in ECB mode over data padded to whole blocks, optionally wrapped in Base64.
//
// Size convention of Encrypt and Decrypt: callers first ask for the size, then call again.
// - out null or outCapacity too small: nothing is written, the size needed is returned;
// - otherwise the result is written, GetResultLength is set and 0 is returned;
// - -1 (and a log line) when the call cannot succeed: a negative length, or for Decrypt
//   cipher text that is damaged (not whole blocks, or a padding that does not check out).
// Encrypt with base64 writes text ending in a zero byte, which the size and the result
// length count. Decrypt's size is that of the plain data.

#include <memory>

#include "core/TString.h"

class TBlowfish;

class TCipher {
public:
    // The key text: 12 characters of the Base64 alphabet standing for 9 key bytes. A text of
    // another length is completed with 'A' or cut to 12; the last three become "AAA".
    explicit TCipher(const TString& keyText);
    ~TCipher();
    TCipher(const TCipher&) = delete;
    TCipher& operator=(const TCipher&) = delete;

    int Encrypt(const void* in, int inLength, void* out, int outCapacity, bool base64);
    int Decrypt(const void* in, int inLength, void* out, int outCapacity, bool base64);
    int GetResultLength() const { return mResultLength; }

    // Base64 cipher text to plain text, up to its first zero byte; "" when damaged.
    TString DecryptString(const TString& cipherText);

private:
    std::unique_ptr<TBlowfish> mCipher;
    int mResultLength = 0;
};

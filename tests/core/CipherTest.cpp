/*
 * Checks a Blowfish block cipher and a Base64 codec against fixed pairs, and then the TCipher
 * class that builds on them. TCipher prepares a key text, pads the data to whole 8-byte blocks and
 * can give the result as Base64 text. Its calls come in pairs: one without a buffer returns the
 * size needed, and one with a large enough buffer does the work and returns 0. The helpers follow
 * that order and check the reported length, and the last test feeds in damaged data and reads the
 * log.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/TempLog.h"
#include "core/Base64.h"
#include "core/Blowfish.h"
#include "core/TCipher.h"

namespace {

// Takes two digits at a time; an odd digit at the end is ignored, and text that is not hex makes
// stoul throw.
std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Gives upper-case digits, because the results are compared as text with vectors written that way.
std::string ToHex(const uint8_t* p, size_t n) {
    std::string s;
    // Two digits and the terminating zero.
    char buf[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        s += buf;
    }
    return s;
}

TEST(Blowfish, PublishedVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        // Keys of other lengths, the 9 bytes the engine keys with among them.
        {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
        {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> key = Hex(c.key);
        TBlowfish cipher(key.data(), static_cast<int>(key.size()));
        std::vector<uint8_t> block = Hex(c.plain);
        // Works in place, so the deciphering below starts from this result and has to lead back to
        // the plain block.
        cipher.EncipherBlock(block.data());
        EXPECT_EQ(ToHex(block.data(), 8), c.cipher) << "key " << c.key;
        cipher.DecipherBlock(block.data());
        EXPECT_EQ(ToHex(block.data(), 8), c.plain) << "key " << c.key;
    }
}

TEST(Base64, SizesAndVectors) {
    struct Case {
        const char* plain;
        const char* text;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {"\xff\xfe\xfd", "//79"},
        {"\x3e\x3f", "Pj8="},
    };
    for (const Case& c : cases) {
        unsigned n = static_cast<unsigned>(std::strlen(c.plain));
        // Rounded up to whole groups of three: 4 bytes make 2 groups and so 8 characters, and no
        // bytes make none. The '?' is not a Base64 character, so a place left unwritten would
        // show.
        std::string out((n + 2) / 3 * 4, '?');
        EXPECT_EQ(Base64Encode(out.data(), c.plain, n), out.size());
        EXPECT_EQ(out, c.text);

        unsigned len = static_cast<unsigned>(std::strlen(c.text));
        // The extra byte gives the empty text a real buffer too.
        std::vector<char> back(Base64DecodedCapacity(len) + 1, 0);
        EXPECT_EQ(Base64Decode(back.data(), c.text, len), n) << c.text;
        // Built from pointer and length, as the decoder is not relied on to end its output with a
        // zero.
        EXPECT_EQ(std::string(back.data(), n), c.plain);
    }
}

TEST(Base64, ShortLastGroupCountsAsPadded) {
    struct Case {
        const char* text;
        const char* plain;
        unsigned capacity;
    } cases[] = {{"YWI", "ab", 3}, {"YWJjZA", "abcd", 6}, {"YQ", "a", 3}, {"Y", "`", 3}};
    // The capacity counts a started group as a full 3 bytes, so 6 characters give 6. A lone Y
    // still yields a byte: its value 24 fills the upper six bits, the absent ones count as zero,
    // and 0x60 is the backquote.
    for (const Case& c : cases) {
        unsigned len = static_cast<unsigned>(std::strlen(c.text));
        EXPECT_EQ(Base64DecodedCapacity(len), c.capacity) << c.text;
        char out[8] = {};
        unsigned n = Base64Decode(out, c.text, len);
        EXPECT_EQ(std::string(out, n), c.plain) << c.text;
    }
}

TEST(Base64, ForeignCharactersDecodeWithoutHarm) {
    // Exactly the room for 8 characters, two groups of 3 bytes. Foreign characters still take up
    // their places, so the count is 6; what the bytes hold is left open.
    char out[6];
    EXPECT_EQ(Base64Decode(out, "Y*Jj!!!!", 8), 6u);
}

// Runs Encrypt the way callers do: ask for the size, then encrypt into a buffer of it.
std::vector<uint8_t> EncryptAll(TCipher& cipher, const void* in, int n, bool base64) {
    // With Base64 the size includes the text's zero byte, so the returned vector can be read as a
    // C string.
    int size = cipher.Encrypt(in, n, nullptr, 0, base64);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    EXPECT_EQ(cipher.Encrypt(in, n, out.data(), size, base64), 0);
    EXPECT_EQ(cipher.GetResultLength(), size);
    return out;
}

std::vector<uint8_t> DecryptAll(TCipher& cipher, const void* in, int n, bool base64) {
    int size = cipher.Decrypt(in, n, nullptr, 0, base64);
    // Refused input has no size to allocate. The single odd byte makes the caller's comparison
    // fail instead.
    if (size < 0) return {0xEE};
    std::vector<uint8_t> out(static_cast<size_t>(size) + 1);  // never a null buffer
    EXPECT_EQ(cipher.Decrypt(in, n, out.data(), size, base64), 0);
    EXPECT_EQ(cipher.GetResultLength(), size);
    // Cuts off the spare byte, so the result can be compared with the plain data directly.
    out.resize(static_cast<size_t>(size));
    return out;
}

TEST(Cipher, KnownCipherTextThroughKeyPreparation) {
    // "abcdefghIJKL" keys as "abcdefghIAAA", the 9 bytes 69 B7 1D 79 F8 21 20 00 00.
    TCipher cipher(TString("abcdefghIJKL"));
    // Five bytes are padded to one block of 8, which is 16 hex digits.
    std::vector<uint8_t> raw = EncryptAll(cipher, "Hello", 5, false);
    EXPECT_EQ(ToHex(raw.data(), raw.size()), "8BE0DF6C2F8B16E6");

    const char plain[] = "score=1234";  // with its terminator, as the string callers send it
    // Eleven bytes with the terminator, padded to 16 and written as 24 characters.
    std::vector<uint8_t> text = EncryptAll(cipher, plain, sizeof plain, true);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "xu52uyWPWOBYykWPPf5yTg==");
    EXPECT_STREQ(cipher.DecryptString(TString("xu52uyWPWOBYykWPPf5yTg==")).CStr(), "score=1234");
    // The same text with its '=' left off still reads.
    EXPECT_STREQ(cipher.DecryptString(TString("xu52uyWPWOBYykWPPf5yTg")).CStr(), "score=1234");
}

TEST(Cipher, KeyTextsOfOtherLengths) {
    struct Case {
        const char* given;
        // A key text that must act the same as the given one. Only the first nine characters
        // count, a shorter text is filled up with A, and the last three places are A whatever was
        // given there.
        const char* same;
    } cases[] = {
        {"abcde", "abcdeAAAAAAA"},
        {"abcdefghijklmnopqrst", "abcdefghiAAA"},
        {"", "AAAAAAAAAAAA"},
        {"abcdefghiXYZ", "abcdefghiAAA"},
    };
    // With its terminator this is 18 bytes, so three blocks are compared rather than one.
    const char plain[] = "0123456789abcdef!";
    for (const Case& c : cases) {
        TCipher a{TString(c.given)};
        TCipher b{TString(c.same)};
        EXPECT_EQ(EncryptAll(a, plain, sizeof plain, false), EncryptAll(b, plain, sizeof plain, false)) << c.given;
    }
}

TEST(Cipher, PaddingAndSizes) {
    TCipher cipher(TString("qwertyuiASDF"));
    uint8_t data[40];
    // Wraps around at 256, so the data mixes low and high byte values: the eighth is 259 and
    // becomes 3.
    for (int i = 0; i < 40; ++i) data[i] = static_cast<uint8_t>(i * 37);
    // Padding adds at least one byte, so the raw size is the next multiple of 8 above the length:
    // 7 gives 8, but 8 gives 16. The text takes 4 characters for each started 3 bytes plus its
    // zero: 16 gives 24 + 1 = 25, and 40 gives 56 + 1 = 57.
    struct Case {
        int length;
        int raw;
        int base64;  // text and its zero byte
    } cases[] = {{0, 8, 13}, {5, 8, 13}, {7, 8, 13}, {8, 16, 25}, {9, 16, 25}, {33, 40, 57}};
    for (const Case& c : cases) {
        EXPECT_EQ(cipher.Encrypt(data, c.length, nullptr, 0, false), c.raw);
        EXPECT_EQ(cipher.Encrypt(data, c.length, nullptr, 0, true), c.base64);
        uint8_t small[4];
        EXPECT_EQ(cipher.Encrypt(data, c.length, small, 4, true), c.base64) << "too small: size again";
        for (bool base64 : {false, true}) {
            std::vector<uint8_t> out = EncryptAll(cipher, data, c.length, base64);
            // The text's zero byte is not Base64 and must not be passed on as input.
            int inLength = static_cast<int>(out.size()) - (base64 ? 1 : 0);
            std::vector<uint8_t> back = DecryptAll(cipher, out.data(), inLength, base64);
            // Includes length 0, where a block of pure padding has to come back as no bytes.
            EXPECT_EQ(back, std::vector<uint8_t>(data, data + c.length)) << c.length << " base64 " << base64;
        }
    }
}

TEST(Cipher, DamagedCipherTextIsRefused) {
    TempLog log;
    TCipher cipher(TString("qwertyuiASDF"));
    // Fifteen bytes and one of padding, so two whole blocks to cut down below.
    std::vector<uint8_t> good = EncryptAll(cipher, "some plain text", 15, false);
    ASSERT_EQ(good.size(), 16u);

    // Blocks whose padding byte deciphers to 0 or above 8, or whose padding bytes differ.
    auto encipherPlainBlock = [&](std::vector<uint8_t> plainBlock) {
        // Enciphering 8 bytes gives two blocks; the first is plainBlock itself enciphered.
        std::vector<uint8_t> two = EncryptAll(cipher, plainBlock.data(), 8, false);
        // The second block holds only the padding that 8 bytes of data bring with them. Without
        // it, the last byte of plainBlock stands where Decrypt looks for the padding length.
        return std::vector<uint8_t>(two.begin(), two.begin() + 8);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"empty", {}},
        {"not whole blocks", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"pad 0", encipherPlainBlock({1, 2, 3, 4, 5, 6, 7, 0})},
        {"pad 9", encipherPlainBlock({1, 2, 3, 4, 5, 6, 7, 9})},
        {"pad 200", encipherPlainBlock({1, 2, 3, 4, 5, 6, 7, 200})},
        {"pad bytes differ", encipherPlainBlock({1, 2, 3, 4, 5, 6, 2, 3})},
    };
    for (const Case& c : cases) {
        uint8_t out[64];
        // The request for the size already reads the padding, so damage shows at the first call.
        // The second call has 64 bytes of room, so a small buffer cannot be the cause of its
        // refusal.
        EXPECT_EQ(cipher.Decrypt(c.data.data(), static_cast<int>(c.data.size()), nullptr, 0, false), -1) << c.what;
        EXPECT_EQ(cipher.Decrypt(c.data.data(), static_cast<int>(c.data.size()), out, sizeof out, false), -1) << c.what;
    }
    struct TextCase {
        const char* what;
        const char* text;
    } texts[] = {{"empty", ""}, {"not base64 of whole blocks", "YWJj"}, {"garbage", "!!!!!!!!!!!!"}};
    // Refusal reaches string callers as an empty string. YWJj decodes to 3 bytes and the twelve
    // exclamation marks to 9, neither of them a multiple of 8.
    for (const TextCase& t : texts) EXPECT_STREQ(cipher.DecryptString(TString(t.text)).CStr(), "") << t.what;
    EXPECT_TRUE(log.Has("TCipher::Decrypt: damaged cipher text (bad padding)\r\n"));
    EXPECT_TRUE(log.Has("TCipher::Decrypt: damaged cipher text (3 bytes, not whole blocks)\r\n"));

    // With no output buffer a good call would return a size here, so -1 shows that the input
    // itself was refused.
    EXPECT_EQ(cipher.Encrypt("x", -1, nullptr, 0, false), -1);
    EXPECT_EQ(cipher.Decrypt("x", -1, nullptr, 0, false), -1);
    // A null input that claims to hold 4 bytes is refused as well.
    EXPECT_EQ(cipher.Encrypt(nullptr, 4, nullptr, 0, true), -1);
    EXPECT_TRUE(log.Has("TCipher::Encrypt: bad input (-1 bytes)\r\n"));
}

}  // namespace

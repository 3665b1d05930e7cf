#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include "core/ComputerId.h"
#include "core/Guid.h"

namespace {

TEST(Guid, StringIsFourLittleEndianWords) {
    std::string a = NewGuidString().CStr();
    std::string b = NewGuidString().CStr();
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
    EXPECT_NE(a, b);
    // Version 4: the high nibble of the third word's upper half, its most significant digit
    // in the little-endian print of bytes 4..7.
    EXPECT_EQ(a[8], '4') << a;

    uint8_t g[16];
    NewGuid(g);
    EXPECT_EQ(g[7] >> 4, 4);
    EXPECT_EQ(g[8] >> 6, 2);
}

TEST(ComputerId, FromAdapterAddress) {
    struct Case {
        uint8_t address[8];
        const char* id;
    } cases[] = {
        // Worked over the bytes 00 11 22 33 44 55 33 44.
        {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0}, "QBSDQDWHQFFJWKDK"},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0}, "CBACGDAECFBGAHDI"},
        {{0xE0, 0, 0, 0, 0, 0, 0, 0}, "@I@C@D@E@F@G@H@P"},
        {{0, 0, 0, 0, 0, 0, 0xAA, 0xBB}, "@B@C@D@E@F@G@H@I"},  // the last two bytes do not count
    };
    for (const Case& c : cases) EXPECT_STREQ(ComputerIdFromAddress(c.address).CStr(), c.id);
}

TEST(ComputerId, ThisMachineHasAStableId) {
    std::string id = GetComputerId().CStr();
    ASSERT_EQ(id.size(), 16u);
    for (size_t i = 0; i < 16; i += 2) {
        EXPECT_GE(id[i], '@');
        EXPECT_LE(id[i], '_');
        EXPECT_GE(id[i + 1], 'B');
        EXPECT_LE(id[i + 1], 'P');
    }
    EXPECT_EQ(id, GetComputerId().CStr());
}

}  // namespace

/*
 * Checks the settings store, which holds text values under case-sensitive keys, and how a
 * developer code made from a computer id and a key switches cheat mode. The store is reached
 * through free functions and outlives a test, so the fixture clears it before and after each one.
 */
#include "app/Settings.h"

#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(SettingsTest, UnknownKeyReadsEmptyAndKeysAreCaseSensitive) {
    EXPECT_STREQ(GetConfig("nothing").CStr(), "");
    SetConfig("Volume", "7");
    EXPECT_STREQ(GetConfig("Volume").CStr(), "7");
    EXPECT_STREQ(GetConfig("volume").CStr(), "");
    SetConfig("Volume", "8");
    EXPECT_STREQ(GetConfig("Volume").CStr(), "8");
}

TEST_F(SettingsTest, CheatModeFollowsTheDeveloperCode) {
    const TString key("abcdefghIJKL");
    const TString id("QBSDQDWHQFFJWKDK");
    TString good = MakeDeveloperCode(id, key);
    ASSERT_EQ(good.Length(), 12);

    // Without a code the key leaves cheat mode unset.
    SetConfig("computerid", id);
    SetConfig("encryptionkey", key);
    EXPECT_STREQ(GetConfig("cheatmode").CStr(), "");

    struct Case {
        TString code;
        TString key;
        const char* mode;
    } cases[] = {
        {good, key, "1"},
        {"AAAAAAAAAAAA", key, "0"},
        {good, "zyxwvutsRQPO", "0"},  // the code belongs to another key
        {good.Substr(0, 11), key, "0"},
    };
    // Settings carry over from row to row, so computerid stays as set above. The mode is read only
    // once both the code and the key of the row are in place.
    for (const auto& c : cases) {
        SetConfig("cheatcode", c.code);
        SetConfig("encryptionkey", c.key);
        EXPECT_STREQ(GetConfig("cheatmode").CStr(), c.mode) << c.code.CStr();
    }
    // Another computer's code does not unlock this one.
    EXPECT_FALSE(IsDeveloperCodeValid(good, "PPPPPPPPPPPPPPPP", key));
}

}  // namespace

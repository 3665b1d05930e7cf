// Tables against a reference map: random inserts, overwrites and removals with integer,
// fractional, negative and string keys, checked by lookup and by a full traversal.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <variant>

#include "CoreHarness.h"

namespace {

using TKey = std::variant<double, std::string>;

void PushKey(lua_State* L, const TKey& key) {
    if (std::holds_alternative<double>(key)) {
        lua_pushnumber(L, std::get<double>(key));
    } else {
        const std::string& s = std::get<std::string>(key);
        lua_pushlstring(L, s.data(), s.size());
    }
}

// The ranges are small against 3000 steps a round, so keys come back and many changes hit an entry
// that exists.
TKey RandomKey(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0: return static_cast<double>(1 + rng() % 64);  // array part
        case 1: return static_cast<double>(static_cast<int>(rng() % 2000) - 1000);
        case 2: return (rng() % 100) + 0.5;
        default: return "k" + std::to_string(rng() % 300);
    }
}

TEST(TableTest, BehavesLikeAMapUnderRandomChanges) {
    TCoreHarness h;
    lua_State* L = h.State();
    // The fixed seed repeats the same changes on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; round++) {
        lua_newtable(L);
        std::map<TKey, double> reference;
        for (int step = 0; step < 3000; step++) {
            TKey key = RandomKey(rng);
            PushKey(L, key);
            // About one step in three stores nil, which removes the key; for an absent key both
            // sides stay as they were.
            if (rng() % 3 == 0) {
                lua_pushnil(L);
                reference.erase(key);
            } else {
                double v = step;
                lua_pushnumber(L, v);
                reference[key] = v;
            }
            lua_rawset(L, 1);
            // A zero threshold forces a collection in the middle of the changes, at steps 0, 500
            // and so on up to 2500.
            if (step % 500 == 0) lua_setgcthreshold(L, 0);
        }
        // This finds lost or wrong entries; the traversal count below finds those that should be
        // gone.
        for (const auto& [key, value] : reference) {
            PushKey(L, key);
            lua_rawget(L, 1);
            ASSERT_EQ(lua_tonumber(L, -1), value);
            lua_pop(L, 1);
        }
        size_t seen = 0;
        lua_pushnil(L);
        while (lua_next(L, 1)) {
            seen++;
            // Only the value is popped, because lua_next needs the key to go on.
            lua_pop(L, 1);
        }
        EXPECT_EQ(seen, reference.size());
        lua_settop(L, 0);
    }
}

TEST(TableTest, TraversalSurvivesClearingFieldsOnTheWay) {
    TCoreHarness h;
    // Assigning nil to an existing field is allowed during a traversal; 200 integer and 200 string
    // keys make 400 visits.
    ASSERT_EQ(h.Run("local t = {} for i = 1, 200 do t[i] = i t['s' .. i] = i end\n"
                    "local n = 0 for k, v in next, t do t[k] = nil n = n + 1 end\n"
                    "print(n, next(t))"),
              0)
        << h.Error();
    EXPECT_EQ(h.Output(), "400\tnil\n");
}

TEST(TableTest, NumberKeysAreNormalised) {
    TCoreHarness h;
    // 2^31 is one past the largest 32-bit integer: if it wrapped to -2^31, 'over' would replace
    // 'min'.
    ASSERT_EQ(h.Run("local t = {} t[1] = 'a' t[1.0] = 'b' t[2^53] = 'c' t[-0] = 'z'\n"
                    "t[1e300] = 'huge' t[-2^31] = 'min' t[2^31] = 'over'\n"
                    "print(t[1], t[2^53], t[0], t['1'], t[1e300], t[-2^31], t[2^31], t[-2^31 - 1])"),
              0)
        << h.Error();
    EXPECT_EQ(h.Output(), "b\tc\tz\tnil\thuge\tmin\tover\tnil\n");
}

}  // namespace

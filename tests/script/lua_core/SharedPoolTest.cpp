// States opened by lua_openshared take their small blocks from one pool per thread. Each is
// checked against a twin with a pool of its own that does the same work: its collector's
// count must be the twin's, whatever the other states of the pool do or when they close.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CoreHarness.h"

#if defined(__SANITIZE_ADDRESS__)
#define SHARED_POOL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHARED_POOL_TEST_ASAN 1
#endif
#endif
#ifdef SHARED_POOL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Runs source on L and answers the number it returns (-1 when it fails).
double RunNumber(lua_State* L, const std::string& source) {
    if (TCoreHarness::Load(L, source, "=work") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        lua_settop(L, 0);
        return -1;
    }
    double result = lua_tonumber(L, -1);
    lua_settop(L, 0);
    return result;
}

// Blocks of many sizes made and dropped, and every fourth of them kept in the global "keep"
// (its count in "kept"). Only the core is open: no library functions.
std::string Work(int seed) {
    return "keep = {} kept = 0 local sum, extra = 0, 0 for i = 1, " + std::to_string(40 + seed % 50) +
           " do local t = {i, i .. 's" + std::to_string(seed) +
           "', function() return i end, {x = i, y = {i}}}"
           " extra = extra + 1 if extra == 7 then extra = 0 end"
           " for j = 1, extra do t[j + 4] = j .. '' end"
           " if extra == 3 then kept = kept + 1 keep[kept] = t end end"
           " for k = 1, kept do local t = keep[k] sum = sum + t[3]() + t[4].y[1] end return sum";
}

// What the kept tables add up to: read back after the other states have come and gone, so a
// block of this state reused by another would show.
const char* kCheck =
    "local sum = 0 for k = 1, kept do local t = keep[k]"
    " assert(t[2] == t[1] .. string_tag) sum = sum + t[3]() + t[4].y[1] end return sum";

// A state of the pool beside its twin with a pool of its own.
struct TPair {
    explicit TPair(int n) : shared(lua_openshared()), own(lua_open()), seed(n) {
        const std::string tag = "s" + std::to_string(seed);
        for (lua_State* L : {shared, own}) {
            SetGlobal(L, "assert", [L] { lua_pushcfunction(L, Assert); });
            SetGlobal(L, "string_tag", [L, &tag] { lua_pushstring(L, tag.c_str()); });
        }
        expected = RunNumber(own, Work(seed));
        EXPECT_EQ(RunNumber(shared, Work(seed)), expected) << seed;
        EXPECT_GT(expected, 0) << seed;
    }
    ~TPair() {
        lua_close(shared);
        lua_close(own);
    }
    // The kept values are intact and the two collectors count the same.
    void Check() const {
        EXPECT_EQ(RunNumber(shared, kCheck), expected) << seed;
        EXPECT_EQ(RunNumber(own, kCheck), expected) << seed;
        EXPECT_EQ(lua_getgccount(shared), lua_getgccount(own)) << seed;
        EXPECT_EQ(lua_getgcthreshold(shared), lua_getgcthreshold(own)) << seed;
        lua_setgcthreshold(shared, 0);
        lua_setgcthreshold(own, 0);
        EXPECT_EQ(lua_getgccount(shared), lua_getgccount(own)) << seed;
    }
    template <typename Push>
    static void SetGlobal(lua_State* L, const char* name, Push push) {
        lua_pushstring(L, name);
        push();
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    static int Assert(lua_State* L) {
        if (!lua_toboolean(L, 1)) {
            lua_pushstring(L, "kept value changed");
            lua_error(L);
        }
        return 0;
    }
    lua_State* shared;
    lua_State* own;
    int seed;
    double expected = 0;
};

// Steps as letters: an upper-case letter opens that state, a lower-case one checks and closes it.
TEST(SharedPoolTest, StatesOpenedAndClosedInAnyOrderKeepTheirBlocksAndCounts) {
    const char* orders[] = {
        "ABCabc", "ABCcba", "ABCbac", "AaBbCc", "ABaCbDcd", "ABCDEbdCaec",
    };
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        std::unique_ptr<TPair> states[26];
        for (const char* step = order; *step; ++step) {
            if (*step >= 'A' && *step <= 'Z') {
                states[*step - 'A'] = std::make_unique<TPair>(*step - 'A' + 1);
            } else {
                const int i = *step - 'a';
                ASSERT_TRUE(states[i]);
                for (const auto& state : states)
                    if (state) state->Check();
                states[i].reset();
            }
        }
    }
}

// Hundreds of states of one pool, opened and closed in a seeded jumble with up to a few dozen
// alive at once; the sanitizers and the pool's own checks see any block given to two states.
TEST(SharedPoolTest, ManyStatesComeAndGoInAJumble) {
    std::vector<std::unique_ptr<TPair>> alive;
    uint32_t random = 12345;
    auto next = [&random] { return (random = random * 1664525u + 1013904223u) >> 8; };
    for (int seed = 1; seed <= 300; ++seed) {
        alive.push_back(std::make_unique<TPair>(seed));
        if (alive.size() > 40 || next() % 3 == 0) {
            const size_t victim = next() % alive.size();
            alive[victim]->Check();
            alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(victim));
        }
    }
    for (const auto& pair : alive) pair->Check();
}

// Each thread has a pool of its own: states on two threads at once never meet (the thread
// sanitizer's build watches).
TEST(SharedPoolTest, StatesOfTwoThreadsWorkAtOnce) {
    auto body = [](int first) {
        std::vector<std::unique_ptr<TPair>> pairs;
        for (int seed = first; seed < first + 20; ++seed) pairs.push_back(std::make_unique<TPair>(seed));
        for (size_t i = 0; i < pairs.size(); i += 2) pairs[i].reset();
        for (const auto& pair : pairs)
            if (pair) pair->Check();
    };
    std::thread other(body, 100);
    body(200);
    other.join();
}

#ifdef SHARED_POOL_TEST_ASAN
// A closed state's blocks are poisoned even while the pool lives on for the others, so a
// pointer kept past lua_close is still caught.
TEST(SharedPoolTest, TheBlocksOfAClosedStateArePoisoned) {
    lua_State* staying = lua_openshared();
    lua_State* closing = lua_openshared();
    auto* block = static_cast<char*>(lua_newuserdata(closing, 40));
    lua_pushstring(closing, "a string of the closing state");
    const char* text = lua_tostring(closing, -1);
    EXPECT_FALSE(__asan_address_is_poisoned(block));
    EXPECT_FALSE(__asan_address_is_poisoned(text));
    lua_close(closing);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(text));
    EXPECT_EQ(RunNumber(staying, "local t = {} for i = 1, 100 do t[i] = i .. '' end return 7"), 7);
    lua_close(staying);
}
#endif

}  // namespace

// Description lookups: the table, then the default style and its parent chain, with the
// script language's conversions, and message references between scripts and the engine.
#include <gtest/gtest.h>

#include "StyleSupport.h"
#include "UiTestSupport.h"
#include "script/LuaObjectWrapper.h"
#include "script/host/ScriptTestSupport.h"
#include "ui/MessageGlue.h"

namespace uitest {
namespace {

class WindowStyleTest : public ::testing::Test {
protected:
    TempLog log;
    TStyleScript styles;
};

TEST_F(WindowStyleTest, KeysComeFromTheTableThenTheDefaultStyleChain) {
    styles.Run(
        "grand = { size = 3, parent = { lost = 1 } }; base = { colour = 2, parent = grand };"
        "gCurrentDefaultStyle = { x = 9, shade = 4, parent = base }");
    auto style = styles.Style("{ x = 1, parent = { own = 5 } }");
    struct Case {
        const char* key;
        int value;
    };
    const Case cases[] = {
        {"x", 1},                    // the table wins over the style
        {"shade", 4},                // the current default style
        {"colour", 2}, {"size", 3},  // along the style's parent chain
        {"lost", 1},                 // however deep
        {"own", -1},                 // the table's own parent is not followed
        {"none", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(style->GetNumber(c.key, -1), c.value) << c.key;
    // A default style that is no table adds nothing.
    styles.Run("gCurrentDefaultStyle = 'plain'");
    EXPECT_EQ(style->GetNumber("shade", -1), -1);
    EXPECT_EQ(lua_gettop(styles.GetState()), 0);
}

TEST_F(WindowStyleTest, AStyleChainThatLoopsEndsTheLookup) {
    styles.Run("a = {}; b = { parent = a }; a.parent = b; gCurrentDefaultStyle = a");
    auto style = styles.Style("{ x = 1 }");
    EXPECT_EQ(style->GetNumber("missing", 7), 7);
    EXPECT_EQ(style->GetNumber("also missing", 8), 8);
    EXPECT_EQ(CountInLog(log, "style chain is longer than"), 1);
    EXPECT_EQ(lua_gettop(styles.GetState()), 0);
}

TEST_F(WindowStyleTest, ValuesConvertTheWayTheScriptLanguageDoes) {
    auto style = styles.Style(
        "{ n = -2.7, s = '12', word = 'abc', t = {}, flag = true, zero = 0, one = 1,"
        "  colour = { 0.5, 0.25 }, f = function() end }");
    EXPECT_EQ(style->GetNumber("n", 0), -2);  // truncated toward zero
    EXPECT_DOUBLE_EQ(style->GetNumber("n", 0.0), -2.7);
    EXPECT_EQ(style->GetNumber("s", 0), 12);
    EXPECT_EQ(style->GetNumber("word", 5), 0);  // present but no number: 0, not the default
    EXPECT_EQ(style->GetNumber("t", 5), 0);
    EXPECT_STREQ(style->GetString("n", "").CStr(), "-2.7");
    EXPECT_STREQ(style->GetString("absent", "fallback").CStr(), "fallback");
    EXPECT_TRUE(style->GetBool("flag", false));
    EXPECT_FALSE(style->GetBool("zero", true));
    EXPECT_TRUE(style->GetBool("one", false));
    EXPECT_TRUE(style->GetBool("absent", true));
    EXPECT_FALSE(style->GetBool("word", true));
    EXPECT_TRUE(log.Has("PopBool used on lua string abc"));
    const TVec4 colour = style->GetColor("colour", TVec4(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(colour.x, 0.5f);
    EXPECT_FLOAT_EQ(colour.y, 0.25f);
    EXPECT_FLOAT_EQ(colour.z, 0.0f);  // missing entries read 0, not the default's
    EXPECT_FLOAT_EQ(colour.w, 0.0f);
    std::unique_ptr<TLuaTable> table(style->GetTable("t"));
    EXPECT_NE(table, nullptr);
    EXPECT_EQ(style->GetTable("absent"), nullptr);
    std::unique_ptr<TLuaFunction> function(style->GetFunction("f"));
    EXPECT_NE(function, nullptr);
    EXPECT_EQ(style->GetFunction("absent"), nullptr);
    EXPECT_EQ(lua_gettop(styles.GetState()), 0);
}

// A message that says when it goes.
class TWatchedMessage : public TMessage {
public:
    TWatchedMessage(int type, const char* name, bool* gone) : TMessage(type, name, nullptr), mGone(gone) {}
    ~TWatchedMessage() override { *mGone = true; }

private:
    bool* mGone;
};

TEST_F(WindowStyleTest, MessageReferencesAreKnownByTheirMetatable) {
    lua_State* L = styles.GetState();
    RegisterMessageMetatable(L);
    lua_pushnil(L);
    lua_pushnumber(L, 5);
    lua_pushlightuserdata(L, &styles);
    lua_newuserdata(L, 8);
    EXPECT_EQ(OptWindowRefArg(L, 1), nullptr);
    EXPECT_EQ(OptWindowRefArg(L, 2), nullptr);
    EXPECT_EQ(OptWindowRefArg(L, 3), &styles);
    EXPECT_EQ(OptWindowRefArg(L, 10), nullptr);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(ToMessageRef(L, i), nullptr) << i;
    lua_settop(L, 0);

    // A wrapper copies the message and keeps the script's value alive until it goes.
    bool gone = false;
    PushWindowRef(L, new TWatchedMessage(kQuitNow, "ok", &gone));
    auto wrapper = std::make_unique<TLuaMessageWrapper>(L);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(wrapper->GetType(), kQuitNow);
    EXPECT_STREQ(wrapper->GetName().CStr(), "ok");
    styles.Run("collectgarbage()");
    EXPECT_FALSE(gone);
    wrapper.reset();
    styles.Run("collectgarbage()");
    EXPECT_TRUE(gone);

    // Made from something else, a wrapper is an empty message.
    lua_pushnumber(L, 3);
    TLuaMessageWrapper empty(L);
    EXPECT_EQ(empty.GetType(), 0);
    EXPECT_EQ(empty.GetReferencedMessage(), nullptr);
}

// A copy of a script's message that says when it goes.
class TWatchedWrapper : public TLuaMessageWrapper {
public:
    TWatchedWrapper(lua_State* state, int* deleted) : TLuaMessageWrapper(state), mDeleted(deleted) {}
    ~TWatchedWrapper() override { ++*mDeleted; }

private:
    int* mDeleted;
};

TEST_F(WindowStyleTest, AReferenceToAScriptMessagesCopyIsAMessageAndGoesOnce) {
    lua_State* L = styles.GetState();
    RegisterMessageMetatable(L);
    bool inner = false;
    int wrappers = 0;
    PushWindowRef(L, new TWatchedMessage(kButtonPress, "inner", &inner));
    auto* wrapper = new TWatchedWrapper(L, &wrappers);
    // Its reference is a message like any other, though its collector is the finalizer: the
    // copy lets go of the script's message as it goes.
    PushWindowRef(L, wrapper);
    EXPECT_EQ(ToMessageRef(L, -1), wrapper);
    lua_pushstring(L, "outer");
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
    styles.Run("outerType = outer.type; outerName = outer.name");
    EXPECT_EQ(GlobalNumber(L, "outerType"), kButtonPress);
    EXPECT_EQ(GlobalString(L, "outerName"), "inner");
    styles.Run("collectgarbage()");
    EXPECT_EQ(wrappers, 0);
    EXPECT_FALSE(inner);
    styles.Run("outer = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(wrappers, 1);
    EXPECT_TRUE(inner);
}

}  // namespace
}  // namespace uitest

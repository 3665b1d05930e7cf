/*
 * Feeds scripted key and text input to a window and checks what the program sees of it. Play hands
 * the input to the scripted backend, and PeekMessage or Drain then takes the resulting messages.
 * TranslateMessage turns key and text messages into character messages that come out of the same
 * queue, while DispatchMessage passes a message to the window procedure, where Alt+F4 becomes a
 * close. The table tests set the fixture up afresh for each row, because keys held down change the
 * meaning of later ones.
 */
#include "ScriptedWindow.h"

namespace os::test {
namespace {

struct TExpectedKey {
    uint32_t message;
    int virtualKey;
    bool extended;
    bool alt;
};

// Messages are expected in the order of the inputs, one for each input.
struct TKeySequence {
    const char* name;
    std::vector<TScriptedInput> inputs;
    std::vector<TExpectedKey> expected;
};

using KeyboardTest = ScriptedWindowTest;

TEST_F(KeyboardTest, KeyMessagesCarryTheExtendedAndAltBits) {
    // ScriptKey takes the key, whether it goes down, and whether it is an extended key. Letting go
    // of Alt is still a system key message, but its Alt bit is already clear. With Ctrl down as
    // well, messages turn back into plain ones although the Alt bit stays set.
    const TKeySequence sequences[] = {
        {"arrow",
         {ScriptKey(kKeyLeft, true, true), ScriptKey(kKeyLeft, false, true)},
         {{kMsgKeyDown, kKeyLeft, true, false}, {kMsgKeyUp, kKeyLeft, true, false}}},
        {"Alt+F4",
         {ScriptKey(kKeyMenu, true), ScriptKey(kKeyF4, true)},
         {{kMsgSysKeyDown, kKeyMenu, false, true}, {kMsgSysKeyDown, kKeyF4, false, true}}},
        {"right Alt+Enter",
         {ScriptKey(kKeyMenu, true, true), ScriptKey(kKeyReturn, true), ScriptKey(kKeyReturn, false)},
         {{kMsgSysKeyDown, kKeyMenu, true, true},
          {kMsgSysKeyDown, kKeyReturn, false, true},
          {kMsgSysKeyUp, kKeyReturn, false, true}}},
        {"Alt released",
         {ScriptKey(kKeyMenu, true), ScriptKey(kKeyMenu, false)},
         {{kMsgSysKeyDown, kKeyMenu, false, true}, {kMsgSysKeyUp, kKeyMenu, false, false}}},
        {"F10 alone is a system key without Alt",
         {ScriptKey(kKeyF10, true)},
         {{kMsgSysKeyDown, kKeyF10, false, false}}},
        {"Ctrl+Alt keeps plain key messages",
         {ScriptKey(kKeyControl, true), ScriptKey(kKeyMenu, true), ScriptKey('A', true)},
         {{kMsgKeyDown, kKeyControl, false, false},
          {kMsgKeyDown, kKeyMenu, false, true},
          {kMsgKeyDown, 'A', false, true}}},
        {"keypad Enter", {ScriptKey(kKeyReturn, true, true)}, {{kMsgKeyDown, kKeyReturn, true, false}}},
    };
    for (const TKeySequence& sequence : sequences) {
        // Rows such as Alt+F4 leave keys down, which would turn the next row's keys into system
        // keys. The test framework makes its own SetUp and TearDown calls around these, so both
        // run twice in a row at the ends.
        SetUp();
        mBackend->Play(sequence.inputs);
        std::vector<TMsg> messages = Drain();
        ASSERT_EQ(messages.size(), sequence.expected.size()) << sequence.name;
        for (size_t i = 0; i < messages.size(); ++i) {
            const TExpectedKey& expected = sequence.expected[i];
            EXPECT_EQ(messages[i].message, expected.message) << sequence.name << " #" << i;
            EXPECT_EQ(messages[i].wParam, static_cast<uintptr_t>(expected.virtualKey)) << sequence.name << " #" << i;
            EXPECT_EQ((messages[i].lParam & kKeyBitExtended) != 0, expected.extended) << sequence.name << " #" << i;
            EXPECT_EQ((messages[i].lParam & kKeyBitAltContext) != 0, expected.alt) << sequence.name << " #" << i;
            EXPECT_EQ(messages[i].window, mWindow);
        }
        TearDown();
    }
}

TEST_F(KeyboardTest, KeyUpAndRepeatSetTheTransitionBits) {
    // A second press with no release between is how a held key repeats.
    mBackend->Play({ScriptKey('A', true), ScriptKey('A', true), ScriptKey('A', false)});
    std::vector<TMsg> messages = Drain();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].lParam & (kKeyBitPreviousDown | kKeyBitReleased), 0);
    // The low 16 bits hold the repeat count, 1 for a single press.
    EXPECT_EQ(messages[0].lParam & 0xFFFF, 1);
    EXPECT_NE(messages[1].lParam & kKeyBitPreviousDown, 0);  // held: a repeat
    EXPECT_EQ(messages[1].lParam & kKeyBitReleased, 0);
    EXPECT_NE(messages[2].lParam & kKeyBitReleased, 0);
    // The key was down just before its release, so this bit is set here as well as on a repeat.
    EXPECT_NE(messages[2].lParam & kKeyBitPreviousDown, 0);
}

struct TCharCase {
    const char* name;
    std::vector<TScriptedInput> inputs;
    std::vector<std::pair<uint32_t, int>> characters;  // message, code
};

TEST_F(KeyboardTest, TranslateMakesTheCharactersOfTextEntry) {
    // Keys such as Enter yield their control codes, but a letter key yields nothing: its character
    // comes from the host's text. Text is split into bytes, so "x\xC3\xA9", an x and one two-byte
    // UTF-8 letter, makes three messages.
    const TCharCase cases[] = {
        {"Backspace", {ScriptKey(kKeyBack, true)}, {{kMsgChar, 8}}},
        {"Tab", {ScriptKey(kKeyTab, true)}, {{kMsgChar, 9}}},
        {"Enter", {ScriptKey(kKeyReturn, true)}, {{kMsgChar, 13}}},
        {"keypad Enter", {ScriptKey(kKeyReturn, true, true)}, {{kMsgChar, 13}}},
        {"Escape", {ScriptKey(kKeyEscape, true)}, {{kMsgChar, 27}}},
        {"a letter key alone makes nothing", {ScriptKey('A', true), ScriptKey('A', false)}, {}},
        {"typed text", {ScriptKey('A', true), ScriptText("a")}, {{kMsgChar, 'a'}}},
        {"text bytes one by one", {ScriptText("x\xC3\xA9")}, {{kMsgChar, 'x'}, {kMsgChar, 0xC3}, {kMsgChar, 0xA9}}},
        {"Alt+Enter", {ScriptKey(kKeyMenu, true), ScriptKey(kKeyReturn, true)}, {{kMsgSysChar, 13}}},
        {"key up makes nothing", {ScriptKey(kKeyReturn, false)}, {}},
    };
    for (const TCharCase& c : cases) {
        SetUp();
        mBackend->Play(c.inputs);
        std::vector<std::pair<uint32_t, int>> characters;
        TMsg msg;
        // The range leaves out the paint message, which stays due on a new window until validated
        // and would keep an unfiltered loop going for ever.
        while (PeekMessage(msg, nullptr, kMsgKeyFirst, kMsgTextInput, kPeekRemove)) {
            if (msg.message == kMsgChar || msg.message == kMsgSysChar) {
                characters.emplace_back(msg.message, static_cast<int>(msg.wParam));
            }
            // The character is queued here and picked up by a later turn of the loop. Character
            // messages pass through here too and must produce nothing further.
            TranslateMessage(msg);
        }
        EXPECT_EQ(characters, c.characters) << c.name;
        TearDown();
    }
}

TEST_F(KeyboardTest, CharacterComesRightAfterItsKey) {
    // The user message is scripted before TranslateMessage runs, yet the character has to overtake
    // it.
    mBackend->Play({ScriptKey(kKeyReturn, true), ScriptPost(kMsgUser)});
    TMsg msg;
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_TRUE(TranslateMessage(msg));
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.message, kMsgChar);
    EXPECT_EQ(msg.wParam, 13u);
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_EQ(msg.message, kMsgUser);
}

TEST_F(KeyboardTest, AltF4ClosesThroughTheDefaultProcedure) {
    gKeepOnClose = true;  // the engine keeps its window and only notes the close
    mBackend->Play({ScriptKey(kKeyMenu, true), ScriptKey(kKeyF4, true)});
    TMsg msg;
    while (PeekMessage(msg, nullptr, kMsgKeyFirst, kMsgKeyLast, kPeekRemove)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    // The press of Alt is a system key too, but only F4 leads to a close.
    ASSERT_EQ(ReceivedOf(kMsgClose).size(), 1u);
    EXPECT_TRUE(IsWindow(mWindow));

    gKeepOnClose = false;
    // Alt is still down from the first half, so F4 alone is enough. Releasing it first makes the
    // next press a fresh one and not a repeat.
    mBackend->Play({ScriptKey(kKeyF4, false), ScriptKey(kKeyF4, true)});
    while (PeekMessage(msg, nullptr, kMsgKeyFirst, kMsgKeyLast, kPeekRemove)) DispatchMessage(msg);
    EXPECT_EQ(ReceivedOf(kMsgDestroy).size(), 1u);
    EXPECT_FALSE(IsWindow(mWindow));
}

TEST_F(KeyboardTest, F4WithoutAltDoesNotClose) {
    mBackend->Play({ScriptKey(kKeyF4, true)});
    TMsg msg;
    while (PeekMessage(msg, nullptr, kMsgKeyFirst, kMsgKeyLast, kPeekRemove)) DispatchMessage(msg);
    EXPECT_TRUE(ReceivedOf(kMsgClose).empty());
}

TEST_F(KeyboardTest, KeyStateFollowsTheMessagesTaken) {
    mBackend->Play({ScriptKey(kKeyShift, true), ScriptKey('A', true)});
    TMsg msg;
    // This peek brings in the host's input but leaves the message in the queue, which is what sets
    // the two key states apart below.
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekNoRemove));
    // A key that is down has the top bit of its state set, which makes the value negative.
    EXPECT_LT(GetAsyncKeyState(kKeyShift), 0);  // the host has it down
    EXPECT_GE(GetKeyState(kKeyShift), 0);       // the program has not seen it yet
    ASSERT_TRUE(PeekMessage(msg, nullptr, 0, 0, kPeekRemove));
    EXPECT_LT(GetKeyState(kKeyShift), 0);
    EXPECT_EQ(GetKeyState(kKeyShift) & 1, 1);  // toggled by the press
    mBackend->Play({ScriptKey(kKeyShift, false)});
    Drain();
    EXPECT_GE(GetKeyState(kKeyShift), 0);
    // Codes outside the range of keys read as up and not toggled.
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(100000), 0);
}

TEST_F(KeyboardTest, ReportsForNoWindowOrBadCodesAreDropped) {
    // In turn: no window, code 0, code 300, which would not fit in a byte, and text for a handle
    // that belongs to no window.
    HostKey(nullptr, 'A', false, true, false);
    HostKey(mWindow, 0, false, true, false);
    HostKey(mWindow, 300, false, true, false);
    HostText(WindowHandleFromNumber(0xDEAD), "a");
    EXPECT_TRUE(Drain().empty());
}

}  // namespace
}  // namespace os::test

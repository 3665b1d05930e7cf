// Text entries: typing within the length, ignored and refused characters, Backspace and
// Delete, paste, Tab between the entries of a dialog, Enter and the default button, the
// caret, password stars, and what is shown of markup characters.
#include <gtest/gtest.h>

#include "WidgetSupport.h"

namespace uitest {
namespace {

// An entry that notes every question its filter is asked, and may empty itself on the first
// erase.
class TRecordingEdit : public TTextEdit {
public:
    static TWindow* Make() { return new TRecordingEdit; }
    bool FilterInput(int kind, uint8_t c) override {
        kinds.push_back(kind);
        if (kind == kMoveOrErase && clearsOnErase) {
            clearsOnErase = false;
            SetText("");
        }
        return TTextEdit::FilterInput(kind, c);
    }
    std::vector<int> kinds;
    bool clearsOnErase = false;
};

class TextEntryTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        manager->AddWindowType("RecordingEdit", &TRecordingEdit::Make);
        manager->PushModal(dialog = new TModalWindow);
    }
    TRecordingEdit* Entry(const std::string& name, const std::string& keys = "") {
        Run("RecordingEdit{ name = '" + name + "', w = 120, h = 20" + (keys.empty() ? "" : ", " + keys) + " }()");
        auto* entry = static_cast<TRecordingEdit*>(Named<TTextEdit>(name.c_str()));
        manager->SetFocusWindow(entry);
        return entry;
    }
    bool Type(TTextEdit* entry, uint8_t c) { return entry->OnChar(c); }
    void TypeText(TTextEdit* entry, const std::string& text) {
        for (char c : text) Send(kEventChar, 0, 0, static_cast<uint8_t>(c));
        (void)entry;
    }
    static std::string Shown(TTextEdit* entry) { return entry->TText::GetText().CStr(); }

    TModalWindow* dialog = nullptr;
};

TEST_F(TextEntryTest, TypingStopsAtTheLengthAndEveryEditIsAnnounced) {
    TRecordingEdit* entry = Entry("name", "length = 3");
    TypeText(entry, "abcd");
    EXPECT_STREQ(entry->GetText().CStr(), "abc");
    EXPECT_EQ(entry->kinds, (std::vector<int>{0, 0, 0, 0, 5}));  // the fourth refused, and said so
    EXPECT_FALSE(Type(entry, 'e'));
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"7 name", "7 name", "7 name"}));
}

TEST_F(TextEntryTest, WhichCharactersAreTakenRefusedOrSwallowed) {
    struct Case {
        bool password;
        uint8_t c;
        bool handled;
        const char* text;
    };
    const Case cases[] = {
        {false, 'a', true, "a"},  {false, '#', true, ""},      // ignored: swallowed, nothing inserted
        {false, 27, false, ""},   {false, 31, false, ""},      // control characters
        {false, 0xE9, false, ""}, {true, 0xE9, true, "\xE9"},  // above 127 only in a password
        {false, ' ', true, " "},
    };
    int n = 0;
    for (const Case& c : cases) {
        TRecordingEdit* entry =
            Entry("e" + std::to_string(n++), std::string("ignore = '#'") + (c.password ? ", password = true" : ""));
        EXPECT_EQ(Type(entry, c.c), c.handled) << int(c.c);
        EXPECT_STREQ(entry->GetText().CStr(), c.text) << int(c.c);
    }
}

TEST_F(TextEntryTest, BackspaceAndDeleteEraseAndCursorKeysOnlyMove) {
    TRecordingEdit* entry = Entry("name");
    entry->SetText("abcd");
    Delivered();
    Send(kEventKeyDown, 0, 0, 0x25);  // Left
    Send(kEventKeyDown, 0, 0, 0x25);
    EXPECT_EQ(entry->GetCursor(), 2);
    EXPECT_TRUE(Delivered().empty());  // moving posts nothing
    Send(kEventChar, 0, 0, 8);         // Backspace erases before the cursor
    EXPECT_STREQ(entry->GetText().CStr(), "acd");
    Send(kEventKeyDown, 0, 0, 0x2E);  // Delete erases at it
    EXPECT_STREQ(entry->GetText().CStr(), "ad");
    EXPECT_EQ(entry->GetCursor(), 1);
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"7 name", "7 name"}));
    Send(kEventKeyDown, 0, 0, 0x27);  // Right, to the end
    Send(kEventKeyDown, 0, 0, 0x27);  // nothing further: refused
    EXPECT_EQ(entry->GetCursor(), 2);
    EXPECT_EQ(entry->kinds.back(), TTextEdit::kRefused);
    Send(kEventKeyDown, 0, 0, 0x2E);  // Delete at the end
    EXPECT_STREQ(entry->GetText().CStr(), "ad");
    EXPECT_TRUE(Delivered().empty());
    // Backspace at the start is refused and announces nothing.
    entry->SetText("");
    EXPECT_FALSE(Type(entry, 8));
    EXPECT_EQ(entry->kinds.back(), TTextEdit::kRefused);
    EXPECT_TRUE(Delivered().empty());
    // Keys past 'Z' are not the entry's.
    EXPECT_FALSE(entry->OnKeyDown(0x70, 0));
}

TEST_F(TextEntryTest, BackspaceErasesWhereTheCursorIsAfterTheFilter) {
    TRecordingEdit* entry = Entry("name");
    entry->SetText("abc");
    entry->clearsOnErase = true;
    Type(entry, 8);  // the filter empties the text: nothing left to erase
    EXPECT_STREQ(entry->GetText().CStr(), "");
    EXPECT_EQ(entry->GetCursor(), 0);
}

TEST_F(TextEntryTest, PasteTakesTheClipboardCutAndFiltered) {
    TRecordingEdit* entry = Entry("name", "length = 6, ignore = '<'");
    struct Case {
        const char* clipboard;
        int key, modifiers;
        bool handled;
        const char* text;
    };
    const Case cases[] = {
        {"ab<c\x01"
         "d\xE9"
         "efgh",
         'V', 2, true, "abcd"},         // cut to 6 first, then filtered
        {"xyz", 0x2D, 0, true, "xyz"},  // Insert pastes too
        {"xyz", 'V', 0, false, "xyz"},  // V alone does not
        {"", 'V', 2, false, "xyz"},     // an empty clipboard changes nothing
        {"<<<", 'V', 2, false, "xyz"},  // nor one that filters to nothing
    };
    for (const Case& c : cases) {
        host.clipboard = c.clipboard;
        EXPECT_EQ(entry->OnKeyDown(static_cast<uint8_t>(c.key), c.modifiers), c.handled) << c.clipboard;
        EXPECT_STREQ(entry->GetText().CStr(), c.text) << c.clipboard;
    }
    EXPECT_EQ(entry->GetCursor(), 3);
    // A paste is an edit: announced, once for each that changed the text.
    EXPECT_EQ(Delivered(), (std::vector<std::string>{"7 name", "7 name"}));
}

TEST_F(TextEntryTest, TabMovesTheFocusThroughTheDialogsEntriesInTurn) {
    TRecordingEdit* first = Entry("first");
    Run("Window{ w = 100, h = 100, RecordingEdit{ name = 'second', w = 50, h = 20 } }()");
    TRecordingEdit* third = Entry("third");
    auto* second = static_cast<TRecordingEdit*>(Named<TTextEdit>("second"));
    ASSERT_EQ(first->GetEntries(), (std::vector<TTextEdit*>{first, second, third}));
    manager->SetFocusWindow(first);
    for (TTextEdit* next : std::vector<TTextEdit*>{second, third, first}) {
        Send(kEventChar, 0, 0, 9);
        EXPECT_EQ(manager->GetFocusWindow(), next);
    }
    EXPECT_TRUE(Delivered().empty());
    // An entry that goes leaves the list.
    dialog->FindChild("second", -1)->GetParent()->RemoveChild(second);
    delete second;
    EXPECT_EQ(first->GetEntries(), (std::vector<TTextEdit*>{first, third}));
}

TEST_F(TextEntryTest, EnterPressesTheDefaultButtonAndNothingElse) {
    TRecordingEdit* entry = Entry("name");
    Send(kEventChar, 0, 0, 13);
    EXPECT_EQ(Delivered(), std::vector<std::string>{"2 "});  // no default button: a default action
    Run("Button{ name = 'ok', w = 20, h = 20, x = 150, default = true }()");
    manager->SetFocusWindow(entry);
    Send(kEventChar, 0, 0, 13);
    EXPECT_EQ(Delivered(), std::vector<std::string>{"3 ok"});
    // A disabled default button is not pressed.
    Run("EnableWindow('ok', false)");
    manager->SetFocusWindow(entry);
    Send(kEventChar, 0, 0, 13);
    EXPECT_EQ(Delivered(), std::vector<std::string>{"2 "});
    EXPECT_EQ(std::count(entry->kinds.begin(), entry->kinds.end(), TTextEdit::kEnter), 3);
}

TEST_F(TextEntryTest, TheShownTextIsLiteralStarredForPasswordsAndCarriesTheCaret) {
    TRecordingEdit* entry = Entry("name");
    TRecordingEdit* password = Entry("secret", "password = true");
    manager->SetFocusWindow(nullptr);
    entry->SetText("a<b\\c");
    EXPECT_STREQ(entry->GetText().CStr(), "a<b\\c");
    EXPECT_EQ(Shown(entry), "a\\<b\\\\c");
    password->SetText("four");
    EXPECT_EQ(Shown(password), "****");
    // The caret blinks in the focused entry: 400 ms off, 400 ms on, at the cursor.
    manager->SetFocusWindow(entry);
    entry->SetText("ab");
    Send(kEventKeyDown, 0, 0, 0x25);
    bool sawOn = false, sawOff = false;
    for (int i = 0; i < 8; ++i) {
        time.Advance(100);
        Send(kEventIdle);
        const std::string shown = Shown(entry);
        if (shown == "a<cursor>b") sawOn = true;
        if (shown == "ab") sawOff = true;
        EXPECT_TRUE(shown == "a<cursor>b" || shown == "ab") << shown;
    }
    EXPECT_TRUE(sawOn);
    EXPECT_TRUE(sawOff);
    EXPECT_EQ(Shown(password), "****");  // no caret without the focus
}

TEST_F(TextEntryTest, ADescriptionCanGiveTheFocusToOneOfItsEntries) {
    Run("Window{ name = 'form', w = 200, h = 60, TextEdit{ name = 'first', w = 50, h = 20 },"
        "  TextEdit{ name = 'second', y = 30, w = 50, h = 20 }, function() RealSetFocus('second') end }()");
    EXPECT_EQ(manager->GetFocusWindow(), Named<TTextEdit>("second"));
    Run("Window{ w = 5, h = 5, function() RealSetFocus('nobody') end }()");
    EXPECT_EQ(manager->GetFocusWindow(), nullptr);
}

TEST_F(TextEntryTest, TheLabelIsTheStartingTextEvenWhenLabelsAreTranslated) {
    manager->SetTranslateLabels(true);
    host.strings["start"] = "translated";
    TRecordingEdit* entry = Entry("name", "label = 'start'");
    EXPECT_STREQ(entry->GetText().CStr(), "start");
    EXPECT_EQ(entry->GetCursor(), 5);
    EXPECT_TRUE(manager->GetTranslateLabels());
    EXPECT_EQ(Eval("GetLabel('name')"), "start");
}

}  // namespace
}  // namespace uitest

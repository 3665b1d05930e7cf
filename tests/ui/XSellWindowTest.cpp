// The cross-sell window: a dialog with every named window the file can fill, set up from
// small xsell files, the links it opens, and what its dialog looks like.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "DialogSupport.h"
#include "ui/TXSellWindow.h"

namespace uitest {
namespace {

// The dialog a script builds around the window: eight slots of a description and a button,
// the logos, the site button and two lines of text.
constexpr char kDialog[] =
    "PushModal('more games');"
    "local slots = {};"
    "for n = 1, 8 do"
    "  table.insert(slots, Text{ name = 'descrip' .. n, x = 4, y = 4 + (n - 1) * 12, w = 200, h = 12,"
    "    font = { '__DEFAULT', 9, Color(255, 255, 255) } });"
    "  table.insert(slots, Window{ name = 'xsellbutton' .. n, x = 220, y = 10 + (n - 1) * 12, w = 10, h = 10 })"
    "end;"
    "table.insert(slots, Window{ name = 'sitelogo', x = 100, y = 50, w = 40, h = 20 });"
    "table.insert(slots, Window{ name = 'quenmoorlogo', x = 31, y = 31, w = 11, h = 7 });"
    "table.insert(slots, Window{ name = 'gamesite', x = 10, y = 100, w = 30, h = 10 });"
    "table.insert(slots, Text{ name = 'centertext1', x = 4, y = 100, w = 232, h = 10,"
    "  font = { '__DEFAULT', 9, Color(255, 220, 120) } });"
    "table.insert(slots, Text{ name = 'centertext2', x = 4, y = 110, w = 232, h = 10,"
    "  font = { '__DEFAULT', 9, Color(255, 220, 120) } });"
    "slots.name = 'xsell'; slots.w = 240; slots.h = 120;"
    "XSellWindow(slots)()";

// Makes one game element whose link ends in its number, so a slot can be checked against the game
// it should hold. The link text goes in as it is and must already be valid inside an XML
// attribute; an empty one still writes the attribute.
std::string Game(int n, const std::string& linkText = "Play") {
    const std::string number = std::to_string(n);
    return "<gameinfo description=\"Game " + number + "\" linktext=\"" + linkText + "\" link=\"https://games.example/" +
           number + "\"/>";
}

// Games 1 to count in order; a count of 0 gives an empty string.
std::string Games(int count) {
    std::string games;
    for (int n = 1; n <= count; ++n) games += Game(n);
    return games;
}

class XSellWindowTest : public DialogTest {
protected:
    // The dialog over the file's text (none: no file).
    void Open(const char* file) {
        // Removing the file matters in the null case, since one written earlier would otherwise
        // still be found.
        if (file)
            WriteFile("xsell/xsell.xml", file);
        else
            RemoveFile("xsell/xsell.xml");
        // The file has to be in place first and the window has to exist before SetupXSell fills
        // it. ASSERT works only in a function that returns void, so Open hands the window over
        // through xsell.
        Run(kDialog);
        xsell = Named<TXSellWindow>("xsell");
        ASSERT_NE(xsell, nullptr);
        Run("SetupXSell()");
    }
    // The name must exist somewhere below root, as the result of FindChild is used directly. A
    // hidden window is still found: it only lacks the enabled flag.
    bool Shown(const std::string& name) { return root->FindChild(name.c_str(), -1)->HasFlag(kWindowEnabled); }
    // The slots shown, as their numbers: "123".
    std::string ShownSlots() {
        std::string shown;
        // All eight slots of the dialog are read, one more than the window fills, so a wrongly
        // shown eighth would appear in the string.
        for (int n = 1; n <= 8; ++n) {
            const bool text = Shown("descrip" + std::to_string(n));
            // A slot's description and button must show or hide together; the string then needs
            // only one number for both.
            EXPECT_EQ(text, Shown("xsellbutton" + std::to_string(n))) << n;
            if (text) shown += std::to_string(n);
        }
        return shown;
    }
    std::string Text(const char* name) { return Named<TText>(name)->GetText().CStr(); }

    TXSellWindow* xsell = nullptr;
};

TEST_F(XSellWindowTest, TheFileDecidesWhichSlotsShow) {
    struct Case {
        const char* name;
        const char* file;  // null: none
        std::string slots;
        bool gameSite;
        int games;
    };
    // The table below keeps plain pointers into these strings, so they have to live until the loop
    // is done.
    const std::string three = "<xsell>" + Games(3) + "</xsell>";
    const std::string threeWithSite = "<xsell>" + Games(3) + "<sitelink link=\"https://site.example/\"/></xsell>";
    const std::string seven = "<xsell>" + Games(7) + "<sitelink link=\"https://site.example/\"/></xsell>";
    const std::string nine = "<xsell>" + Games(9) + "</xsell>";
    const std::string mixed = "<xsell>" + Game(1) + "<note text=\"skipped\"/>" + Game(2) + "</xsell>";
    // Without a usable file the slots are hidden but the site button stays; a readable file
    // without a sitelink hides it. Of nine games the first seven are taken. An unknown element
    // between two games uses up no slot, so "mixed" still fills 1 and 2.
    const Case cases[] = {
        {"no file", nullptr, "", true, 0},
        {"no xsell element", "<other><gameinfo description=\"lost\"/></other>", "", true, 0},
        {"three games, no site", three.c_str(), "123", false, 3},
        {"three games and the site", threeWithSite.c_str(), "123", true, 3},
        {"seven games", seven.c_str(), "1234567", true, 7},
        {"nine games", nine.c_str(), "1234567", false, 7},
        {"other elements", mixed.c_str(), "12", false, 2},
        {"empty xsell", "<xsell/>", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.file);
        EXPECT_EQ(ShownSlots(), c.slots);
        EXPECT_EQ(Shown("gamesite"), c.gameSite);
        // Slots past the last game must answer an empty link, not one left from an earlier case:
        // after "seven games" the next files hold fewer.
        for (int n = 1; n <= TXSellWindow::kGameSlots; ++n)
            EXPECT_EQ(std::string(xsell->GetGameLink(n).CStr()),
                      n <= c.games ? "https://games.example/" + std::to_string(n) : "")
                << n;
        // Every case builds the dialog anew under the same names. The old one has to be gone
        // first, or the lookups by name from root could meet windows of the case before.
        manager->DoPopModal("more games");
        Settle();
    }
    // Checked after the loop, since the log gathers the messages of all cases. The numbers come
    // from "nine games": 9 listed, 7 placed, 2 left out.
    EXPECT_TRUE(
        mLog.Has("SetupXSell: xsell/xsell.xml lists 9 games; the dialog has room for 7, the other 2 are "
                 "left out"));
    EXPECT_TRUE(mLog.Has("xsell/xsell.xml is missing or holds no xsell element"));
}

TEST_F(XSellWindowTest, DescriptionsCarryTheirLinkTextAsALinkToTheSlotsButton) {
    // The third game passes through two steps. Reading the XML turns its "&lt;" into "<"; then the
    // window puts a backslash before each "<" and doubles each backslash, so the text control
    // draws them as characters. Even a link text that looks like a link to button 1 stays plain
    // text inside the link to button 3.
    Open(("<xsell>" + Game(1, "Play now") + Game(2, "") +
          "<gameinfo description=\"A &lt;b&gt; tag \\ and a &lt;font\" linktext=\"&lt;a id='xsellbutton1'&gt;\"/>"
          "<centertext text1=\"Thank you &lt;3\" text2=\"See you\"/></xsell>")
             .c_str());
    // The id in the link names the button of the same slot, which is how a click on the text can
    // stand for a click on the button.
    EXPECT_EQ(Text("descrip1"), "Game 1 <u><font color=\"003cff\"><a id='xsellbutton1'>Play now</a></font></u>");
    // With an empty link text the whole link is left out, together with the blank before it.
    EXPECT_EQ(Text("descrip2"), "Game 2");
    // The file's texts show as they are: only the link around them is markup.
    EXPECT_EQ(Text("descrip3"),
              "A \\<b> tag \\\\ and a \\<font <u><font color=\"003cff\"><a id='xsellbutton3'>\\<a "
              "id='xsellbutton1'></a></font></u>");
    EXPECT_EQ(Text("centertext1"), "Thank you \\<3");
    EXPECT_EQ(Text("centertext2"), "See you");
}

// For these windows the script's x and y mean the centre, so setup moves each by half its size to
// the left and up. Which slots have a game makes no difference to the move.
TEST_F(XSellWindowTest, TheButtonsAndLogosArePlacedByTheirCentres) {
    Open(("<xsell>" + Games(1) + "<sitelink link=\"https://site.example/\"/></xsell>").c_str());
    struct Case {
        const char* name;
        int left, top;
    };
    // The second logo is 11 x 7, so it moves by 5 and 3: 31 - 5 = 26 and 31 - 3 = 28. The site
    // button shows that a result may be negative: 10 - 15 = -5. Button 7 starts at 10 + 6 * 12 =
    // 82 and ends at 77, while button 8 keeps its 94.
    const Case cases[] = {
        {"sitelogo", 80, 40},       // 100, 50 less half of 40 x 20
        {"quenmoorlogo", 26, 28},   // halves rounded toward zero
        {"gamesite", -5, 95},       //
        {"xsellbutton1", 215, 5},   // hidden slots move as well
        {"xsellbutton7", 215, 77},  //
        {"xsellbutton8", 220, 94},  // the eighth has no game ever and stays
        {"descrip1", 4, 4},         // texts stay
    };
    for (const Case& c : cases) {
        const TRect rect = root->FindChild(c.name, -1)->GetRect();
        EXPECT_EQ(rect.left, c.left) << c.name;
        EXPECT_EQ(rect.top, c.top) << c.name;
    }
}

TEST_F(XSellWindowTest, OnlyTheFilesWebLinksAreOpened) {
    Open(
        "<xsell>"
        "<gameinfo description=\"one\" link=\"https://games.example/one\"/>"
        "<gameinfo description=\"two\" link=\"HTTP://games.example/two\"/>"
        "<gameinfo description=\"three\" link=\"file:///etc/passwd\"/>"
        "<gameinfo description=\"four\" link=\"javascript:alert(1)\"/>"
        "<gameinfo description=\"five\" link=\"https://games.example/a b\"/>"
        "<gameinfo description=\"six\"/>"
        "<sitelink link=\"https://site.example/\"/></xsell>");
    struct Case {
        int n;
        const char* opened;  // null: nothing
    };
    // Number 0 is the site and 1 to 7 are the games. The scheme is compared without regard to
    // case, and the link is passed on as written (2). Other schemes (3, 4), a blank in the address
    // (5), a game without a link (6) and a slot without a game (7) open nothing; 8 and -1 lie
    // outside the range.
    const Case cases[] = {
        {0, "https://site.example/"},
        {1, "https://games.example/one"},
        {2, "HTTP://games.example/two"},
        {3, nullptr},
        {4, nullptr},
        {5, nullptr},
        {6, nullptr},
        {7, nullptr},
        {8, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        // Emptied for each number, so the comparison covers exactly what this one call opened.
        host.openedUrls.clear();
        Run("LaunchGameLink(" + std::to_string(c.n) + ")");
        // Where nothing may open, the list must be empty: the host is not called at all, not even
        // with an empty address.
        EXPECT_EQ(host.openedUrls, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.n;
    }
    // The log keeps the two kinds of refusal apart: a link that exists but is no web address, and
    // a number that has no link.
    EXPECT_TRUE(mLog.Has("LaunchGameLink: link 3 ('file:///etc/passwd') is no http or https address"));
    EXPECT_TRUE(mLog.Has("LaunchGameLink: there is no link 8 (0 is the site, 1 to 7 the games)"));
    EXPECT_TRUE(mLog.Has("LaunchGameLink: there is no link -1"));
}

TEST_F(XSellWindowTest, TheFunctionsBelongToTheNewestWindowAndDoNothingOnceItIsGone) {
    Open("<xsell><sitelink link=\"https://first.example/\"/></xsell>");
    // Kept because only this pointer still leads to the first window once a second one has the
    // same name.
    TXSellWindow* first = xsell;
    WriteFile("xsell/xsell.xml", "<xsell><sitelink link=\"https://second.example/\"/></xsell>");
    // The first dialog is still open here. Building the second is enough to make the script
    // functions act on the new window.
    Run(kDialog);
    Run("SetupXSell(); LaunchGameLink(0)");
    EXPECT_EQ(host.openedUrls, std::vector<std::string>{"https://second.example/"});
    // The second setup read a changed file, yet the first window keeps the link it was given:
    // links belong to the window and are not shared.
    EXPECT_STREQ(first->GetSiteLink().CStr(), "https://first.example/");
    manager->DoPopModal("more games");
    Settle();
    host.openedUrls.clear();
    // The last statement runs only if both calls return without a script error, so finding "after"
    // set shows that calling them without a window is harmless to the script.
    Run("SetupXSell(); LaunchGameLink(0); after = true");
    EXPECT_TRUE(host.openedUrls.empty());
    EXPECT_FALSE(IsNil("after"));
    EXPECT_TRUE(mLog.Has("which is gone"));
}

TEST_F(XSellWindowTest, TheShippedFileNamesTheProjectsSiteAndNoOtherGames) {
    // The path leads from the golden images to the project's assets. Binary mode hands the bytes
    // on unchanged on every platform.
    std::ifstream in(std::string(TEST_GOLDEN_DIR) + "/../../../assets/xsell/xsell.xml", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Open(shipped.c_str());
    EXPECT_EQ(ShownSlots(), "");
    EXPECT_TRUE(Shown("gamesite"));
    EXPECT_FALSE(Text("centertext1").empty());
    Run("LaunchGameLink(0)");
    // This has to be an ASSERT: the next line reads element 0, which must exist.
    ASSERT_EQ(host.openedUrls.size(), 1u);
    // Searching backward from position 0 can match only at the very start, so a result of 0 means
    // the address begins with https.
    EXPECT_EQ(host.openedUrls[0].rfind("https://", 0), 0u);
}

TEST_F(XSellWindowTest, TheDialogWithTheProjectsOwnPage) {
    // One game, the site and both centre texts fill every kind of element once, and the seven
    // other slots stay hidden, so the picture also shows that nothing is drawn for them.
    Open(
        "<xsell><gameinfo description=\"Tessavale: stack, swap and chain the blocks.\" linktext=\"More\""
        " link=\"https://tessavale.invalid/\"/>"
        "<sitelink link=\"https://tessavale.invalid/\"/>"
        "<centertext text1=\"Thank you for playing!\" text2=\"News is on the project's page.\"/></xsell>");
    ExpectGoldenImage("xsell", Frame(), kWidth, kHeight);
}

}  // namespace
}  // namespace uitest

/*
 * Fills a dialog of "more games" from an XML file and opens the links it lists. The constructor
 * publishes SetupXSell and LaunchGameLink as script functions. SetupXSell calls ReadFile, which
 * writes the texts into the dialog's named windows and stores the links, then uses the returned
 * count to hide the slots left over and moves the buttons and logos into place. LaunchGameLink
 * reads the stored links, which are empty until SetupXSell has run.
 */
#include "ui/TXSellWindow.h"

#include "core/Log.h"
#include "core/XmlNode.h"
#include "os/system/WebLink.h"
#include "ui/TText.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"
#include "ui/WindowBinding.h"
#include "ui/WindowHost.h"

namespace {

constexpr char kFileName[] = "xsell/xsell.xml";

TString SlotName(const char* prefix, int n) { return TString::Format("%s%d", prefix, n); }

// The game's description with its link text as a link that presses the slot's button.
TString DescriptionMarkup(const TXmlNode& game, int n) {
    // Both texts from the file are escaped, so that only the tags added here act as markup.
    TString text = EscapeMarkup(game.GetAttribute("description"));
    const TString linkText = game.GetAttribute("linktext");
    if (!linkText.IsEmpty()) {
        // The id is the name of the button in the same slot: game 3 gets 'xsellbutton3'.
        text += TString(" <u><font color=\"003cff\"><a id='") + SlotName("xsellbutton", n) + "'>" +
                EscapeMarkup(linkText) + "</a></font></u>";
    }
    return text;
}

}  // namespace

TXSellWindow::TXSellWindow() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetWindowScript() : nullptr;
    if (!script) return;
    // Bound by the window's id: a call after the window has gone does nothing.
    RegisterWindowMethod(script->GetState(), "SetupXSell", this, &TXSellWindow::SetupXSell);
    RegisterWindowMethod(script->GetState(), "LaunchGameLink", this, &TXSellWindow::LaunchGameLink);
}

void TXSellWindow::Hide(const TString& name) {
    // Clears the enabled flag alone; the window stays in the tree, and an unknown name is ignored.
    if (TWindow* window = FindChild(name, -1)) window->SetFlags(window->GetFlags() & ~kWindowEnabled);
}

int TXSellWindow::ReadFile() {
    TXmlNode document;
    document.ParseFile(kFileName);
    TXmlNode* root = document.FindChild("xsell");
    if (!root) {
        LogPrintf("SetupXSell: %s is missing or holds no xsell element; no games are shown", kFileName);
        return 0;
    }
    int games = 0;
    int ignored = 0;
    TString name;
    TXmlNode* child = nullptr;
    root->RewindChildren();
    while (root->NextChild(&name, &child)) {
        if (name != "gameinfo") continue;
        // Stopping the count at 7 keeps the index games - 1 below within mGameLinks, whose last
        // entry is 6.
        if (games == kGameSlots) {
            ++ignored;
            continue;
        }
        ++games;
        if (TText* text = WindowCast<TText>(FindChild(SlotName("descrip", games), -1)))
            text->SetText(DescriptionMarkup(*child, games));
        // Stored even when the dialog has no text window for this slot, so link n still belongs to
        // game n.
        mGameLinks[games - 1] = child->GetAttribute("link");
    }
    if (ignored > 0)
        LogPrintf("SetupXSell: %s lists %d games; the dialog has room for %d, the other %d are left out", kFileName,
                  games + ignored, kGameSlots, ignored);
    if (TXmlNode* site = root->FindChild("sitelink"))
        mSiteLink = site->GetAttribute("link");
    else
        Hide("gamesite");
    if (TXmlNode* centre = root->FindChild("centertext")) {
        const char* attributes[] = {"text1", "text2"};
        for (int i = 0; i < 2; ++i) {
            if (TText* text = WindowCast<TText>(FindChild(SlotName("centertext", i + 1), -1)))
                text->SetText(EscapeMarkup(centre->GetAttribute(attributes[i])));
        }
    }
    return games;
}

void TXSellWindow::SetupXSell() {
    const int games = ReadFile();
    // With 5 games this hides slots 6, 7 and 8; with a full list of 7 it hides slot 8 alone.
    for (int slot = games + 1; slot <= kWindowSlots; ++slot) {
        Hide(SlotName("descrip", slot));
        Hide(SlotName("xsellbutton", slot));
    }
    std::vector<TString> placed;
    for (int slot = 1; slot <= kGameSlots; ++slot) placed.push_back(SlotName("xsellbutton", slot));
    placed.insert(placed.end(), {"sitelogo", "quenmoorlogo", "gamesite"});
    // The dialog places these by their centres.
    for (const TString& name : placed) {
        TWindow* window = FindChild(name, -1);
        if (!window) continue;
        const TRect global = window->GetGlobalRect();
        // Moves the window back by half its size: one 100 wide whose left edge was put at 400 goes
        // to 350. The shift starts from the current position, so a dialog calls SetupXSell once.
        window->SetPosition(global.left - window->GetWidth() / 2, global.top - window->GetHeight() / 2);
    }
}

void TXSellWindow::LaunchGameLink(int n) {
    // The number comes from a script, and this check is what keeps n - 1 within mGameLinks.
    if (n < 0 || n > kGameSlots) {
        LogPrintf("LaunchGameLink: there is no link %d (0 is the site, 1 to %d the games)", n, kGameSlots);
        return;
    }
    const TString& link = n == 0 ? mSiteLink : mGameLinks[n - 1];
    // Only web pages: the file is data, and a link of another kind could start anything.
    if (!os::IsWebLink(link.CStr())) {
        LogPrintf("LaunchGameLink: link %d ('%s') is no http or https address; it is not opened", n, link.CStr());
        return;
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->GetHost().OpenUrl(link);
}

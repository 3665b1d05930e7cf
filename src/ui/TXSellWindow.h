#pragma once
// The window of the "more games" dialog: it fills named windows of its subtree from
// "xsell/xsell.xml" (a description and a link per game, a site link, two lines of text),
// hides the slots nobody filled and opens the pages the player picks. A dialog script makes
// it with XSellWindow{...}, then calls the script functions SetupXSell() and
// LaunchGameLink(n) that the newest such window defines.

#include "core/TString.h"
#include "ui/TWindow.h"

class TXSellWindow : public TWindow {
public:
    static TWindow* Create() { return new TXSellWindow; }
    static TClassId ClassId() { return MakeClassId(&TXSellWindow::Create); }

    static constexpr int kGameSlots = 7;
    // The dialog's slots of windows ("descrip%d", "xsellbutton%d"); the last never gets a game.
    static constexpr int kWindowSlots = 8;

    TXSellWindow();

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    void SetupXSell();
    // 0 the site, 1 to 7 the games in the file's order.
    void LaunchGameLink(int n);

    const TString& GetGameLink(int n) const { return mGameLinks[n - 1]; }
    const TString& GetSiteLink() const { return mSiteLink; }

private:
    // Reads the file's games, site link and texts; returns the number of games.
    int ReadFile();
    void Hide(const TString& name);

    TString mGameLinks[kGameSlots];
    TString mSiteLink;
};

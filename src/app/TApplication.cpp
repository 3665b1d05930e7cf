/*
 * Builds and tears down the application in a fixed order and passes nearly every other call on to
 * the application data. The constructor publishes the global instance, then sets up folders, file
 * map, string tables and the identifying settings, each step using the ones before it. The
 * destructor dismantles the owned objects one at a time through the data object before it clears
 * the global stores.
 */
#include "app/TApplication.h"

#include <cstdlib>
#include <cstring>

#include "core/ComputerId.h"
#include "core/DataFolders.h"
#include "core/FileMap.h"
#include "core/Guid.h"
#include "core/Log.h"
#include "core/RuntimeRandom.h"
#include "core/TTaskList.h"
#include "os/system/Time.h"
#include "app/PortalBridge.h"
#include "app/Settings.h"
#include "app/TApplicationData.h"
#include "app/TStringTable.h"

namespace {

TApplication* gApplication = nullptr;

// Turns "/home/u" into "/home/u/" and leaves "/home/u/" as it is. An empty name stays empty, as a
// lone slash would mean the root folder.
TString WithSlash(const TString& folder) {
    return folder.IsEmpty() || folder.CharAt(folder.Length() - 1) == '/' ? folder : folder + '/';
}

}  // namespace

TApplication::TApplication(std::unique_ptr<TApplicationData> data) : mData(std::move(data)) {
    mRestoreTasks = std::make_unique<TTaskList>();
    // Set before the window script is created, so that code run from there can already use
    // GetInstance.
    gApplication = this;
    if (TWindowManagerSeam* manager = mData->GetWindowManager()) manager->CreateWindowScript();
    SetConfig("computerid", GetComputerId());
    // The order matters from here on: the folders are set before the file map is initialised, and
    // LoadStringTables searches that map.
    SetDataFolders(WithSlash(mData->GetUserFolder()), WithSlash(mData->GetCommonFolder()), mData->GetDesktopFolder());
    FileMapInit();
    LoadStringTables();
    mData->SetBuildTag();
    LogPrintf("%s, version %s.", mData->GetProductName().CStr(), mData->GetVersion().CStr());
    SetConfig("gamename", mData->GetProductName());
    SetConfig("version", mData->GetVersion());
}

// Label translation is switched on only when the main table loads; the further tables are parsed
// either way, those of the user folder first.
void TApplication::LoadStringTables() {
    TStringTable* table = mData->GetStringTable();
    if (table->Load("strings.xml")) {
        if (TWindowManagerSeam* manager = mData->GetWindowManager()) manager->SetTranslateLabels(true);
    }
    // Further tables in the user and common folders (not their subfolders) override labels.
    for (const char* prefix : {"user:", "common:"}) {
        size_t prefixLength = std::strlen(prefix);
        // Each search call is handed the previous hit in this variable, so it starts empty again
        // for every prefix.
        TString name;
        while (FileMapFindNext(prefix, &name, false)) {
            // Skips the prefix to test the bare file name: "user:strings_de.xml" gives
            // "strings_de.xml" and is parsed, while "user:mystrings.xml" fails the test on its
            // first letters.
            const char* below = name.CStr() + prefixLength;
            if (std::strncmp(below, "string", 6) == 0 && std::strstr(below, ".xml")) table->ParseFile(name.CStr());
        }
    }
}

TApplication::~TApplication() {
    // The cursor thread reads the window manager and the display: it stops first.
    mData->StopCursorThread();
    mData->DeleteWindowManager();
    // The tasks go while the sound manager, font drawer, display and string table still exist, in
    // case a task uses them as it is removed.
    mData->GetTaskList().RemoveAll();
    mData->DeleteSoundManager();
    mData->DeleteFontDrawer();
    mData->DeleteDisplay();
    // Up to here GetInstance still works for whatever the managers run as they are destroyed; from
    // here on callers get null.
    gApplication = nullptr;
    mData->DeleteStringTable();
    mData->DeleteAssetManager();
    mData.reset();
    ClearSettings();
    FileMapClear();
    // Has to follow the end of the data object, whose destructor still detaches the sound manager
    // from the bridge.
    ResetPortalBridge();
    mRestoreTasks.reset();
}

TApplication* TApplication::GetInstance() { return gApplication; }

intptr_t TApplication::GetEvent(TEvent& event) { return mData->GetEvent(event); }
uint32_t TApplication::GetTimer() const { return mData->GetTime(); }
void TApplication::Sleep(uint32_t ms) { os::SleepMs(ms); }
int TApplication::Rand() { return RuntimeRand(); }
TString TApplication::NewGuid() { return NewGuidString(); }
void TApplication::PostQuit(int code) { os::PostQuitMessage(code); }

bool TApplication::CreateMainWindow() { return mData->CreateMainWindow(); }

void TApplication::SetWindowTitle(const TString& title) {
    // Before the main window exists the title is dropped, not kept for later.
    if (mData->GetMainWindow()) os::SetWindowTitle(mData->GetMainWindow(), title.CStr());
}

bool TApplication::IsForeground() { return mData->IsForeground(); }
bool TApplication::IsFullScreen() { return mData->IsFullScreen(); }
bool TApplication::SetFullScreen(bool fullScreen) { return mData->SetFullScreen(fullScreen); }
bool TApplication::IsFlipDone() { return mData->IsFlipDone(); }

// The root window is made to fit before the mode changes, and the clip is reset after it. The clip
// is reset even when the mode change fails; the caller still gets the result of the mode change.
bool TApplication::SetDisplayMode(int width, int height, bool fullScreen) {
    if (TWindowManagerSeam* manager = mData->GetWindowManager()) manager->EnsureRootWindow(width, height);
    bool result = mData->SetDisplayMode(width, height, fullScreen);
    if (TDisplaySeam* display = mData->GetDisplay()) display->ResetClip(width, height);
    return result;
}

void TApplication::SetCursor(const std::shared_ptr<TDeviceTexture>& texture, int hotspotX, int hotspotY) {
    mData->SetCursor(texture, hotspotX, hotspotY);
}

void TApplication::ShowCursor(bool show) { mData->ShowCursor(show); }
bool TApplication::OpenUrl(const TString& url) { return mData->OpenUrl(url); }
bool TApplication::StringToClipboard(const TString& text) { return mData->SetClipboardText(text); }
TString TApplication::GetClipboardText() { return mData->GetClipboardText(); }
TString TApplication::GetProductName() const { return mData->GetProductName(); }
TString TApplication::GetVersion() const { return mData->GetVersion(); }

TStringTable* TApplication::GetStringTable() const { return mData->GetStringTable(); }
TWindowManagerSeam* TApplication::GetWindowManager() const { return mData->GetWindowManager(); }
TAssetManager* TApplication::GetAssetManager() const { return mData->GetAssetManager(); }
TSoundSeam* TApplication::GetSoundManager() const { return mData->GetSoundManager(); }
bool TApplication::InitSound() { return mData->InitSound(); }
void TApplication::OnOutOfVideoMemory() { mData->OnOutOfVideoMemory(); }

TTaskList* TApplication::GetTaskList() { return &mData->GetTaskList(); }
void TApplication::AddTask(TTask* task) { mData->GetTaskList().AddTask(task); }
bool TApplication::RemoveTask(TTask* task) { return mData->GetTaskList().RemoveTask(task); }
// Restore tasks live in a list of their own, apart from the one AddTask fills, and RemoveTask does
// not look there.
void TApplication::AddRestoreTask(TTask* task) { mRestoreTasks->AddTask(task); }

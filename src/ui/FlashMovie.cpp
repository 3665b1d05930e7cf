#include "ui/FlashMovie.h"

#include "core/Log.h"
#include "core/RealPath.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/system/Paths.h"
#include "os/window/Window.h"
#include "ui/FlashControlHost.h"
#include "ui/TWindowManager.h"
#include "ui/WindowHost.h"

namespace {

// The player's program id and the oldest version that can play: setting the movie's
// variables needs version 6.
constexpr char kTranslatingPlayer[] = "ShockwaveFlash.ShockwaveFlash.6";
constexpr int kTranslatingVersion = 6;
constexpr char kPlainPlayer[] = "ShockwaveFlash.ShockwaveFlash.4";
constexpr int kPlainVersion = 4;

// The absolute path of the file that the name means, "" when there is none.
std::string FindMovieFile(const TString& name) {
    for (const TString& candidate : {TString("assets/") + name, name}) {
        bool exists = false;
        const std::string path = FindRealPath(candidate, &exists).CStr();
        std::string absolute;
        if (exists && !os::IsFolder(path) && os::GetAbsolutePath(path, &absolute)) return absolute;
    }
    return std::string();
}

}  // namespace

TFlashMovie::TFlashMovie(const TString& name) : mName(name.CStr()) {
    TWindowManager* manager = TWindowManager::GetInstance();
    mHost = std::make_unique<TFlashControlHost>(!manager || manager->GetHost().IsCursorShown());
}

TFlashMovie::~TFlashMovie() { Stop(); }

bool TFlashMovie::Start(bool loop, bool translate, bool allowInput) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) {
        LogPrintf("TFlashMovie: the movie '%s' does not play: there is no window manager", mName.CStr());
        return false;
    }
    TWindowHost& application = manager->GetHost();
    mHost->mCursorShown = application.IsCursorShown();
    application.ShowCursor(false);
    std::string reason;
    if (!os::GetControlHostBackend().Initialize(reason) || !CreateControl(loop, translate, allowInput, reason)) {
        mHost->mControl.reset();
        mHost->mContainer.reset();
        mHost->mBlocker.reset();
        application.ShowCursor(mHost->mCursorShown);
        LogPrintf("TFlashMovie: the movie '%s' does not play: %s", mName.CStr(), reason.c_str());
        return false;
    }
    manager->SetDrawingSuspended(true);
    if (allowInput) {
        // The movie's own pointer is the system's arrow. Set only once the movie plays, so
        // that a failed start leaves the window's cursor as it was.
        os::SetWindowCursor(application.GetMainWindow(), os::TSystemCursor::kArrow);
        mHost->mTakesInput = true;
        manager->SetMovieInput(true);
    }
    if (TPlatform* platform = TPlatform::GetInstance()) platform->FlipToGdiSurface();
    return true;
}

bool TFlashMovie::CreateControl(bool loop, bool translate, bool allowInput, std::string& reason) {
    os::TWindowHandle window = TWindowManager::GetInstance()->GetHost().GetMainWindow();
    os::TRect client;
    if (!window || !os::GetClientRect(window, client)) {
        reason = "the program has no window to play it in";
        return false;
    }
    os::TControlHostBackend& backend = os::GetControlHostBackend();
    const char* programId = translate ? kTranslatingPlayer : kPlainPlayer;
    const int minimumVersion = translate ? kTranslatingVersion : kPlainVersion;
    if (!allowInput) mHost->mBlocker = backend.CreateInputBlocker(window, client);
    mHost->mContainer = backend.CreateControlWindow(window, client, programId);
    if (!mHost->mContainer) {
        reason = std::string("the player control ") + programId + " cannot be made";
        return false;
    }
    mHost->mControl = mHost->mContainer->GetAutomation();
    if (!mHost->mControl) {
        reason = "the player control cannot be driven";
        return false;
    }
    const int version = mHost->GetFlashVersion();
    if (version < minimumVersion) {
        reason = "the player is version " + std::to_string(version) + ", older than " + std::to_string(minimumVersion);
        return false;
    }
    return Setup(loop, translate, reason);
}

bool TFlashMovie::Setup(bool loop, bool translate, std::string& reason) {
    // The player reads the file itself, from the disk: the file layer's packs are out of its
    // reach.
    const std::string path = FindMovieFile(mName);
    if (path.empty()) {
        reason = std::string("no file assets/") + mName.CStr() + " or " + mName.CStr();
        return false;
    }
    if (!mHost->PutProperty("Movie", os::TAutomationValue::Text(os::Utf8ToUtf16(path))) ||
        !mHost->PutProperty("Loop", os::TAutomationValue::Bool(loop))) {
        reason = "the player refused the movie";
        return false;
    }
    // Untranslated, the player starts the movie by itself.
    return !translate || TranslateTexts(reason);
}

bool TFlashMovie::TranslateTexts(std::string& reason) {
    std::string names;
    if (!mHost->CallMethod("Stop") || !mHost->CallMethod("GetVariable", "textvarnames", nullptr, &names)) {
        reason = "the movie's text variables cannot be read";
        return false;
    }
    TWindowHost& application = TWindowManager::GetInstance()->GetHost();
    // Each name ends with ';'; what follows the last one is no name.
    for (size_t start = 0, end; (end = names.find(';', start)) != std::string::npos; start = end + 1) {
        const std::string name = names.substr(start, end - start);
        const TString text = application.GetString(name.c_str(), 0, nullptr);
        if (!mHost->CallMethod("SetVariable", name.c_str(), text.CStr())) {
            reason = "the movie's variable " + name + " cannot be set";
            return false;
        }
    }
    if (!mHost->CallMethod("Play")) {
        reason = "the player does not start the movie";
        return false;
    }
    return true;
}

bool TFlashMovie::IsPlaying() {
    bool playing = false;
    return mHost->GetBoolProperty("Playing", playing) && playing;
}

void TFlashMovie::Stop() {
    // Only a started movie has windows to take away and a screen to give back.
    if (!mHost->mContainer) return;
    TWindowManager* manager = TWindowManager::GetInstance();
    mHost->mControl.reset();
    mHost->mContainer.reset();
    if (manager) manager->SetDrawingSuspended(false);
    mHost->mBlocker.reset();
    TPlatform* platform = TPlatform::GetInstance();
    TRenderer* renderer = TRenderer::Peek();
    if (platform && renderer) {
        platform->ResetMouseCursor();
        // The movie's last picture would stay until the next frame: the screen goes black.
        TWindow* root = manager ? manager->GetRootWindow() : nullptr;
        if (root && renderer->BeginDraw(true)) {
            const float black[4] = {0, 0, 0, 0};
            renderer->FillRect(root->GetLocalRect(), black);
            renderer->EndDraw(true);
        }
        platform->ResetMouseCursor();
    }
    if (mHost->mTakesInput) {
        mHost->mTakesInput = false;
        if (manager) manager->SetMovieInput(false);
    }
    if (manager) manager->GetHost().ShowCursor(mHost->mCursorShown);
}

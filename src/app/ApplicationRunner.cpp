/*
 * Brings the program up in a fixed order, hands control to the game's start function and takes
 * everything down when that returns. A window backend comes first, because the application's
 * window needs one; then the application data, the main window, the sound and the display are
 * made, and the settings are filled in last. Each failure before the game starts leaves through
 * its own exit code, after the test harness has been told to quit where it was already loaded. The
 * application data belongs to a local pointer until the application object takes it over.
 */
#include "app/ApplicationRunner.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/Log.h"
#include "core/XmlNode.h"
#include "os/system/DynamicLibrary.h"
#include "os/system/Paths.h"
#include "os/window/SdlBackend.h"
#include "os/window/WindowBackend.h"
#include "app/CommandLine.h"
#include "app/PortalBridge.h"
#include "app/Settings.h"
#include "app/TApplication.h"

namespace {

constexpr const char* kNoXServer =
    "Cannot live in the host's window: no X server is reachable (-wnd= names an X11 window).\n";

class TTestHarness {
public:
    // The harness is optional: a missing file, a library that does not open or a missing entry
    // ends the call quietly with mWindow still null, which turns Quit into a no-op.
    void Load(const std::string& programFolder, const char** commandLine) {
        std::string path = programFolder + kTestHarnessName;
        if (!os::Exists(path) || !mLibrary.Open(path)) return;
        auto hook = reinterpret_cast<TTestHook>(mLibrary.Symbol(kTestHookName));
        if (!hook) return;
        mWindow = static_cast<os::TWindowHandle>(hook(commandLine));
        // A hook may leave the pointer null; an empty text takes its place so that the rest of the
        // run always has a string to read.
        if (!*commandLine) *commandLine = "";
    }
    void Quit() {
        if (mWindow) os::PostMessage(mWindow, os::kMsgQuit, 0, 0);
    }

private:
    os::DynamicLibrary mLibrary;
    os::TWindowHandle mWindow = nullptr;
};

// The result keeps its trailing slash, because callers append a file name directly:
// "/opt/game/run" gives "/opt/game/", and a bare "run" gives "./".
std::string ProgramFolder(const TStartArguments& arguments) {
    std::string program = arguments.executablePath.empty() ? os::GetExecutablePath() : arguments.executablePath;
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1);
}

void ReadSettingsFile() {
    TXmlNode root;
    root.ParseFile("settings.xml");
    TXmlNode* settings = root.FindChild("settings");
    // ParseFile's result is not looked at. What decides is whether a "settings" element is found;
    // without one the settings stay as they are.
    if (!settings) return;
    settings->RewindChildren();
    TString name;
    TXmlNode* child = nullptr;
    while (settings->NextChild(&name, &child)) {
        // The developer mode comes only from a code that checks out, never from a file.
        if (name == TString("cheatmode")) {
            LogPrintf("settings.xml: '%s' is set by the engine only, ignored", name.CStr());
            continue;
        }
        SetConfig(name, child->GetText());
    }
}

void ReadCommandLineOptions(const char* commandLine) {
    for (const auto& [key, value] : ParseOptionPairs(commandLine)) {
        // Only the guarded pair is dropped; the pairs after it are still applied.
        if (IsDeveloperCodeSetting(key)) {
            LogPrintf("Command line: '%s' guards a developer code and is not set from here, ignored", key.CStr());
            continue;
        }
        SetConfig(key, value);
    }
}

// SDL quietly falls back to an invisible window when there is no display; only a driver that
// was asked for by name (the tests' dummy driver) may run without one.
bool HasDisplay() {
    // A variable that is set but empty counts as not set.
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

int Run(const TStartArguments& given, TMainFunction main) {
    // Works on a copy, since the harness may replace the command line and the switches below may
    // change the single-instance flag.
    TStartArguments arguments = given;
    const char* commandLine = arguments.commandLine ? arguments.commandLine : "";
    std::string programFolder = ProgramFolder(arguments);
    // Declared before the application data and the application, so it is destroyed after them and
    // its library, which may own the command-line text, stays open for the whole run.
    TTestHarness harness;
    harness.Load(programFolder, &commandLine);
    arguments.commandLine = commandLine;

    bool embeddedSwitch = HasSwitch(commandLine, "-wnd=");
    TString cheatCode;
    bool cheat = CheatCodeFromCommandLine(commandLine, &cheatCode);
    // The flag is only ever raised here: a caller that already asked to skip the check keeps that
    // choice without any switch.
    if (embeddedSwitch || HasSwitch(commandLine, "--multiple")) arguments.skipSingleInstance = true;

    int exitCode = 0;
    std::unique_ptr<TApplicationData> ownedData = TApplicationData::Create(arguments, &exitCode);
    // The application object takes the data over below; until then a failure drops it here.
    TApplicationData* data = ownedData.get();
    if (!data) {
        harness.Quit();
        return exitCode;
    }
    if (embeddedSwitch) {
        uintptr_t number = 0;
        WindowNumberFromCommandLine(commandLine, &number);
        os::TWindowHandle parent = os::WindowHandleFromNumber(number);
        // A number that does not read as hexadecimal comes back as 0 and is treated like a window
        // that does not exist. Both messages below end in the same exit code, -1.
        if (!number || !os::IsWindow(parent)) {
            if (!os::ForeignWindowsReachable()) {
                std::fputs(kNoXServer, stderr);
            } else {
                std::fprintf(stderr, "The host window named by -wnd= does not exist.\n");
            }
            ownedData.reset();
            harness.Quit();
            return -1;
        }
        data->SetEmbedded(parent);
    }
    if (HasSwitch(commandLine, "-dovra")) SetPortalEditionDovra();
    if (HasSwitch(commandLine, "-brenlow")) SetPortalEditionBrenlow();
    // Has to be known before the window is made, because window creation enlarges a test host's
    // window to 960 x 720.
    if (HasSwitch(commandLine, "--axtest")) data->SetTestHost(true);

    auto application = std::make_unique<TApplication>(std::move(ownedData));
    if (!application->CreateMainWindow()) {
        // A host window that went away is the host's business (-1); no window at all is ours.
        os::TWindowHandle parent = data->GetExternalParent();
        int code = parent && !os::IsWindow(parent) ? -1 : 1;
        if (code == 1) std::fprintf(stderr, "Cannot open the program's window.\n");
        application.reset();
        harness.Quit();
        return code;
    }
    // A test host acts as its own host window, which can be set only now that the main window has
    // a handle.
    if (data->IsTestHost()) data->SetEmbedded(data->GetMainWindow());
    if (!application->InitSound()) LogPrintf("Sound could not start; going on without it");
    data->CreateDisplay();

    // These values go in before settings.xml and the command line are read, so an "installkey"
    // that a portal host passes in "options=" is applied after the program folder set here.
    SetConfig("installkey", TString(programFolder.c_str()));
    SetConfig("startupdir", data->GetStartupFolder());
    if (cheat) SetConfig("cheatcode", cheatCode);
    ReadSettingsFile();
    ReadCommandLineOptions(commandLine);
    if (IsJwMode(commandLine)) SetPortalEditionJw();

    main(*application, commandLine);

    harness.Quit();
    application.reset();
    return 0;
}

}  // namespace

int RunApplication(const TStartArguments& arguments, TMainFunction main) {
    bool ownBackend = false;
    // A backend installed by the caller is used as it is and left in place at the end; only one
    // started here is removed again.
    if (!os::GetWindowBackend()) {
        // This runs before Run replaces a null command line with an empty text; HasSwitch takes
        // null as "not found".
        const bool hosted = HasSwitch(arguments.commandLine, "-wnd=");
        std::unique_ptr<os::TWindowBackend> backend = HasDisplay() ? os::CreateSdlWindowBackend(hosted) : nullptr;
        if (!backend && hosted) {
            // A host that names a window it cannot give us gets its own code, as for a window
            // that does not exist.
            std::fputs(kNoXServer, stderr);
            return -1;
        }
        if (!backend) {
            std::fprintf(stderr, "Cannot open a window: there is no display (video could not start).\n");
            return 1;
        }
        os::SetWindowBackend(std::move(backend));
        ownBackend = true;
    }
    int exitCode = Run(arguments, main);
    // Removed only after Run has returned, when the application and its window no longer need the
    // backend.
    if (ownBackend) os::SetWindowBackend(nullptr);
    return exitCode;
}

int RunApplication(const char* commandLine, int showCommand, TMainFunction main, bool skipSingleInstance,
                   const TVersionInfo& version) {
    TStartArguments arguments;
    arguments.commandLine = commandLine;
    arguments.showCommand = showCommand;
    arguments.skipSingleInstance = skipSingleInstance;
    arguments.version = version;
    return RunApplication(arguments, main);
}

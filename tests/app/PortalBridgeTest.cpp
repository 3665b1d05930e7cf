// The portal bridge against a host window of another program on the scripted window layer:
// the texts it posts, the host commands in each edition, pauses taken out of the time, and
// the host's mute as the sound manager sees it.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/AppSeams.h"
#include "app/PortalBridge.h"
#include "core/FakeAppTime.h"
#include "os/window/ScriptedBackend.h"

namespace {

using namespace os;

// Keeps each volume factor in the order received. Muted looks at the last one, and a manager that
// was given none counts as not muted.
class RecordingSound : public TSoundSeam {
public:
    void SetHostVolumeFactor(float factor) override { factors.push_back(factor); }
    bool Muted() const { return !factors.empty() && factors.back() == 0.0f; }
    std::vector<float> factors;
};

enum class TEdition { kNone, kDovra, kBrenlow, kJw };

// Each test starts with a foreign window as both external parent and host window, a recording
// sound manager and no edition; the test enters an edition itself.
class PortalBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<TScriptedBackend>();
        // The window layer takes ownership on the next line, so this pointer is good only until
        // TearDown sets the backend to null.
        mBackend = backend.get();
        SetWindowBackend(std::move(backend));
        mHost = mBackend->AddForeignWindow(800, 600);
        SetHostExternalParent(mHost);
        SetHostWindow(mHost);
        SetHostSound(&mSound);
    }
    void TearDown() override {
        // The bridge is reset while the backend and mSound still exist, since it was given the
        // host window and the sound manager to work with.
        ResetPortalBridge();
        SetWindowBackend(nullptr);
    }

    static void Enter(TEdition edition) {
        switch (edition) {
            case TEdition::kNone: break;
            case TEdition::kDovra: SetPortalEditionDovra(); break;
            case TEdition::kBrenlow: SetPortalEditionBrenlow(); break;
            case TEdition::kJw: SetPortalEditionJw(); break;
        }
    }

    // The text the host can read back from what it was posted, and how many pieces it took.
    struct TReceived {
        std::string bytes;  // every byte of every piece, zero bytes included
        size_t pieces = 0;
        bool allPostedUserMessages = true;
    };
    // Rebuilds the byte stream from the queued messages: for each piece the four bytes of wParam,
    // low byte first, then those of lParam. The queue is emptied by the call, so a second call
    // counts only what came in between.
    TReceived Received() {
        TReceived received;
        for (const TScriptedBackend::TForeignMessage& m : mBackend->TakeForeignMessages()) {
            ++received.pieces;
            received.allPostedUserMessages &= m.window == mHost && m.message == kMsgUser && !m.sent;
            for (uint64_t word : {static_cast<uint64_t>(m.wParam), static_cast<uint64_t>(m.lParam)}) {
                EXPECT_LE(word, 0xFFFFFFFFu) << "a piece carries 32 bits in each parameter";
                for (int i = 0; i < 4; ++i) received.bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
            }
        }
        return received;
    }

    FakeAppTime mTime{1000};
    TScriptedBackend* mBackend = nullptr;
    TWindowHandle mHost = nullptr;
    RecordingSound mSound;
};

TEST_F(PortalBridgeTest, TextsGoOutInZeroFilledPiecesOfEightBytes) {
    SetPortalEditionBrenlow();  // no pause to get in the way
    // A text goes out with its terminator, so n characters take (n + 1) / 8 pieces, rounded up: 7
    // characters make 8 bytes and one piece, 8 make 9 bytes and two, 10 make 11 bytes and also
    // two.
    const struct {
        std::string text;
        size_t pieces;
    } cases[] = {
        {"", 1},           {"seven!!", 1},         {"eight!!!", 2},  // the second piece holds the terminator alone
        {"ABCDEFGHIJ", 2}, {kSessionReadyText, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PostHostMessage(c.text.c_str(), false);
        TReceived received = Received();
        EXPECT_TRUE(received.allPostedUserMessages);
        EXPECT_EQ(received.pieces, c.pieces);
        // Behind the text only zeros, never the bytes of the piece before.
        std::string expected = c.text;
        expected.resize(c.pieces * 8, '\0');
        EXPECT_EQ(received.bytes, expected);
    }
}

TEST_F(PortalBridgeTest, SessionReadyIsTwentyNineCharactersInFourMessages) {
    EXPECT_EQ(std::strlen(kSessionReadyText), 29u);
    SetPortalEditionDovra();
    SendSessionReady();
    // Each pair is one message, with the earlier characters in the lower bytes; ABCD, for one,
    // would be 0x44434241. The 29 characters and the terminator are 30 bytes, so two bytes of
    // filling complete the four pieces.
    const std::vector<std::pair<uintptr_t, intptr_t>> expected = {
        {0x73736553, 0x526E6F69}, {0x79646165, 0x643C2228}, {0x3E617461, 0x61642F3C}, {0x223E6174, 0x00000029}};
    std::vector<std::pair<uintptr_t, intptr_t>> posted;
    for (const auto& m : mBackend->TakeForeignMessages()) posted.emplace_back(m.wParam, m.lParam);
    EXPECT_EQ(posted, expected);
    SendSessionReady();
    EXPECT_TRUE(mBackend->TakeForeignMessages().empty()) << "once per run";
}

// One step of a host session: the session-ready text or a host command, and what holds after it.
struct TStep {
    int kind;  // 0: SendSessionReady
    bool paused;
    bool muted;
    size_t pieces = 0;  // posted to the host by the step
};

struct TSessionCase {
    const char* name;
    TEdition edition;
    std::vector<TStep> steps;
};

// Steps build on the state left by the ones before, so none can be moved or dropped alone. In the
// dovra session 2 and 3 put on and lift the host's mute, 4 pauses, and 5, 6, 7, 9 and 10 each end
// a pause. Command 7 also starts the session, which is why the sound returns there and not at the
// earlier 5. Commands 1, 8, 11 and 0x7FFFFFFF leave both states as they were.
const TSessionCase kSessions[] = {
    {"no edition: the bridge does nothing",
     TEdition::kNone,
     {{0, false, false}, {2, false, false}, {4, false, false}, {7, false, false}}},
    {"dovra",
     TEdition::kDovra,
     {
         {3, false, true},  // muted until the session starts, before anything is sent too
         {0, true, true, 4}, {3, true, true},    {5, false, true},  // the pause ends; the sound waits for the session
         {4, true, true},    {4, true, true},    {7, false, false}, {2, false, true},   {1, false, true},
         {3, false, false},  {4, true, true},    {6, false, false}, {4, true, true},    {9, false, false},
         {4, true, true},    {10, false, false}, {8, false, false}, {11, false, false}, {0x7FFFFFFF, false, false},
         {0, false, false},  // SessionReady goes once
     }},
    {"brenlow",
     TEdition::kBrenlow,
     {
         {0, false, false, 4},  // no pause, and sound from the start
         {2, false, true},
         {3, false, false},
         {4, true, true},
         {7, false, false},
         {4, true, true},
         {5, false, false},
         {1, false, false},
     }},
    {"-jw=",
     TEdition::kJw,
     {
         {0, false, false},  // nothing is sent, and the session counts as started
         {4, true, true},
         {5, false, false},
         {2, false, true},
         {7, false, true},
         {3, false, false},
     }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the bytes of the struct.
void PrintTo(const TSessionCase& session, std::ostream* out) { *out << session.name; }

class PortalSessionTest : public PortalBridgeTest, public ::testing::WithParamInterface<TSessionCase> {};

TEST_P(PortalSessionTest, HostCommandsPauseAndMute) {
    Enter(GetParam().edition);
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const TStep& step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i) + ", kind " + std::to_string(step.kind));
        if (step.kind == 0) {
            SendSessionReady();
        } else {
            OnHostCommand(static_cast<uintptr_t>(step.kind), 0);
        }
        EXPECT_EQ(IsHostPaused(), step.paused);
        EXPECT_EQ(mSound.Muted(), step.muted);
        // Received empties the queue, so the count covers this step alone, and a step without a
        // count expects that nothing was posted.
        EXPECT_EQ(Received().pieces, step.pieces);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, PortalSessionTest, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<TSessionCase>& session) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so the
                             // first case becomes noedition and "-jw=" becomes jw. The names have
                             // to stay distinct after this reduction.
                             for (const char* c = session.param.name; *c && *c != ':'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

TEST_F(PortalBridgeTest, MuteIsWantedForEachHostCondition) {
    // Muted by the host, paused by it, the session started: the sound is silenced for any of
    // the first two, and in the dovra edition until the third.
    const struct {
        TEdition edition;
        bool started, hostMuted, paused, silenced;
    } cases[] = {
        {TEdition::kDovra, false, false, false, true},   {TEdition::kDovra, false, true, false, true},
        {TEdition::kDovra, false, false, true, true},    {TEdition::kDovra, true, false, false, false},
        {TEdition::kDovra, true, true, false, true},     {TEdition::kDovra, true, false, true, true},
        {TEdition::kDovra, true, true, true, true},      {TEdition::kBrenlow, false, false, false, false},
        {TEdition::kBrenlow, false, true, false, true},  {TEdition::kBrenlow, false, false, true, true},
        {TEdition::kBrenlow, true, false, false, false}, {TEdition::kBrenlow, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edition == TEdition::kDovra ? "dovra" : "brenlow") + (c.started ? " started" : "") +
                     (c.hostMuted ? " muted" : "") + (c.paused ? " paused" : ""));
        // Starts each case afresh: the edition, mute and pause of the last case go, and its
        // factors with them, since Muted could otherwise judge by a factor from the case before.
        ResetPortalBridge();
        mSound.factors.clear();
        SetHostSound(&mSound);
        Enter(c.edition);
        // Command 7 comes before 4 because it also ends a pause in force, which would undo the
        // paused condition.
        if (c.started) OnHostCommand(7, 0);
        if (c.hostMuted) OnHostCommand(2, 0);
        if (c.paused) OnHostCommand(4, 0);
        UpdateHostMute();
        EXPECT_EQ(mSound.Muted(), c.silenced);
    }
}

TEST_F(PortalBridgeTest, ASoundManagerMadeLaterGetsTheMuteInForce) {
    // No manager is there when the mute is decided, so the bridge has to remember it until
    // SetHostSound brings one.
    SetHostSound(nullptr);
    SetPortalEditionDovra();
    OnHostCommand(2, 0);
    RecordingSound later;
    SetHostSound(&later);
    EXPECT_EQ(later.factors, std::vector<float>{0.0f});
    // The session starts, but the host's own mute still holds. The list checked below has no
    // second 0.0 for this step, so an unchanged factor is not sent again.
    OnHostCommand(7, 0);
    OnHostCommand(3, 0);
    EXPECT_EQ(later.factors, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(PortalBridgeTest, OnlyTheFirstOfRepeatedPausesCountsAndItsLengthOnce) {
    SetPortalEditionDovra();
    OnHostCommand(7, 0);
    const uint32_t start = GetAppTime();
    OnHostCommand(4, 0);
    mTime.Advance(300);
    OnHostCommand(4, 0);  // already paused: the pause keeps its start
    mTime.Advance(200);
    OnHostCommand(5, 0);
    OnHostCommand(5, 0);  // not paused: nothing to end
    // 300 and 200 make 500: the second pause command did not move the start. The application clock
    // leaves those 500 out and stands where it was before the pause.
    EXPECT_EQ(GetHostPausedTime(), 500u);
    EXPECT_EQ(GetAppTime(), start);
    mTime.Advance(40);
    OnHostCommand(6, 0);
    EXPECT_EQ(GetAppTime(), start + 40);
}

TEST_F(PortalBridgeTest, PausesOutsideAnEditionAreNotReported) {
    HostPauseBegin();
    mTime.Advance(100);
    EXPECT_FALSE(IsHostPaused());
    EXPECT_EQ(GetHostPausedTime(), 0u);
    HostPauseEnd();
}

TEST_F(PortalBridgeTest, APauseOfTheJwHostReleasesTheMouse) {
    TWindowCreateInfo info;
    info.style |= kStyleVisible;
    TWindowHandle window = CreateWindow(info);
    for (TEdition edition : {TEdition::kDovra, TEdition::kJw}) {
        ResetPortalBridge();
        Enter(edition);
        SetCapture(window);
        OnHostCommand(4, 0);
        // One check covers both editions: the capture must be gone for jw and still held for
        // dovra.
        EXPECT_EQ(GetCapture() == nullptr, edition == TEdition::kJw);
        ReleaseCapture();
    }
}

TEST_F(PortalBridgeTest, WithoutAHostWindowTheDovraSessionNeitherWaitsNorStaysSilent) {
    TWindowCreateInfo info;
    const TWindowHandle own = CreateWindow(info);
    const TWindowHandle gone = mBackend->AddForeignWindow(800, 600);
    mBackend->RemoveForeignWindow(gone);
    const struct {
        const char* name;
        TWindowHandle externalParent;
        TWindowHandle hostWindow;  // the main window's parent
    } cases[] = {
        {"no -wnd=", nullptr, nullptr},
        {"the host window went", gone, gone},
        {"the own window standing in for a host (--axtest)", own, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPortalBridge();
        mSound.factors.clear();
        SetHostSound(&mSound);
        // Both handles are in place before the edition is entered and the session text is asked
        // for, as the outcome depends on whether a living foreign host is there.
        SetHostExternalParent(c.externalParent);
        SetHostWindow(c.hostWindow);
        SetPortalEditionDovra();
        SendSessionReady();
        EXPECT_FALSE(IsHostPaused());
        EXPECT_FALSE(mSound.Muted());
        EXPECT_TRUE(mBackend->TakeForeignMessages().empty());
    }
    // A text posted to the own window would not be among the messages for foreign windows, so it
    // has to be looked for in the window's own queue.
    TMsg msg;
    EXPECT_FALSE(PeekMessage(msg, own, 0, 0, kPeekRemove)) << "nothing posted to the own window either";
}

TEST_F(PortalBridgeTest, FullScreenRequestsAndForwardedMessagesAreSentToTheParent) {
    // Unlike the session texts, these go out as sent messages, with 1 or 0 in wParam for full
    // screen on or off. A forwarded message keeps its number and both parameters.
    SendHostFullScreen(true);
    EXPECT_TRUE(GetHostFullScreen());
    SendHostFullScreen(false);
    ForwardToHost(kMsgUser + 2, 5, 6);
    std::vector<std::tuple<uint32_t, uintptr_t, intptr_t, bool>> sent;
    for (const auto& m : mBackend->TakeForeignMessages()) sent.emplace_back(m.message, m.wParam, m.lParam, m.sent);
    EXPECT_EQ(sent, (std::vector<std::tuple<uint32_t, uintptr_t, intptr_t, bool>>{
                        {kMsgUser, 1, 0, true}, {kMsgUser, 0, 0, true}, {kMsgUser + 2, 5, 6, true}}));
}

}  // namespace

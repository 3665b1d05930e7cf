/*
 * Stands in for the platform's control host so that tests can see and steer what a movie host
 * does. The code under test asks TFakeControlHost for an input blocker and a control window, gets
 * the player from the window through GetAutomation, and drives it by looking up a member's id and
 * then invoking it. The host records the making and the end of windows in `events`, while the
 * player records requests in `calls`. Tests set the host's fields before a movie starts, because
 * CreateControlWindow copies them into a new player. Windows and blockers write to the host when
 * they die, so the host must outlive them.
 */
#pragma once
// A control host with a movie player control of our own in place of the platform's (which
// has none): it records what the movie host asks of it, and each step can be made to fail.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "os/controlhost/ControlHost.h"

namespace uitest {

// The player's members by name; what is asked of them is written to `calls`, one line each:
// "put Movie=<path>", "get Playing", "call SetVariable(title, Hello)", ...
class TFakePlayer : public os::TAutomation {
public:
    // Matches the exact spelling against kMembers and hands out the index, so "Playing" gets id 2.
    // A name listed in `unknown` is reported as missing, so a caller that respects the answer
    // never reaches Invoke and nothing is written to `calls`.
    bool GetMemberId(const std::u16string& name, int32_t& id) override {
        const std::string ascii = os::Utf16ToUtf8(name);
        for (size_t i = 0; i < std::size(kMembers); ++i) {
            if (ascii == kMembers[i] && !unknown.count(ascii)) {
                id = static_cast<int32_t>(i);
                return true;
            }
        }
        return false;
    }
    // The id must be one that GetMemberId gave out, because it indexes kMembers directly. The
    // arguments are turned into text first, so a bool put to Loop is recorded as "put Loop=true".
    bool Invoke(int32_t id, os::TInvokeKind kind, const std::vector<os::TAutomationValue>& arguments,
                os::TAutomationValue& result) override {
        const std::string member = kMembers[id];
        std::string line = kind == os::TInvokeKind::kPropertyPut   ? "put " + member + "="
                           : kind == os::TInvokeKind::kPropertyGet ? "get " + member
                                                                   : "call " + member;
        std::vector<std::string> texts;
        for (const os::TAutomationValue& a : arguments) {
            texts.push_back(a.kind == os::TAutomationValue::TKind::kText   ? os::Utf16ToUtf8(a.text)
                            : a.kind == os::TAutomationValue::TKind::kBool ? (a.flag ? "true" : "false")
                                                                           : std::to_string(a.number));
            // Arguments of every kind add an entry here, so a test finds its texts by counting
            // back from the end.
            wideArguments.push_back(a.text);
        }
        if (kind == os::TInvokeKind::kPropertyPut) line += texts.at(0);
        if (kind == os::TInvokeKind::kMethod && !texts.empty()) {
            line += "(";
            for (size_t i = 0; i < texts.size(); ++i) line += (i ? ", " : "") + texts[i];
            line += ")";
        }
        // Recorded before the check of `failing`, so a refused request still shows up in `calls`.
        calls.push_back(line);
        if (failing.count(member)) return false;
        if (member == "Playing") result = os::TAutomationValue::Bool(playing);
        // The major version sits above the low 16 bits: version 9 gives 0x9002C, and shifting that
        // right by 16 gives 9 again.
        if (member == "FlashVersion") result = os::TAutomationValue::Int((version << 16) | 0x2C);
        // Other variable names also succeed, but leave the result as the caller passed it in.
        if (member == "GetVariable" && texts.size() == 1 && texts[0] == "textvarnames")
            result = os::TAutomationValue::Text(os::Utf8ToUtf16(textVariableNames));
        return true;
    }
    bool Called(const std::string& line) const {
        for (const std::string& l : calls)
            if (l == line) return true;
        return false;
    }

    // A member's position is its id, from 0 for Movie to 7 for FlashVersion.
    static constexpr const char* kMembers[] = {"Movie", "Loop",        "Playing",     "Stop",
                                               "Play",  "GetVariable", "SetVariable", "FlashVersion"};
    int version = 9;
    bool playing = true;
    std::string textVariableNames;
    std::set<std::string> unknown, failing;
    std::vector<std::string> calls;
    // Every text argument as it came, in UTF-16.
    std::vector<std::u16string> wideArguments;
};

class TFakeControlHost : public os::TControlHostBackend {
public:
    // The host's own record of its windows: "blocker made 0,0,640,480", "control gone", ...
    std::vector<std::string> events;

    bool Initialize(std::string& reason) override {
        ++initializations;
        if (!ready) reason = "the fake host is not ready";
        return ready;
    }
    // The attempt and the parent are recorded even when canMakeControl is false; in that case
    // `player` still points at the player made before, if there was one.
    std::unique_ptr<os::TControlWindow> CreateControlWindow(os::TWindowHandle parent, const os::TRect& rect,
                                                            const std::string& programId) override {
        events.push_back("control made " + Rect(rect) + " " + programId);
        lastParent = parent;
        if (!canMakeControl) return nullptr;
        player = std::make_shared<TFakePlayer>();
        player->version = version;
        player->textVariableNames = textVariableNames;
        player->unknown = unknown;
        player->failing = failing;
        // Without automation the window holds no player, though the host keeps the new one in
        // `player`.
        return std::make_unique<TWindow>(*this, rect, offersAutomation ? player : nullptr);
    }
    std::unique_ptr<os::TInputBlocker> CreateInputBlocker(os::TWindowHandle parent, const os::TRect& rect) override {
        events.push_back("blocker made " + Rect(rect));
        lastParent = parent;
        return std::make_unique<TBlocker>(*this);
    }

    // What the next player is like.
    bool ready = true, canMakeControl = true, offersAutomation = true;
    int version = 9;
    std::string textVariableNames;
    std::set<std::string> unknown, failing;

    int initializations = 0;
    int liveControls = 0, liveBlockers = 0;
    bool containerGone = false;  // the window went by itself: its rectangle cannot be read
    os::TWindowHandle lastParent = nullptr;
    // The latest player; this reference keeps it readable after its window has gone.
    std::shared_ptr<TFakePlayer> player;

private:
    static std::string Rect(const os::TRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    class TWindow : public os::TControlWindow {
    public:
        TWindow(TFakeControlHost& host, const os::TRect& rect, std::shared_ptr<TFakePlayer> player)
            : mHost(host), mRect(rect), mPlayer(std::move(player)) {
            ++mHost.liveControls;
        }
        ~TWindow() override {
            --mHost.liveControls;
            // Two references are normal here, the host's `player` and this window's mPlayer, which
            // is released only after the destructor body. A third means that the code under test
            // still holds the player while its window goes.
            mHost.events.push_back(std::string("control gone") + (mPlayer.use_count() > 2 ? " while held" : ""));
        }
        // The rectangle is filled in even when the answer is false, so callers have to go by the
        // return value.
        bool GetRect(os::TRect& rect) override {
            rect = mRect;
            return !mHost.containerGone;
        }
        std::shared_ptr<os::TAutomation> GetAutomation() override { return mPlayer; }

    private:
        TFakeControlHost& mHost;
        os::TRect mRect;
        std::shared_ptr<TFakePlayer> mPlayer;
    };
    class TBlocker : public os::TInputBlocker {
    public:
        explicit TBlocker(TFakeControlHost& host) : mHost(host) { ++mHost.liveBlockers; }
        ~TBlocker() override {
            --mHost.liveBlockers;
            mHost.events.push_back("blocker gone");
        }

    private:
        TFakeControlHost& mHost;
    };
};

}  // namespace uitest

#pragma once
// What the played route needs around the program: a hiscore server on the loopback address
// that speaks the game's protocol and keeps every submission it was sent, golden frames with
// the parts that change from run to run painted over, and the board player.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "BoardPlayer.h"
#include "LoopbackServer.h"
#include "PlaySupport.h"
#include "TPlayer.h"

namespace e2e {

// The score document of a submission, as the server deciphers it.
struct TSubmission {
    std::string document;
    std::string Attribute(const std::string& name) const;
};

// The server keeps a table of three other players, each better than any score the route
// makes, and adds each score sent to it.
class THiscoreServer {
public:
    // `key` is the game's cipher key (settings.xml's "encryptionkey").
    explicit THiscoreServer(std::string key);
    bool Listening() const { return mServer.IsListening(); }
    // The address as the game reads it from hiscoreserver.txt.
    std::string Address() const { return mServer.Url("/go/hiscore"); }
    std::vector<TSubmission> Submissions();
    std::vector<std::string> Queries();

private:
    test::LoopbackReply Answer(const test::LoopbackRequest& request);

    std::string mKey;
    std::mutex mMutex;
    std::vector<TSubmission> mSubmissions;
    std::vector<std::pair<std::string, int>> mTable;
    std::vector<std::string> mQueries;
    test::LoopbackServer mServer;
};

// Compares a frame with tests/e2e/golden/<name>.png, the boxes painted over in a check
// pattern on both first (UPDATE_GOLDEN=1 writes the painted frame), so that what varies from
// run to run (the board of a game in play, a clock, a blinking caret) stays out and the
// golden shows what was left out.
void ExpectGoldenFrame(const harness::TFrame& frame, const std::string& name,
                       const std::vector<harness::TBox>& varying = {});

// The parts of `box` that `cover` leaves free (all of it for an empty cover); a cover with
// corners rounded over `corner` pixels leaves those corners' squares free too.
std::vector<harness::TBox> Outside(const harness::TBox& box, const harness::TBox& cover, int corner = 0);

// The value of an element of an XML text ("encryptionkey" of settings.xml); empty when absent.
std::string ElementText(const std::string& xml, const std::string& element);

}  // namespace e2e

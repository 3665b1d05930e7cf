/*
 * Plays the hiscore server's part for the route from a table in memory, and prepares frames for
 * the golden comparison. Each request goes through Answer, which picks a reply by the query's
 * "action" and records the query and any deciphered submission. One mutex guards these records,
 * and Submissions and Queries take it as well to hand out copies. For the pictures, Outside cuts a
 * box down to what a dialog leaves visible, and ExpectGoldenFrame paints over the boxes it is
 * given.
 */
#include "RouteSupport.h"

#include <algorithm>
#include <cstdlib>

#include "core/TCipher.h"
#include "support/GoldenImage.h"

namespace e2e {

namespace {

// A form value: '+' is a blank, %XX a byte.
std::string FormDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // A '%' with fewer than two characters after it is kept as it is. In "a%20b" the 20 is
            // read as hexadecimal 32, a blank, and the index skips both digits.
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string QueryValue(const std::string& query, const std::string& key) {
    size_t at = 0;
    while (at <= query.size()) {
        // The last pair has no '&' after it, so its end is the query's size, and the next start,
        // one past that, ends the loop.
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        // The value is decoded only after the split, so an encoded '&' or '=' inside it cannot cut
        // it short. The first pair with the key wins.
        if (pair.rfind(key + "=", 0) == 0) return FormDecode(pair.substr(key.size() + 1));
        at = end + 1;
    }
    return {};
}

// The server's two tables and a few rows of other players.
constexpr const char* kTables =
    "<hiscore><tables><table table=\"all\" name=\"All time\"/><table table=\"week\" name=\"This week\"/></tables>"
    "</hiscore>";
// The table as a reply, best first; the players of the account submissions show their marker.
std::string ScoresReply(std::vector<std::pair<std::string, int>> table) {
    // The table is sorted as a copy, so the server's own rows stay in the order they came; equal
    // scores keep that order in the reply.
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string body = "<hiscore><scores>";
    for (size_t i = 0; i < table.size(); ++i) {
        body += "<score name=\"" + table[i].first + "\" score=\"" + std::to_string(table[i].second) + "\" rank=\"" +
                std::to_string(i + 1) + "\" anonymous=\"" + (i % 2 ? "true" : "false") + "\" guid=\"g" +
                std::to_string(i) + "\"/>";
    }
    return body + "</scores></hiscore>";
}

}  // namespace

std::string TSubmission::Attribute(const std::string& name) const {
    // The blank in front keeps "name" from matching the end of a longer attribute name.
    const std::string marker = " " + name + "=\"";
    const size_t at = document.find(marker);
    if (at == std::string::npos) return {};
    const size_t start = at + marker.size();
    return document.substr(start, document.find('"', start) - start);
}

THiscoreServer::THiscoreServer(std::string key)
    : mKey(std::move(key)),
      mTable{{"Rowan", 99100}, {"Mira", 98420}, {"Ilse", 97020}},
      mServer([this](const test::LoopbackRequest& request) { return Answer(request); }) {}

test::LoopbackReply THiscoreServer::Answer(const test::LoopbackRequest& request) {
    const std::string query = request.Query();
    const std::string action = QueryValue(query, "action");
    test::LoopbackReply reply;
    std::lock_guard<std::mutex> lock(mMutex);
    mQueries.push_back(query);
    if (action == "tables") {
        reply.body = kTables;
    } else if (action == "submit") {
        TCipher cipher(TString(mKey.c_str()));
        const TSubmission sent{cipher.DecryptString(TString(QueryValue(query, "score").c_str())).CStr()};
        mSubmissions.push_back(sent);
        const int score = std::atoi(sent.Attribute("score").c_str());
        // Rows are counted before the new one joins them, and only strictly higher scores count: a
        // score of 500 against the three starting rows gets rank 4.
        const auto better =
            std::count_if(mTable.begin(), mTable.end(), [&](const auto& row) { return row.second > score; });
        mTable.emplace_back(sent.Attribute("name"), score);
        reply.body = "<hiscore><score rank=\"" + std::to_string(better + 1) + "\"/></hiscore>";
    } else {
        // Any other action, or none, gets the whole table with the submitted scores in it.
        reply.body = ScoresReply(mTable);
    }
    return reply;
}

std::vector<TSubmission> THiscoreServer::Submissions() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSubmissions;
}

std::vector<std::string> THiscoreServer::Queries() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueries;
}

void ExpectGoldenFrame(const harness::TFrame& frame, const std::string& name,
                       const std::vector<harness::TBox>& varying) {
    // The painting is done on a copy, so the caller can still keep the untouched frame as a
    // screenshot.
    std::vector<uint32_t> pixels = frame.pixels;
    for (const harness::TBox& box : varying) {
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, frame.height); ++y) {
            // Boxes are clipped to the frame. The 8-pixel squares are counted from the frame's
            // corner, not the box's, so overlapping boxes paint the same pattern in any order.
            for (int x = std::max(box.left, 0); x < std::min(box.right, frame.width); ++x)
                pixels[static_cast<size_t>(y) * frame.width + x] = ((x / 8 + y / 8) % 2) ? 0xFFFF00FFu : 0xFF404040u;
        }
    }
    ExpectGoldenImage(name, pixels, frame.width, frame.height);
}

std::vector<harness::TBox> Outside(const harness::TBox& box, const harness::TBox& cover, int corner) {
    if (cover.Width() <= 0 || cover.right <= box.left || cover.left >= box.right || cover.bottom <= box.top ||
        cover.top >= box.bottom)
        return {box};
    std::vector<harness::TBox> parts;
    // The side strips span only the rows shared with the cover, so no strip overlaps another. Box
    // {0,0,100,100} with cover {20,30,60,70} gives {0,0,100,30} above, {0,70,100,100} below,
    // {0,30,20,70} left and {60,30,100,70} right.
    const int top = std::max(box.top, cover.top), bottom = std::min(box.bottom, cover.bottom);
    if (box.top < cover.top) parts.push_back({box.left, box.top, box.right, cover.top});
    if (cover.bottom < box.bottom) parts.push_back({box.left, cover.bottom, box.right, box.bottom});
    if (box.left < cover.left) parts.push_back({box.left, top, cover.left, bottom});
    if (cover.right < box.right) parts.push_back({cover.right, top, box.right, bottom});
    if (corner <= 0) return parts;
    const harness::TBox corners[] = {{cover.left, cover.top, cover.left + corner, cover.top + corner},
                                     {cover.right - corner, cover.top, cover.right, cover.top + corner},
                                     {cover.left, cover.bottom - corner, cover.left + corner, cover.bottom},
                                     {cover.right - corner, cover.bottom - corner, cover.right, cover.bottom}};
    // A box wholly under the cover has no strips, but may still show through a rounded corner, so
    // each square's overlap with the box is added.
    for (const harness::TBox& square : corners) {
        const harness::TBox common = {std::max(box.left, square.left), std::max(box.top, square.top),
                                      std::min(box.right, square.right), std::min(box.bottom, square.bottom)};
        if (common.left < common.right && common.top < common.bottom) parts.push_back(common);
    }
    return parts;
}

std::string ElementText(const std::string& xml, const std::string& element) {
    // Only a tag without attributes matches, and the text runs to the first closing tag after it.
    const std::string open = "<" + element + ">";
    const size_t start = xml.find(open);
    if (start == std::string::npos) return {};
    const size_t from = start + open.size();
    const size_t end = xml.find("</" + element + ">", from);
    return end == std::string::npos ? std::string() : xml.substr(from, end - from);
}

}  // namespace e2e

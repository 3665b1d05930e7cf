/*
 * Builds the XML document that submits a score and reads the XML the server replies with. A reply
 * goes through CheckHiscoreReply first; the hiscore node it finds is what ReadServerScores and
 * ReadCategories then search. That node comes out of the caller's document, which has to be kept
 * while the node is in use.
 */
#include "hiscore/HiscoreProtocol.h"

#include "core/Log.h"
#include "core/XmlNode.h"
#include "hiscore/ScoreText.h"

#include <string>

namespace {

void SetIfNotEmpty(TXmlNode* node, const char* name, const TString& value) {
    if (!value.IsEmpty()) node->SetAttribute(name, value.CStr());
}

// A server's text as one log line: control characters would let it forge lines of its own.
TString ForLog(const TString& text) {
    std::string line = text.CStr();
    // The comparison is unsigned so that bytes from 0x80 up, as in UTF-8 text, are kept where char
    // is signed.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return TString(line.c_str());
}

// The server's attribute names are not those of the local file: data and ver here are gameData and
// version there.
TScoreEntry ReadServerRow(TXmlNode* node) {
    TScoreEntry row;
    row.name = node->GetAttribute("name");
    row.gameData = node->GetAttribute("data");
    row.serverData = node->GetAttribute("serverData");
    row.version = node->GetAttribute("ver");
    row.guid = node->GetAttribute("guid");
    row.anonymous = node->GetAttribute("anonymous") == TString("true");
    row.score = ParseScoreInt(node->GetAttribute("score"));
    row.rank = ParseScoreInt(node->GetAttribute("rank"));
    return row;
}

}  // namespace

TString BuildSubmissionDocument(const TScoreEntry& row, const char* name, const char* password, const TString& gameMode,
                                const TString& gameName) {
    TXmlNode score("score");
    score.SetAttribute("guid", row.guid.CStr());
    // A password goes out only together with a name; without a name both are left out.
    if (name && *name) {
        score.SetAttribute("name", name);
        if (password && *password) score.SetAttribute("password", password);
    }
    score.SetAttribute("type", gameMode.CStr());
    SetIfNotEmpty(&score, "game", gameName);
    score.SetIntAttribute("score", row.score);
    SetIfNotEmpty(&score, "data", row.gameData);
    SetIfNotEmpty(&score, "ver", row.version);
    TString element = score.ToString();
    // The server data goes in as raw text, not as an attribute, so its markup becomes the content
    // of the element: <a/> ends up just before the last </score>. If that tag is not found, the
    // element stays as it is.
    if (!row.serverData.IsEmpty()) {
        int close = element.Find(TString("</score>"), TString::kBackwards);
        if (close >= 0) element = element.Substr(0, close) + row.serverData + element.Substr(close);
    }
    return TString("<?xml version=\"1.0\"?>\n") + element;
}

bool CheckHiscoreReply(const TString& reply, TXmlNode* document, TXmlNode** hiscore, TString* errorText) {
    *errorText = "";
    document->ParseString(reply.CStr(), static_cast<size_t>(reply.Length()));
    *hiscore = document->FindChild("hiscore");
    if (!*hiscore) {
        LogPrintf("HiScore XML parsing error!\n");
        return false;
    }
    // The message is looked for first, so it wins over a protocol error in the same reply. It is
    // the one failure that fills errorText; the others are only logged.
    if (TXmlNode* message = (*hiscore)->FindChild("message")) {
        *errorText = message->GetText();
        LogPrintf("HiScore User Message: %s\n", ForLog(*errorText).CStr());
        return false;
    }
    if (TXmlNode* error = (*hiscore)->FindChild("protocolError")) {
        LogPrintf("HiScore Protocol Error: %s\n", ForLog(error->GetText()).CStr());
        return false;
    }
    return true;
}

bool ReadServerScores(TXmlNode* hiscore, std::vector<TScoreEntry>* rows, int* ownRow) {
    rows->clear();
    *ownRow = -1;
    TXmlNode* scores = hiscore->FindChild("scores");
    if (!scores) {
        LogPrintf("HiScores parsed incorrectly\n");
        return false;
    }
    scores->RewindChildren();
    TString name;
    TXmlNode* child = nullptr;
    while (scores->NextChild(&name, &child)) {
        if (name != TString("score")) continue;
        // The index is taken before the row is added, so it is that row's own place: the third
        // score element gives 2. Later rows marked the same way do not change it.
        if (*ownRow < 0 && child->GetAttribute("account") == TString("true")) *ownRow = static_cast<int>(rows->size());
        rows->push_back(ReadServerRow(child));
    }
    return true;
}

bool ReadCategories(TXmlNode* hiscore, std::vector<TScoreCategory>* categories) {
    categories->clear();
    TXmlNode* tables = hiscore->FindChild("tables");
    // The list is already empty at this point. A tables element with no table in it also leaves it
    // empty, but returns true.
    if (!tables) return false;
    tables->RewindChildren();
    TString name;
    TXmlNode* child = nullptr;
    while (tables->NextChild(&name, &child)) {
        if (name != TString("table")) continue;
        categories->push_back({child->GetAttribute("table"), child->GetAttribute("name")});
    }
    return true;
}

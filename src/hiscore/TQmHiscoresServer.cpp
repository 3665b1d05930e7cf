// The server half of TQmHiscores: requests, submissions and reading their replies.

#include "core/Log.h"
#include "core/XmlNode.h"
#include "hiscore/HiscoreProtocol.h"
#include "hiscore/ScoreText.h"
#include "hiscore/THttpRequest.h"
#include "hiscore/TQmHiscores.h"
#include "hiscore/TQmHiscoresData.h"

#include <vector>

namespace {

constexpr const char* kConnectError = "Unable to connect to server. Please try again later.";
constexpr const char* kNothingToSubmitError = "There is no new score to submit.";
constexpr const char* kInvalidLogin = "hiscore.error.invalidUsernameOrPassword";

const char* OrNull(const TString& text) { return text.IsEmpty() ? nullptr : text.CStr(); }

bool Contains(const TString& text, const char* part) { return text.Find(TString(part)) >= 0; }

}  // namespace

// Must run before a request's own parameters are added, because SetUrl drops the previous request
// and everything added so far. The address is set up for GET, so the parameters land in its query.
// With a local server the description is still built but not started.
void TQmHiscoresData::BeginRequest() {
    http->SetUrl(serverAddress.CStr(), false, nullptr);
    http->AddParam("lang", language.CStr());
    http->AddParam("ver", kHiscoreProtocolVersion);
}

// Maps the local library's numbers onto the HTTP ones, so Poll compares one set: 0 becomes
// kRunning, 1 becomes kComplete, and anything else, such as 2 or -1, becomes kFailed.
int TQmHiscoresData::PollStatus() {
    if (localServer) {
        int status = localServer->GetStatus();
        return status == 0 ? THttpRequest::kRunning : status == 1 ? THttpRequest::kComplete : THttpRequest::kFailed;
    }
    return http->GetStatus();
}

TString TQmHiscoresData::PollReply() {
    if (localServer) return localServer->GetContents();
    const char* data = http->GetData();
    return TString(data ? data : "");
}

// The most specific text wins: errorText from a reply, then defaultError when one is set, then the
// built-in connection message.
TString TQmHiscoresData::FailureText() const {
    if (!errorText.IsEmpty()) return errorText;
    if (!defaultError.IsEmpty()) return defaultError;
    return TString(kConnectError);
}

bool TQmHiscoresData::HandleScoresReply() {
    serverList.clear();
    ownRow = -1;
    TXmlNode document;
    TXmlNode* hiscore = nullptr;
    bool ok =
        CheckHiscoreReply(reply, &document, &hiscore, &errorText) && ReadServerScores(hiscore, &serverList, &ownRow);
    if (ok) return true;
    // Whatever ReadServerScores put in before failing is dropped, so a false result leaves an
    // empty list and ownRow at -1.
    serverList.clear();
    ownRow = -1;
    // These two causes replace the text the check left in errorText. The missing type is tested
    // first, so it is reported even when the categories are empty as well.
    if (Contains(reply, "Missing required parameter: type"))
        errorText = "Score request failed because game mode is not valid";
    else if (categories.empty())
        errorText = "Score request failed because no category information has been received yet";
    return false;
}

bool TQmHiscoresData::HandleCategoriesReply() {
    // The list is emptied before the reply is checked, so after a refused reply GetCategoryCount
    // gives 0 and RequestScores leaves the table out.
    categories.clear();
    TXmlNode document;
    TXmlNode* hiscore = nullptr;
    if (!CheckHiscoreReply(reply, &document, &hiscore, &errorText)) return false;
    return ReadCategories(hiscore, &categories);
}

// scoreReturned is written only for a final reply. An interim one also returns true but leaves it
// untouched, so the caller should set it beforehand.
bool TQmHiscoresData::HandleSubmitReply(bool* scoreReturned) {
    TXmlNode document;
    TXmlNode* hiscore = nullptr;
    if (!CheckHiscoreReply(reply, &document, &hiscore, &errorText)) {
        // A refused login drops the remembered account, and the file is rewritten only when there
        // was one. submissionPlayer is used because userName may have changed since the request
        // was sent.
        if (Contains(reply, kInvalidLogin) && AccountOf(submissionPlayer)) {
            ForgetAccount(submissionPlayer);
            SaveLocal();
        }
        return false;
    }
    // A reply with medals is an interim answer: the score counts as sent only without them.
    if (!hiscore->FindChild("medals")) {
        auto found = localTables.find(submissionMode);
        if (found != localTables.end()) {
            // All the player's rows in this table are marked, not just the one sent: with rows of
            // 900 and 700, sending 900 marks both, and SubmitScore then finds nothing until a new
            // score is added.
            for (TScoreEntry& row : found->second->rows)
                if (row.name == submissionPlayer) row.submitted = true;
        }
        SaveLocal();
        if (scoreReturned) *scoreReturned = hiscore->FindChild("score") != nullptr;
    }
    return true;
}

void TQmHiscores::RequestCategories() {
    mData->BeginRequest();
    mData->http->AddParam("action", "tables");
    mData->http->AddParam("game", mData->gameName.CStr());
    mData->requestKind = TQmHiscoresData::kCategoriesRequest;
    if (mData->localServer)
        mData->localServer->RequestCategoryInformation(mData->gameName.CStr());
    else
        mData->http->Start(THttpRequest::kFlagNoCache);
}

int TQmHiscores::GetCategoryCount() { return static_cast<int>(mData->categories.size()); }

bool TQmHiscores::GetCategoryName(int index, char* buffer, int size) {
    if (!buffer || index < 0 || index >= static_cast<int>(mData->categories.size())) return false;
    CopyCut(buffer, size, EscapeMarkup(mData->categories[static_cast<size_t>(index)].displayName.CStr()).CStr());
    return true;
}

void TQmHiscores::RequestScores(int category) {
    // With three categories, 0 to 2 send that category's tableId, while -1 or 3 leaves the table
    // parameter out.
    bool validCategory = category >= 0 && category < static_cast<int>(mData->categories.size());
    TString table = validCategory ? mData->categories[static_cast<size_t>(category)].tableId : TString();
    mData->BeginRequest();
    TSimpleHttp* http = mData->http.get();
    http->AddParam("action", "get");
    http->AddParam("game", mData->gameName.CStr());
    http->AddParam("type", mData->gameMode.CStr());
    if (validCategory) http->AddParam("table", table.CStr());
    http->AddParamInt("numScores", kServerScoreCount);
    // SubmitScore fills accountName when a password was given; while it is empty, the request
    // names no user.
    if (!mData->accountName.IsEmpty()) http->AddParam("username", mData->accountName.CStr());
    mData->requestKind = TQmHiscoresData::kScoresRequest;
    if (mData->localServer)
        mData->localServer->RequestScores(mData->gameName.CStr(), mData->gameMode.CStr(), OrNull(table),
                                          OrNull(mData->accountName));
    else
        http->Start(THttpRequest::kFlagNoCache);
}

bool TQmHiscores::SubmitScore(const char* name, const char* password, bool remember) {
    TString accountName = name ? name : "";
    TString accountPassword = password ? password : "";
    TScoreTable* table = mData->CurrentTable();
    const TScoreEntry* row = nullptr;
    // Takes the player's first unsubmitted row in table order, so the rows must be kept best first
    // for this to be the best score. A mode without a table leaves row null.
    for (size_t i = 0; table && !row && i < table->rows.size(); ++i)
        if (table->rows[i].name == mData->userName && !table->rows[i].submitted) row = &table->rows[i];
    if (!row) {
        // The previous request is abandoned, so Poll cannot mistake its reply for this one's.
        mData->http->SetUrl(mData->serverAddress.CStr(), false, nullptr);
        mData->requestKind = TQmHiscoresData::kNothingToSubmit;
        LogPrintf("HiScores: the player has no unsubmitted score; nothing was sent");
        return false;
    }
    // Kept apart from the current values so that HandleSubmitReply marks the right rows even if
    // the player or the mode is switched while the request runs.
    mData->submissionMode = mData->gameMode;
    mData->submissionPlayer = mData->userName;
    mData->BeginRequest();
    TSimpleHttp* http = mData->http.get();
    http->AddParam("game", mData->gameName.CStr());
    http->AddParam("action", "submit");
    TString document =
        BuildSubmissionDocument(*row, accountName.CStr(), accountPassword.CStr(), mData->gameMode, mData->gameName);
    mData->accountName = accountPassword.IsEmpty() ? TString() : accountName;
    TCipher* cipher = mData->cipher.get();
    // The first call, with no buffer, only asks for the size; the second fills the buffer and
    // gives 0 on success. If either fails, "score" goes out as an empty value and the request is
    // still sent.
    int needed = cipher->Encrypt(document.CStr(), document.Length(), nullptr, 0, true);
    std::vector<char> sealed(needed > 0 ? static_cast<size_t>(needed) : 1, '\0');
    if (needed <= 0 || cipher->Encrypt(document.CStr(), document.Length(), sealed.data(), needed, true) != 0)
        sealed.assign(1, '\0');
    http->AddParam("score", sealed.data());
    mData->requestKind = TQmHiscoresData::kSubmitRequest;
    if (mData->localServer)
        mData->localServer->SubmitScore(mData->gameName.CStr(), mData->gameMode.CStr(), accountName.CStr(),
                                        accountPassword.CStr(), row->guid.CStr(), row->version.CStr(),
                                        row->gameData.CStr(), row->score, mData->key.CStr());
    else
        http->Start(THttpRequest::kFlagNoCache);

    // The account is stored before the server has judged it; HandleSubmitReply takes it out again
    // when the login is refused.
    if (remember) {
        TScoreAccount* account = mData->AccountOf(mData->userName);
        if (!account) {
            auto created = std::make_unique<TScoreAccount>();
            created->player = mData->userName;
            account = created.get();
            mData->accounts[mData->userName] = std::move(created);
        }
        account->accountName = accountName;
        account->password = accountPassword;
    } else {
        mData->ForgetAccount(mData->userName);
    }
    // The file follows the player's choice at once, so a password not to be remembered
    // leaves it now.
    mData->SaveLocal();
    return true;
}

int TQmHiscores::Poll(char* buffer, int size, bool* scoreReturned) {
    if (!mData->http) return kPollFailed;
    TQmHiscoresData* data = mData.get();
    auto fail = [&](const TString& text) {
        CopyCut(buffer, size, EscapeMarkup(text.CStr()).CStr());
        return kPollFailed;
    };
    // Must be tested before the status: no request was started for this kind, and a local server
    // could still report its previous one.
    if (data->requestKind == TQmHiscoresData::kNothingToSubmit) return fail(TString(kNothingToSubmitError));
    if (data->requestKind == TQmHiscoresData::kNoRequest) return fail(data->FailureText());
    int status = data->PollStatus();
    if (status == THttpRequest::kRunning) return kPollRunning;
    if (status != THttpRequest::kComplete) {
        // A failed transfer brings no server text, so one left from an earlier reply is cleared;
        // otherwise FailureText would show that old message.
        data->errorText = "";
        return fail(data->FailureText());
    }
    data->reply = data->PollReply();
    bool ok = true;
    switch (data->requestKind) {
        case TQmHiscoresData::kScoresRequest: ok = data->HandleScoresReply(); break;
        case TQmHiscoresData::kCategoriesRequest: ok = data->HandleCategoriesReply(); break;
        case TQmHiscoresData::kSubmitRequest: ok = data->HandleSubmitReply(scoreReturned); break;
        default: break;
    }
    return ok ? kPollDone : fail(data->FailureText());
}

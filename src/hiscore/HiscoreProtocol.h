#pragma once
// What the hiscore server is sent and how its replies are read. Replies come from outside:
// every element and attribute is looked up, never assumed.

#include "core/TString.h"
#include "hiscore/ScoreTable.h"

#include <vector>

class TXmlNode;

inline constexpr const char* kHiscoreProtocolVersion = "1.0";
inline constexpr int kServerScoreCount = 500;

// The XML document of a submission: the declaration and one score element. The password
// goes only with a name.
TString BuildSubmissionDocument(const TScoreEntry& row, const char* name, const char* password, const TString& gameMode,
                                const TString& gameName);

// Parses a reply into `document` and finds its hiscore element. Empties *errorText, then
// fails (logging why) for a reply that is no hiscore document, one holding a message (which
// becomes *errorText) or a protocol error.
bool CheckHiscoreReply(const TString& reply, TXmlNode* document, TXmlNode** hiscore, TString* errorText);

// The rows of the scores element; *ownRow is the first row marked as the requesting
// account's, else -1. False without a scores element.
bool ReadServerScores(TXmlNode* hiscore, std::vector<TScoreEntry>* rows, int* ownRow);

// The table elements of the tables element; false without one.
bool ReadCategories(TXmlNode* hiscore, std::vector<TScoreCategory>* categories);

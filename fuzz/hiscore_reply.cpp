// Hiscore server replies and local score files come from outside: whatever the bytes, reading
// them must end in rows, categories or a refusal, never in a bad read or write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/TCipher.h"
#include "core/XmlNode.h"
#include "hiscore/HiscoreFile.h"
#include "hiscore/HiscoreProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TCipher cipher(TString("fuzzkeyxABCD"));
    std::string bytes(reinterpret_cast<const char*>(data), size);

    TString reply(bytes.c_str());
    TXmlNode document;
    TXmlNode* hiscore = nullptr;
    TString error;
    if (CheckHiscoreReply(reply, &document, &hiscore, &error)) {
        std::vector<TScoreEntry> rows;
        int ownRow = -1;
        if (ReadServerScores(hiscore, &rows, &ownRow) && ownRow >= static_cast<int>(rows.size())) __builtin_trap();
        std::vector<TScoreCategory> categories;
        ReadCategories(hiscore, &categories);
    }

    TScoreAccounts accounts;
    TScoreTables tables;
    ReadHiscoreXml(bytes.data(), bytes.size(), &accounts, &tables);
    std::string xml;
    if (DecodeHiscoreFile(&cipher, bytes, &xml)) ReadHiscoreXml(xml.data(), xml.size(), &accounts, &tables);
    // What was read writes back and reads the same again.
    std::string sealed = EncodeHiscoreFile(&cipher, BuildHiscoreXml(accounts, tables));
    if (!sealed.empty() && !DecodeHiscoreFile(&cipher, sealed, &xml)) __builtin_trap();
    return 0;
}

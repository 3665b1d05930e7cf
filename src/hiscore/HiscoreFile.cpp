/*
 * Turns score tables and accounts into XML and back, and seals that XML into the bytes of the
 * hiscore file. Writing goes through BuildHiscoreXml and then EncodeHiscoreFile; reading goes
 * through DecodeHiscoreFile and then ReadHiscoreXml. The checksum is taken over the enciphered
 * text, so a file that fails it is refused before its text is deciphered.
 */
#include "hiscore/HiscoreFile.h"

#include "core/TCipher.h"
#include "core/XmlNode.h"
#include "hiscore/ScoreText.h"

#include <cstring>
#include <vector>

namespace {

// The size of the enciphered checksum at the end of the file. The encoder and the decoder must
// agree on it, since nothing in the file marks where the text stops.
constexpr size_t kChecksumBlock = 8;

void SetIfNotEmpty(TXmlNode* node, const char* name, const TString& value) {
    if (!value.IsEmpty()) node->SetAttribute(name, value.CStr());
}

// Enciphers without Base64; empty when the cipher refuses.
std::string Encipher(TCipher* cipher, const void* data, int length) {
    // The first call has no buffer and only asks for the size. The second does the work and
    // returns 0 on success, after which the result length sets the final size.
    int needed = cipher->Encrypt(data, length, nullptr, 0, false);
    if (needed <= 0) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    if (cipher->Encrypt(data, length, out.data(), needed, false) != 0) return {};
    out.resize(static_cast<size_t>(cipher->GetResultLength()));
    return out;
}

bool Decipher(TCipher* cipher, const char* data, size_t length, std::string* out) {
    int needed = cipher->Decrypt(data, static_cast<int>(length), nullptr, 0, false);
    // A size of 0 is not a refusal here, unlike in Encipher; it goes on with a buffer of one byte,
    // as the buffer has one more than was asked for.
    if (needed < 0) return false;
    out->assign(static_cast<size_t>(needed) + 1, '\0');
    if (cipher->Decrypt(data, static_cast<int>(length), out->data(), needed + 1, false) != 0) return false;
    out->resize(static_cast<size_t>(cipher->GetResultLength()));
    return true;
}

void ReadUser(TXmlNode* node, TScoreAccounts* accounts) {
    auto account = std::make_unique<TScoreAccount>();
    account->player = node->GetAttribute("player");
    account->accountName = node->GetAttribute("name");
    account->password = node->GetAttribute("pass");
    // The account is stored under its own player attribute, so a later user element with the same
    // player replaces the earlier one.
    TString player = account->player;
    (*accounts)[player] = std::move(account);
}

void ReadTable(TXmlNode* node, TScoreTables* tables) {
    auto table = std::make_unique<TScoreTable>();
    table->name = node->GetAttribute("name");
    node->RewindChildren();
    TString childName;
    TXmlNode* child = nullptr;
    while (node->NextChild(&childName, &child)) {
        if (childName != TString("row")) continue;
        TScoreEntry row;
        row.rank = ParseScoreInt(child->GetAttribute("rank"));
        row.score = ParseScoreInt(child->GetAttribute("score"));
        // Any positive number counts as submitted; the writer uses 1 and 0.
        row.submitted = ParseScoreInt(child->GetAttribute("submit")) > 0;
        // BuildHiscoreXml does not store this flag, so a row read from the file is anonymous
        // whatever it was when written.
        row.anonymous = true;
        row.guid = child->GetAttribute("guid");
        row.name = child->GetAttribute("name");
        row.gameData = child->GetAttribute("gameData");
        row.serverData = child->GetAttribute("serverData");
        row.version = child->GetAttribute("version");
        table->rows.push_back(std::move(row));
    }
    // A table without rows is dropped, so an empty table that was written does not come back, and
    // one already in the map under that name stays.
    if (table->rows.empty()) return;
    TString name = table->name;
    (*tables)[name] = std::move(table);
}

}  // namespace

uint32_t HiscoreChecksum(const void* data, size_t length) {
    uint8_t lanes[4] = {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes 1, 2, 3, 4, 5 leave 4, 2, 3, 4 in the lanes, as 1 XOR 5 is 4, and the result is
    // 0x04030204. No bytes give 0.
    for (size_t i = 0; i < length; ++i) lanes[i & 3] ^= bytes[i];
    return uint32_t(lanes[0]) | uint32_t(lanes[1]) << 8 | uint32_t(lanes[2]) << 16 | uint32_t(lanes[3]) << 24;
}

TString BuildHiscoreXml(const TScoreAccounts& accounts, const TScoreTables& tables) {
    TString text = "<?xml version=\"1.0\"?>\n";
    for (const auto& [player, account] : accounts) {
        TXmlNode node("user");
        node.SetAttribute("player", account->player.CStr());
        node.SetAttribute("name", account->accountName.CStr());
        node.SetAttribute("pass", account->password.CStr());
        text += node.ToString();
    }
    for (const auto& [mode, table] : tables) {
        TXmlNode node("score");
        node.SetAttribute("name", table->name.CStr());
        for (const TScoreEntry& row : table->rows) {
            TXmlNode* child = node.AddChild("row");
            child->SetIntAttribute("rank", row.rank);
            child->SetIntAttribute("score", row.score);
            child->SetIntAttribute("submit", row.submitted ? 1 : 0);
            SetIfNotEmpty(child, "guid", row.guid);
            SetIfNotEmpty(child, "name", row.name);
            SetIfNotEmpty(child, "gameData", row.gameData);
            SetIfNotEmpty(child, "serverData", row.serverData);
            SetIfNotEmpty(child, "version", row.version);
        }
        text += node.ToString();
    }
    return text;
}

void ReadHiscoreXml(const char* text, size_t length, TScoreAccounts* accounts, TScoreTables* tables) {
    TXmlNode root;
    // The maps are not cleared first: what they hold stays unless an element with the same key
    // replaces it. Elements other than user and score are skipped.
    root.ParseString(text, length);
    root.RewindChildren();
    TString name;
    TXmlNode* node = nullptr;
    while (root.NextChild(&name, &node)) {
        if (name == TString("user"))
            ReadUser(node, accounts);
        else if (name == TString("score"))
            ReadTable(node, tables);
    }
}

std::string EncodeHiscoreFile(TCipher* cipher, const TString& xml) {
    // The text goes with its terminator, as readers of the file expect.
    std::string bytes = Encipher(cipher, xml.CStr(), xml.Length() + 1);
    if (bytes.empty()) return {};
    uint32_t sum = HiscoreChecksum(bytes.data(), bytes.size());
    uint8_t sumBytes[4] = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
    std::string sealed = Encipher(cipher, sumBytes, 4);
    // The decoder cuts off exactly this many bytes, so a checksum of another enciphered size would
    // make a file that cannot be read back.
    if (sealed.size() != kChecksumBlock) return {};
    return bytes + sealed;
}

bool DecodeHiscoreFile(TCipher* cipher, const std::string& bytes, std::string* xml) {
    // At least one byte of text must come before the checksum: a file of 20 bytes has 12 of text,
    // and one of 8 is refused.
    if (bytes.size() <= kChecksumBlock) return false;
    size_t textLength = bytes.size() - kChecksumBlock;
    std::string stored;
    if (!Decipher(cipher, bytes.data() + textLength, kChecksumBlock, &stored) || stored.size() < 4) return false;
    // Each char goes through uint8_t first; where char is signed, a byte of 0x80 or more would
    // otherwise set all the higher bits of the sum. The order matches the one EncodeHiscoreFile
    // writes.
    uint32_t storedSum = uint32_t(uint8_t(stored[0])) | uint32_t(uint8_t(stored[1])) << 8 |
                         uint32_t(uint8_t(stored[2])) << 16 | uint32_t(uint8_t(stored[3])) << 24;
    if (storedSum != HiscoreChecksum(bytes.data(), textLength)) return false;
    if (!Decipher(cipher, bytes.data(), textLength, xml)) return false;
    // Cuts the text at its first NUL, which drops the terminator that was enciphered with it and
    // anything behind it. Text without a NUL keeps its full length.
    xml->resize(strnlen(xml->data(), xml->size()));
    return true;
}

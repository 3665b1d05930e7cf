/*
 * Holds preferences in memory as a map from install key to numbered blocks of key/value text, and
 * converts that map to and from one file. Construction loads the file at once, either as tagged
 * binary records or as an older XML form, which is written back straight away as records. Reads
 * and edits then touch only the map; Save turns the whole of it into bytes again through
 * Serialize. Loading also settles which install key is current, with install.txt outranking the
 * setting. Damage found while loading goes through KeepDamagedCopy, which can switch saving off
 * for the rest of the object's life.
 */
#include "app/TPrefs.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/File.h"
#include "core/Log.h"
#include "core/TCipher.h"
#include "core/XmlNode.h"
#include "core/ReadWholeFile.h"
#include "app/Settings.h"

namespace {

// Four tag bytes, then the payload length as four bytes, low byte first.
constexpr size_t kRecordHeader = 8;

// Assembles the value byte by byte, so neither the machine's byte order nor the alignment of p
// matters: 02 00 00 00 reads as 2.
uint32_t ReadU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutU16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

TString Lower(TString text) {
    text.ToLower();
    return text;
}

// The text of a payload up to its first zero byte (or its end).
TString PayloadText(const std::vector<unsigned char>& payload, size_t from = 0) {
    // Covers a pair whose key fills the whole payload: its value starts at the end and reads as
    // empty. It also keeps the subtraction below from wrapping.
    if (from >= payload.size()) return TString();
    const char* begin = reinterpret_cast<const char*>(payload.data()) + from;
    size_t length = strnlen(begin, payload.size() - from);
    return TString(begin, static_cast<unsigned>(length));
}

// install.txt decides the install key when it exists: *text is its content.
bool ReadInstallText(TString* text) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile("install.txt", &bytes)) return false;
    *text = TString(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
    return true;
}

// The checksum the older file form keeps beside its cipher text: bytes as signed characters,
// each shifted into one of the four byte lanes of a 32-bit word, XORed together.
int32_t OldFormChecksum(const TString& text) {
    // The sum is taken over the deciphered text. For "ab" it is 0x61 ^ 0x6200 = 0x6261, and a
    // fifth character returns to the lowest lane. Sign extension matters: a byte of 0xE9 becomes
    // 0xFFFFFFE9 and so flips the lanes above its own as well. Unsigned bytes would give another
    // sum for non-ASCII text.
    uint32_t sum = 0;
    const char* p = text.CStr();
    for (int i = 0; p[i]; ++i) {
        uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(p[i])));
        sum ^= value << ((i & 3) * 8);
    }
    return static_cast<int32_t>(sum);
}

// Walks the tree depth first and gathers the install elements in file order, at whatever depth
// they sit. It does not look inside an install element, whose children are preference blocks.
void CollectInstalls(TXmlNode* node, std::vector<TXmlNode*>* installs) {
    node->RewindChildren();
    TString name;
    TXmlNode* child = nullptr;
    while (node->NextChild(&name, &child)) {
        if (name == TString("install")) {
            installs->push_back(child);
        } else {
            CollectInstalls(child, installs);
        }
    }
}

}  // namespace

// The cipher and the install key must be in place before Load, because both file readers use them.
TPrefs::TPrefs(bool saveEnabled) : mSaveEnabled(saveEnabled) {
    mKey = GetConfig("encryptionkey");
    if (mKey.IsEmpty()) LogPrintf("ERROR: No encryption key set before TPrefs construction!");
    mCipher = std::make_unique<TCipher>(mKey);
    mInstallKey = GetConfig("installkey");
    if (mInstallKey.IsEmpty()) mInstallKey = "unknown";
    Load();
}

// Defined here, where TCipher is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TPrefs::~TPrefs() = default;

// Looks up without inserting, so reading never adds an install to the map. Null means the current
// key has no entry yet.
const TPrefs::TBlocks* TPrefs::CurrentBlocks() const {
    auto found = mInstalls.find(mInstallKey);
    return found == mInstalls.end() ? nullptr : &found->second;
}

// Creates an empty entry when the key is new. The reference is into the map, so it belongs to
// whichever install key is current at the time of the call.
TPrefs::TBlocks& TPrefs::CurrentBlocksForWrite() { return mInstalls[mInstallKey]; }

void TPrefs::Load() {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(kFileName, &bytes)) {
        TString install;
        // With no preferences file there is no stored key to fall back on, so an empty install.txt
        // leaves the configured key in force.
        if (ReadInstallText(&install) && !install.IsEmpty()) mInstallKey = install;
        CurrentBlocksForWrite();
        return;
    }
    // A record file written by Serialize begins with the letter I, so these two characters are
    // enough to tell the older form apart.
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '>') {
        LoadXml(bytes);
        // Converts the file at once. If LoadXml gave up, the original has already been copied
        // aside, or saving has been switched off and this call writes nothing.
        Save();
        return;
    }
    LoadRecords(bytes);
}

void TPrefs::LoadRecords(const std::vector<unsigned char>& bytes) {
    // One record at `offset`: its tag's first letter and its plain payload. False when the
    // record does not lie whole in the file or its payload does not decipher.
    auto readRecord = [&](size_t& offset, char* kind, std::vector<unsigned char>* payload) {
        if (bytes.size() - offset < kRecordHeader) return false;
        const unsigned char* header = bytes.data() + offset;
        uint32_t length = ReadU32(header + 4);
        // Compares by subtraction so that a huge length cannot overflow a sum. In a 20-byte file a
        // record at offset 0 may hold at most 12 payload bytes.
        if (length > bytes.size() - offset - kRecordHeader) return false;
        const unsigned char* data = header + kRecordHeader;
        *kind = static_cast<char>(header[0]);
        if (*kind == 'U') {
            payload->assign(data, data + length);
        } else if (*kind == 'I' || *kind == 'K') {
            // The first call, without a buffer, only asks for the size needed. The second fills
            // the buffer, and the result is then trimmed to the length the cipher reports.
            int size = mCipher->Decrypt(data, static_cast<int>(length), nullptr, 0, false);
            if (size < 0) return false;
            payload->assign(static_cast<size_t>(size), 0);
            if (size > 0 && mCipher->Decrypt(data, static_cast<int>(length), payload->data(), size, false) != 0) {
                return false;
            }
            payload->resize(static_cast<size_t>(mCipher->GetResultLength()));
        } else {
            payload->clear();  // other tags are skipped unread
        }
        // Moves on only after success, so a failed read leaves offset at the start of the damaged
        // record for the log line.
        offset += kRecordHeader + length;
        return true;
    };

    size_t offset = 0;
    char kind = 0;
    std::vector<unsigned char> payload;
    TString fallback;
    // Serialize puts the current install key in front of everything else, so the first record
    // tells which install last saved the file. It is used only when install.txt exists but is
    // empty.
    if (readRecord(offset, &kind, &payload) && kind == 'I') fallback = Lower(PayloadText(payload));
    mInstallKey.ToLower();
    TString install;
    if (ReadInstallText(&install)) mInstallKey = install.IsEmpty() ? fallback : Lower(install);
    CurrentBlocksForWrite();

    // Starts over from the first record. Reading the leading key again does no harm, since the
    // next key record replaces it before any block arrives.
    offset = 0;
    TString recordKey;
    size_t blockIndex = 0;
    while (offset < bytes.size()) {
        if (!readRecord(offset, &kind, &payload)) {
            LogPrintf("Preferences: damaged record at byte %zu of %s, the rest is not read", offset, kFileName);
            KeepDamagedCopy(bytes);
            return;
        }
        if (kind == 'I') {
            recordKey = Lower(PayloadText(payload));
        } else if (kind == 'U') {
            TBlocks& blocks = mInstalls[recordKey];
            // A saved file numbers its blocks 0, 1, 2...: an index beyond the next one is damage,
            // not a reason to make thousands of empty profiles.
            size_t index = payload.size() >= 2 ? size_t(payload[0]) | size_t(payload[1]) << 8 : SIZE_MAX;
            // With two blocks present, index 2 is accepted as the next one and 3 is refused. A
            // payload shorter than two bytes became SIZE_MAX and is refused here too. What was
            // read before stays in memory.
            if (index > blocks.size()) {
                LogPrintf("Preferences: bad profile record at byte %zu of %s, the rest is not read", offset, kFileName);
                KeepDamagedCopy(bytes);
                return;
            }
            blockIndex = index;
            if (blocks.size() < index + 1) blocks.resize(index + 1);
        } else if (kind == 'K') {
            size_t keyLength = payload.size() >= 2 ? size_t(payload[0]) | size_t(payload[1]) << 8 : 0;
            TBlocks& blocks = mInstalls[recordKey];
            // The order of the tests matters: a payload under two bytes gives keyLength 0, so the
            // first test stops before payload.size() - 2 could wrap.
            if (keyLength < 1 || keyLength > payload.size() - 2 || blockIndex >= blocks.size() + 1) {
                LogPrintf("Preferences: bad pair record at byte %zu of %s, the rest is not read", offset, kFileName);
                KeepDamagedCopy(bytes);
                return;
            }
            if (blocks.size() < blockIndex + 1) blocks.resize(blockIndex + 1);
            TString key = PayloadText(payload, 2);
            // The stored length counts the closing zero, so "abc" has keyLength 4 and its value
            // starts at payload byte 6. If that zero is missing, PayloadText has run on into the
            // value, and the key is cut back to keyLength - 1 characters.
            if (key.Length() >= static_cast<int>(keyLength)) key = key.Substr(0, static_cast<int>(keyLength) - 1);
            blocks[blockIndex][key] = PayloadText(payload, 2 + keyLength);
        }
    }
}

void TPrefs::LoadXml(const std::vector<unsigned char>& bytes) {
    TString fileText(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
    TXmlNode prefs;
    // With a cipher key set, the file is a wrapper: data1 carries the enciphered preferences XML
    // and data2 its checksum. Without one, the file is parsed as the preferences directly.
    if (!mKey.IsEmpty()) {
        TXmlNode file;
        file.ParseString(fileText.CStr());
        TXmlNode* data1 = nullptr;
        TXmlNode* data2 = nullptr;
        std::function<void(TXmlNode*)> find = [&](TXmlNode* node) {
            node->RewindChildren();
            TString name;
            TXmlNode* child = nullptr;
            while (node->NextChild(&name, &child)) {
                // The first match in document order wins; later elements of the same name are
                // ignored.
                if (name == TString("data1") && !data1) data1 = child;
                if (name == TString("data2") && !data2) data2 = child;
                find(child);
            }
        };
        find(&file);
        if (!data1 || !data2) {
            LogPrintf("Preferences: old-form %s without its data, nothing read", kFileName);
            KeepDamagedCopy(bytes);
            return;
        }
        TString plain = mCipher->DecryptString(data1->GetAttribute("data"));
        // Read as 64 bits and then narrowed, so a checksum written as -1 or as 4294967295 compares
        // the same.
        long long stored = std::strtoll(data2->GetAttribute("data").CStr(), nullptr, 10);
        if (plain.IsEmpty() || static_cast<int32_t>(stored) != OldFormChecksum(plain)) {
            LogPrintf("Preferences: old-form %s fails its checksum, nothing read", kFileName);
            KeepDamagedCopy(bytes);
            return;
        }
        prefs.ParseString(plain.CStr());
    } else {
        prefs.ParseString(fileText.CStr());
    }

    std::vector<TXmlNode*> installs;
    CollectInstalls(&prefs, &installs);
    // The file's keys are lower-cased, so the current key must be too, or the first run after
    // the conversion would not find its own preferences.
    mInstallKey.ToLower();
    TString install;
    if (ReadInstallText(&install)) {
        if (!install.IsEmpty()) {
            mInstallKey = Lower(install);
        } else if (!installs.empty()) {
            // An empty install.txt selects the first install in the file, as this form has no
            // leading key record.
            mInstallKey = Lower(installs.front()->GetAttribute("qminstallkey"));
        }
    }
    for (TXmlNode* element : installs) {
        // Elements whose keys differ only in letter case share one entry; the later one's values
        // overwrite equal keys.
        TBlocks& blocks = mInstalls[Lower(element->GetAttribute("qminstallkey"))];
        element->RewindChildren();
        TString name;
        TXmlNode* child = nullptr;
        size_t index = 0;
        // A child's position, not its name, gives the block: the first is the global block, the
        // second profile 0.
        while (element->NextChild(&name, &child)) {
            if (blocks.size() < index + 1) blocks.resize(index + 1);
            child->RewindAttributes();
            TString key, value;
            while (child->NextAttribute(&key, &value)) blocks[index][key] = value;
            ++index;
        }
    }
    CurrentBlocksForWrite();
}

void TPrefs::KeepDamagedCopy(const std::vector<unsigned char>& bytes) {
    // Set before the early return, so damage is reported even when saving is disabled.
    mDamaged = true;
    if (!mSaveEnabled) return;  // the file is never replaced, so it needs no copy
    TFile copy;
    if (copy.Open(TString(kDamagedCopyName), kFileWriteBinary))
        copy.Write(bytes.data(), static_cast<int>(bytes.size()));
    copy.Close();
    // The copy only counts once it can be read back whole (the rename at close can fail too).
    std::vector<unsigned char> check;
    bool kept = ReadWholeFile(kDamagedCopyName, &check) && check == bytes;
    if (kept) {
        LogPrintf("Preferences: the damaged file is kept as %s", kDamagedCopyName);
    } else {
        // Without a copy the damaged file must not be replaced: what it still holds would be lost.
        LogPrintf("Preferences: could not keep a copy of the damaged file, it will not be replaced");
        // From here on Save returns true without writing, and changes last only as long as this
        // object.
        mSaveEnabled = false;
    }
}

TString TPrefs::GetString(const TString& key, const TString& defaultValue, int user) const {
    const TBlocks* blocks = CurrentBlocks();
    // With three blocks, users -1, 0 and 1 are valid and user 2 gets the default. A key stored
    // with an empty value returns that empty text, not the default.
    if (!blocks || user < -1 || user + 1 >= static_cast<int>(blocks->size())) return defaultValue;
    const TBlock& block = (*blocks)[static_cast<size_t>(user + 1)];
    auto found = block.find(key);
    return found == block.end() ? defaultValue : found->second;
}

int TPrefs::GetInt(const TString& key, int defaultValue, int user) const {
    // The default travels through text and back, so one lookup serves both types. Stored text that
    // is not a number yields 0, not the default.
    return std::atoi(GetString(key, TString::Format("%d", defaultValue), user).CStr());
}

bool TPrefs::SetString(const TString& key, const TString& value, int user, bool saveNow) {
    if (user < -1 || user > GetUserCount()) {
        LogPrintf("Preferences: no profile %d (there are %d), '%s' not stored", user, GetUserCount(), key.CStr());
        return false;
    }
    // The record keeps the key length, closing zero included, in 16 bits, so 65534 characters is
    // the longest key accepted.
    if (key.Length() + 1 > 0xFFFF) {
        LogPrintf("Preferences: a key of %d characters cannot be stored", key.Length());
        return false;
    }
    TBlocks& blocks = CurrentBlocksForWrite();
    // Also makes the global block when the first write goes to a profile: user 0 on an empty
    // install resizes to two blocks.
    if (blocks.size() < static_cast<size_t>(user + 2)) blocks.resize(static_cast<size_t>(user + 2));
    blocks[static_cast<size_t>(user + 1)][key] = value;
    // Without saveNow, true means only that the value is in memory. If the save fails, the value
    // still stays there.
    return saveNow ? Save() : true;
}

bool TPrefs::SetInt(const TString& key, int value, int user, bool saveNow) {
    return SetString(key, TString::Format("%d", value), user, saveNow);
}

int TPrefs::GetUserCount() const {
    const TBlocks* blocks = CurrentBlocks();
    // A new install has no blocks at all, not even the global one, and must count as 0, not -1.
    return blocks && !blocks->empty() ? static_cast<int>(blocks->size()) - 1 : 0;
}

void TPrefs::DeleteUser(int user) {
    if (user < 0 || user >= GetUserCount()) {
        LogPrintf("Preferences: no profile %d to delete (there are %d)", user, GetUserCount());
        return;
    }
    TBlocks& blocks = CurrentBlocksForWrite();
    // The extra 1 steps over the global block, which is never erased. Deleting profile 0 of two
    // removes block 1, and the old profile 1 becomes profile 0.
    blocks.erase(blocks.begin() + user + 1);
}

std::vector<unsigned char> TPrefs::Serialize() {
    std::vector<unsigned char> out;
    // Appends tag, length and cipher text only once encryption has succeeded, so a failure never
    // leaves half a record in the output.
    auto enciphered = [&](const char* tag, const std::vector<unsigned char>& plain) {
        int size = mCipher->Encrypt(plain.data(), static_cast<int>(plain.size()), nullptr, 0, false);
        std::vector<unsigned char> cipher(static_cast<size_t>(size > 0 ? size : 0));
        if (size <= 0 ||
            mCipher->Encrypt(plain.data(), static_cast<int>(plain.size()), cipher.data(), size, false) != 0) {
            return;
        }
        out.insert(out.end(), tag, tag + 4);
        PutU32(out, static_cast<uint32_t>(cipher.size()));
        out.insert(out.end(), cipher.begin(), cipher.end());
    };
    auto text = [](const TString& s) {
        // Includes the closing zero, which the reader uses to find the end of the text; even an
        // empty string therefore gives one byte to encipher.
        std::vector<unsigned char> bytes(s.CStr(), s.CStr() + s.Length() + 1);
        return bytes;
    };
    // This leading copy only names the current install; the loop below writes the same key again
    // in front of its blocks.
    enciphered("IKEY", text(mInstallKey));
    for (const auto& [installKey, blocks] : mInstalls) {
        enciphered("IKEY", text(installKey));
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Written for empty blocks too, because LoadRecords refuses a gap in the numbering.
            // This record is left unenciphered.
            out.insert(out.end(), {'U', 'S', 'E', 'R'});
            PutU32(out, 2);
            PutU16(out, static_cast<uint16_t>(i));
            for (const auto& [key, value] : blocks[i]) {
                std::vector<unsigned char> plain;
                // For key "name" and value "1" the plain payload is 2 + 5 + 2 = 9 bytes: the
                // length 5, then both texts with their zeros.
                PutU16(plain, static_cast<uint16_t>(key.Length() + 1));
                std::vector<unsigned char> k = text(key), v = text(value);
                plain.insert(plain.end(), k.begin(), k.end());
                plain.insert(plain.end(), v.begin(), v.end());
                enciphered("KVPR", plain);
            }
        }
    }
    return out;
}

bool TPrefs::Save() {
    if (!mSaveEnabled) return true;
    std::vector<unsigned char> bytes = Serialize();
    TFile file;
    if (!file.Open(TString(kFileName), kFileWriteBinary)) {
        LogPrintf("Preferences: cannot write %s", kFileName);
        return false;
    }
    // Closed before the count is checked, so the file is released on the failure path as well.
    int written = file.Write(bytes.data(), static_cast<int>(bytes.size()));
    file.Close();
    if (written != static_cast<int>(bytes.size())) {
        LogPrintf("Preferences: writing %s failed", kFileName);
        return false;
    }
    return true;
}

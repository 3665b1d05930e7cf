/*
 * Opens a logical name by resolving it to a real one and choosing the kind of storage from its
 * first character. From then on a TFile only forwards to the storage object it owns. The free
 * functions wrap the same object for callers that hold a pointer, and they accept null as a file
 * with nothing open. Line reading is built on the single-byte read, so it works alike for every
 * kind of storage.
 */
#include "core/File.h"

#include "core/DataFolders.h"
#include "core/DiskFileData.h"
#include "core/FileMap.h"
#include "core/FlatFileMap.h"
#include "core/MemoryFile.h"
#include "os/system/Paths.h"

#include <cstring>
#include <string>

namespace {

// Creates the folders between `root` and the file of `path` when path lies below root.
void MakeFoldersBelow(const TString& root, const TString& path) {
    // A plain comparison of leading text; a path outside the root, or a root not yet set, creates
    // nothing.
    if (root.IsEmpty() || std::strncmp(path.CStr(), root.CStr(), root.Length()) != 0) return;
    const char* rest = path.CStr() + root.Length();
    while (*rest == '/') ++rest;
    std::string built = root.CStr();
    // Only parts followed by a slash become folders: below "/u/", the path "/u/a/b/f.txt" makes a
    // and b but leaves f.txt alone.
    for (const char* slash; (slash = std::strchr(rest, '/')) != nullptr; rest = slash + 1) {
        // A doubled slash gives an empty part, which is skipped.
        if (slash == rest) continue;
        built.push_back('/');
        built.append(rest, static_cast<size_t>(slash - rest));
        if (!os::IsReadWritable(built)) os::MakeFolder(built);
    }
}

}  // namespace

bool TFile::Open(TString name, int mode) {
    // The old file goes first, so a failed open leaves nothing open rather than the previous file.
    Close();
    TString real = ResolvePath(name, false);
    if (real.IsEmpty()) return false;
    TFileData* data;
    if (real.CharAt(0) == '@') {
        data = new TFlatFileMap;
    } else if (real.CharAt(0) == '&') {
        data = new TMemoryFile;
    } else {
        data = new TDiskFileData;
        // The folders must exist before the open below, which would otherwise fail for a new file
        // in a new folder.
        if (IsWriteMode(mode)) {
            MakeFoldersBelow(CurrentUserFolder(), real);
            MakeFoldersBelow(CurrentCommonFolder(), real);
        }
    }
    if (!data->Open(real, mode)) {
        delete data;
        return false;
    }
    // Stored only after a successful open, which is why IsOpen needs no more than a null test.
    mData = data;
    return true;
}

void TFile::Close() {
    delete mData;
    // Lets Close run again, as it does from Open and the destructor.
    mData = nullptr;
}

TFile* FileOpen(const char* name, int mode) {
    if (!name) return nullptr;
    auto* file = new TFile;
    if (file->Open(TString(name), mode)) return file;
    delete file;
    return nullptr;
}

void FileClose(TFile* file) { delete file; }

void FileSeek(TFile* file, long offset, int origin) {
    if (file) file->Seek(offset, origin);
}

long FileTell(TFile* file) { return file ? file->Tell() : -1; }

int FileRead(TFile* file, void* buffer, int count) { return file ? file->Read(buffer, count) : 0; }

int FileWrite(TFile* file, const void* data, int count) { return file ? file->Write(data, count) : 0; }

bool FileEof(TFile* file) { return !file || file->Eof(); }

int FileGetc(TFile* file) {
    // FileEof is true for a null file, so the read below has one. An unsigned byte keeps 0xFF,
    // returned as 255, apart from -1.
    if (FileEof(file)) return -1;
    unsigned char byte = 0;
    return file->Read(&byte, 1) == 1 ? byte : -1;
}

void FileUngetc(TFile* file) {
    if (file) file->Ungetc();
}

bool FileError(TFile* file) { return !file || !file->IsOpen(); }

char* FileGets(TFile* file, char* buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    int stored = 0;
    bool ended = false;
    // One byte stays free for the terminator: with size 4, "abcdef" gives "abc" and the next call
    // goes on at "def".
    while (stored < size - 1) {
        int c = FileGetc(file);
        if (c < 0) {
            ended = true;
            break;
        }
        buffer[stored++] = static_cast<char>(c);
        // Either character ends the line, so "a\r\n" read in a binary mode comes back as "a\r" and
        // then "\n".
        if (c == '\n' || c == '\r') break;
    }
    buffer[stored] = 0;
    // A last line without a line end is still a line.
    if (stored == 0 && (ended || FileEof(file))) return nullptr;
    return buffer + stored;
}

// Passes true where Open passes false: here the file has to be there, while Open must also accept
// one about to be created.
bool FileExists(TString name) { return !ResolvePath(name, true).IsEmpty(); }

/*
 * Exercises reading, writing and seeking through the file functions, on memory blocks and on disk
 * files. Memory tests register a block under a name and open it by that name. Disk tests use a
 * "::" name, which carries a real path, or a "user:" name, which needs the data folders set first.
 * Text mode drops carriage returns when reading and adds them when writing to disk, while binary
 * mode passes bytes through. The last test reads whole files and compares the bytes, the result
 * and the log.
 */
#include "FileTestSupport.h"

#include "core/File.h"
#include "core/ReadWholeFile.h"

#include <cstring>

namespace {

using namespace filetest;

class FileDataTest : public TFileLayerTest {
protected:
    // Registers bytes as a memory file and opens it.
    TFile* OpenMemory(const std::string& bytes, int mode) {
        // Registration receives a pointer into this member, so the bytes stay in place after the
        // argument is gone. A second call replaces them, so the tests close one memory file before
        // opening the next.
        mBlock = bytes;
        RegisterMemoryFile(TString("mem.bin"), mBlock.data(), mBlock.size());
        return FileOpen("mem.bin", mode);
    }

    std::string mBlock;
};

TEST_F(FileDataTest, TextModeDropsCarriageReturnsOnEveryBackEnd) {
    // The eight bytes hold three carriage returns, two of them in a row, so five characters are
    // left: two for the first read and three for the second.
    const std::string bytes = "a\r\nb\r\r\nc";
    WriteBytes(root / "disk.txt", bytes);
    for (const char* backEnd : {"memory", "disk"}) {
        TFile* file = std::string(backEnd) == "memory"
                          ? OpenMemory(bytes, kFileReadText)
                          : FileOpen(("::" + (root / "disk.txt").string()).c_str(), kFileReadText);
        ASSERT_NE(file, nullptr) << backEnd;
        char out[16] = {};
        // Asked for two bytes, a text read skips the CR and still delivers two.
        EXPECT_EQ(FileRead(file, out, 2), 2) << backEnd;
        EXPECT_EQ(std::string(out, 2), "a\n") << backEnd;
        EXPECT_EQ(FileRead(file, out, 16), 3) << backEnd;
        EXPECT_EQ(std::string(out, 3), "b\nc") << backEnd;
        EXPECT_TRUE(FileEof(file)) << backEnd;
        FileClose(file);
    }
}

TEST_F(FileDataTest, GetcSeesTextWithoutCarriageReturns) {
    // The last carriage return has no line feed after it and is dropped as well, so the loop has
    // to reach the end there and not deliver it.
    TFile* file = OpenMemory("a\r\nb\r", kFileReadText);
    std::string seen;
    for (int c; (c = FileGetc(file)) >= 0;) seen.push_back(static_cast<char>(c));
    EXPECT_EQ(seen, "a\nb");
    FileClose(file);
}

TEST_F(FileDataTest, MemorySeeksStayInsideTheBlock) {
    TFile* file = OpenMemory("0123456789", kFileReadBinary);
    // Position 20 in a block of ten bytes stops at 10, the end.
    FileSeek(file, 20, kSeekStart);
    EXPECT_EQ(FileTell(file), 10);
    EXPECT_TRUE(FileEof(file));
    // Three back from the end is position 7, which holds '7'. Ungetc steps back one byte, so the
    // same character comes again.
    FileSeek(file, -3, kSeekEnd);
    EXPECT_EQ(FileGetc(file), '7');
    FileUngetc(file);
    EXPECT_EQ(FileGetc(file), '7');
    // A position before the start counts as far beyond the end.
    FileSeek(file, -100, kSeekCurrent);
    // Pack entries differ: there a position before the start becomes 0.
    EXPECT_EQ(FileTell(file), 10);
    FileClose(file);
}

TEST_F(FileDataTest, DiskTextWritesCrLfAndReadsBackLines) {
    UseDataFolders();
    TFile* out = FileOpen("user:notes.txt", kFileWriteText);
    ASSERT_NE(out, nullptr);
    // The result counts the characters handed in, not the bytes stored: 12 go in, and three line
    // feeds grow to two bytes each, which makes 15 on disk.
    EXPECT_EQ(FileWrite(out, "one\ntwo\n\nend", 12), 12);
    FileClose(out);
    EXPECT_EQ(ReadBytes(root / "user/notes.txt"), "one\r\ntwo\r\n\r\nend");

    TFile* append = FileOpen("user:notes.txt", kFileAppendText);
    EXPECT_EQ(FileWrite(append, "\n+", 2), 2);
    FileClose(append);
    EXPECT_EQ(ReadBytes(root / "user/notes.txt"), "one\r\ntwo\r\n\r\nend\r\n+");
}

TEST_F(FileDataTest, RewriteReplacesTheFileOnlyWhenClosed) {
    UseDataFolders();
    WriteBytes(root / "user/prefs.dat", "old contents");
    TFile* out = FileOpen("user:prefs.dat", kFileWriteBinary);
    ASSERT_NE(out, nullptr);
    FileWrite(out, "new", 3);
    // While the file is open its name still gives the old bytes, though Tell already counts the
    // three new ones. Readers see the new contents only after FileClose.
    EXPECT_EQ(ReadBytes(root / "user/prefs.dat"), "old contents");
    EXPECT_EQ(FileTell(out), 3);
    FileClose(out);
    EXPECT_EQ(ReadBytes(root / "user/prefs.dat"), "new");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root / "user")) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(FileDataTest, FileGetsSplitsLines) {
    struct Case {
        std::string bytes;
        // Room in the buffer including the terminator, so 4 cuts "abcdef" into "abc" and "def". No
        // value may exceed the 64 bytes of the buffer below.
        int size;
        // A carriage return ends a line by itself and is kept, so CR LF gives two results, "y\r"
        // and then "\n". Empty input gives none.
        std::vector<std::string> lines;  // every non-null result, in order
    } cases[] = {
        {"ab\ncd\n", 64, {"ab\n", "cd\n"}},     {"ab\ncd", 64, {"ab\n", "cd"}},  // the last line counts without a line end
        {"x\ry\r\n", 64, {"x\r", "y\r", "\n"}}, {"abcdef", 4, {"abc", "def"}},  {"", 64, {}},
    };
    for (const Case& c : cases) {
        TFile* file = OpenMemory(c.bytes, kFileReadBinary);
        std::vector<std::string> lines;
        char buffer[64];
        for (char* end; (end = FileGets(file, buffer, c.size)) != nullptr;) {
            // Unlike fgets, the result points at the terminator and not at the start of the
            // buffer, so the line length is end - buffer.
            EXPECT_EQ(*end, 0);
            EXPECT_EQ(end - buffer, static_cast<long>(std::strlen(buffer)));
            lines.push_back(buffer);
        }
        EXPECT_EQ(lines, c.lines) << c.bytes;
        FileClose(file);
    }
}

TEST_F(FileDataTest, FileGetsWithRoomForTheTerminatorOnly) {
    TFile* file = OpenMemory("abc", kFileReadBinary);
    char buffer[4] = "zzz";
    // With room for the terminator only, the call succeeds with an empty string and consumes
    // nothing, so a loop with size 1 would not advance. Size 0 cannot hold even the terminator and
    // gives null.
    EXPECT_EQ(FileGets(file, buffer, 1), buffer);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(FileTell(file), 0);
    EXPECT_EQ(FileGets(file, buffer, 0), nullptr);
    FileClose(file);
}

TEST_F(FileDataTest, EmptyHandlesAnswerSafely) {
    // A handle that was never opened reports the end at once, so read loops stop, and a position
    // of -1, which no open file has here.
    TFile file;
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), 0);
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_TRUE(file.Eof());
    EXPECT_FALSE(file.IsOpen());
    // Seek and Ungetc give nothing to compare; the check is that they return at all.
    file.Seek(1, kSeekStart);
    file.Ungetc();
    EXPECT_TRUE(FileError(nullptr));
    EXPECT_EQ(FileGetc(nullptr), -1);
    EXPECT_EQ(FileGets(nullptr, &byte, 1), nullptr);
    EXPECT_EQ(FileOpen("no such name", kFileReadBinary), nullptr);
    // A folder is not a file, though this host's C library would open it.
    EXPECT_EQ(FileOpen(("::" + root.string()).c_str(), kFileReadBinary), nullptr);
}

TEST_F(FileDataTest, AFailedWriteIsLogged) {
    // Linux lets /dev/full be opened but fails writes to it as if the disk were full. Buffered
    // bytes may not reach the device before the close, so the log is examined after FileClose.
    TFile* full = FileOpen("::/dev/full", kFileAppendBinary);
    ASSERT_NE(full, nullptr);
    FileWrite(full, "lost", 4);
    FileClose(full);
    EXPECT_NE(LogText().find("could not write /dev/full"), std::string::npos);
}

TEST_F(FileDataTest, ReadWholeFileGivesAllOrNothing) {
    WriteBytes(root / "data.bin", "0123456789");
    WriteBytes(root / "empty.bin", "");
    WriteBytes(root / "lines.txt", "a\r\nb");
    const struct {
        const char* name;
        int mode;  // how the file is opened; -1: by name, through ReadWholeFile itself
        // The limit is inclusive: ten bytes pass with 10 and are refused with 9.
        long limit;
        bool read;
        // Empty after a failure too, so only the returned flag tells an empty file from one that
        // could not be read.
        const char* bytes;
        // An empty text demands that the log does not mention the file at all, which also holds
        // for a missing file.
        const char* logged;  // a part of the log line, "" for none
    } cases[] = {
        {"data.bin", -1, kWholeFileLimit, true, "0123456789", ""},
        {"empty.bin", -1, kWholeFileLimit, true, "", ""},
        {"data.bin", -1, 10, true, "0123456789", ""},
        {"missing.bin", -1, kWholeFileLimit, false, "", ""},
        {"data.bin", -1, 9, false, "", "data.bin is too large to read (10 bytes, at most 9)"},
        // Its length counts the carriage return that a text read drops.
        {"lines.txt", kFileReadText, kWholeFileLimit, false, "", "lines.txt whole (3 of 4 bytes)"},
        {"data.bin", kFileReadBinary, kWholeFileLimit, true, "0123456789", ""},
    };
    for (const auto& c : cases) {
        // The index of the case, taken from its address, names a separate log folder, so a message
        // from an earlier case cannot satisfy a later one. This needs c to be a reference into the
        // array.
        SetLogFolder((root / ("log-" + std::to_string(&c - cases))).c_str());
        const std::string name = "::" + (root / c.name).string();
        // Starts with a byte in it, so a failed read that leaves the vector alone is noticed.
        std::vector<unsigned char> bytes = {'x'};
        bool read;
        if (c.mode < 0) {
            read = ReadWholeFile(name.c_str(), &bytes, c.limit);
        } else {
            TFile file;
            ASSERT_TRUE(file.Open(TString(name.c_str()), c.mode)) << c.name;
            file.Seek(4, kSeekStart);  // read from the start wherever the file stands
            read = ReadWholeFile(file, name.c_str(), &bytes, c.limit);
        }
        EXPECT_EQ(read, c.read) << c.name << " " << c.limit;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.name << " " << c.limit;
        const std::string log = ReadBytes(root / ("log-" + std::to_string(&c - cases)) / "logfile.txt");
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find(c.name), std::string::npos) << log;
    }
}

}  // namespace

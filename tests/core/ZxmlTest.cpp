/*
 * Wraps one XML text in compressed blocks and checks that they read as the plain text would, from
 * memory and from a file. A block is the magic, two lengths and a zlib stream; MakeZxml can
 * falsify either length, which is how the tests reach the reader's refusals. Refused blocks must
 * leave the tree empty and put a reason in the log.
 */
#include "FileTestSupport.h"
#include "XmlTestSupport.h"

#include "core/XmlNode.h"
#include "core/Zxml.h"

#include <zlib.h>

namespace {

using namespace filetest;
using xmltest::Dump;

const std::string kXml = "<scores><row name=\"ann\" points=\"120\"/><row name=\"bob\" points=\"90\"/></scores>";
// The dump of kXml; change the two together.
const std::string kTree = "scores(row[name=\"ann\",points=\"120\"];row[name=\"bob\",points=\"90\"])";

// A ZXML block of the text; the header's two lengths can be made to lie.
std::string MakeZxml(const std::string& xml, int64_t packedLength = -1, int64_t textLength = -1) {
    // Room for the worst case; compress then overwrites size with the bytes it really used, and
    // the buffer is cut to that.
    uLongf size = compressBound(xml.size());
    std::string packed(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(xml.data()),
                       xml.size()),
              Z_OK);
    packed.resize(size);
    std::string block = "ZXML";
    // A negative argument means the true length. The parameters are 64 bits wide so that
    // 0xFFFFFFFF stays a real value beside -1.
    PutU32(&block, static_cast<uint32_t>(packedLength >= 0 ? packedLength : static_cast<int64_t>(packed.size())));
    PutU32(&block, static_cast<uint32_t>(textLength >= 0 ? textLength : static_cast<int64_t>(xml.size())));
    return block + packed;
}

std::string ReadBlock(const std::string& block) {
    TXmlNode root;
    // The size is passed because a block may contain zero bytes, which would end a terminated
    // string.
    root.ParseString(block.data(), block.size());
    return Dump(root);
}

class ZxmlTest : public TFileLayerTest {};

TEST_F(ZxmlTest, BlocksInflateAndRead) {
    std::string block = MakeZxml(kXml);
    EXPECT_EQ(ReadBlock(block), kTree);
    TXmlNode direct;
    direct.ParseZxml(block.data(), block.size());
    EXPECT_EQ(Dump(direct), kTree);

    // The name ends in .xml although the content is compressed, so ParseFile has to go by the
    // content.
    WriteBytes(root / "assets/scores.xml", block);
    FileMapInit();
    TXmlNode fromFile;
    fromFile.ParseFile("scores.xml");
    EXPECT_EQ(Dump(fromFile), kTree);
}

TEST_F(ZxmlTest, DamagedOrLyingBlocksGiveNothing) {
    const std::string good = MakeZxml(kXml);
    const uint32_t packed = static_cast<uint32_t>(good.size() - kZxmlHeaderSize);
    std::string flipped = good;
    // Leaves the header and the two-byte zlib header intact and inverts every third byte after
    // them, so the fault shows only while inflating.
    for (size_t i = kZxmlHeaderSize + 2; i < flipped.size(); i += 3) flipped[i] = static_cast<char>(~flipped[i]);
    struct Case {
        const char* what;
        std::string block;
        const char* logged;
    } cases[] = {
        {"header cut short", good.substr(0, 10), "no complete header"},
        {"magic alone", "ZXML", "no complete header"},
        {"compressed length beyond the block", MakeZxml(kXml, packed + 1), "compressed bytes but holds"},
        {"compressed length of 4 GB", MakeZxml(kXml, 0xFFFFFFFFu), "compressed bytes but holds"},
        {"text length above the cap", MakeZxml(kXml, -1, kMaxZxmlInflated + 1), "more than the"},
        {"text length too small", MakeZxml(kXml, -1, 10), "could not be inflated"},
        {"stream cut by its length", MakeZxml(kXml, packed / 2), "could not be inflated"},
        {"damaged stream", flipped, "could not be inflated"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadBlock(c.block), "") << c.what;
        // An empty tree alone would not tell the refusals apart; the logged words show which check
        // stopped the block.
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.what;
    }
}

TEST_F(ZxmlTest, TheInflatedLengthIsZlibs) {
    // A header that claims more text than the stream holds reads only what is there.
    EXPECT_EQ(ReadBlock(MakeZxml(kXml, -1, kXml.size() + 5000)), kTree);
}

TEST_F(ZxmlTest, TerminatedTextCannotCarryABlock) {
    // Its compressed bytes hold zeros, so the terminated form sees a block cut short.
    std::string block = MakeZxml(kXml, -1, 0x00000100 + kXml.size());
    // Guards the premise: with no zero in the block, the terminated form would be complete and the
    // empty result below would mean nothing.
    ASSERT_NE(block.find('\0'), std::string::npos);
    TXmlNode document;
    // Without a size the text ends at the first zero, and the small lengths already put one in the
    // header.
    document.ParseString(block.c_str());
    EXPECT_EQ(Dump(document), "");
}

}  // namespace

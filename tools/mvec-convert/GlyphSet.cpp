#include "GlyphSet.h"

namespace {

struct TCodeRange {
    std::uint32_t first;
    std::uint32_t last;  // inclusive
};

// In ascending order, not overlapping. The invisible format characters of the punctuation
// block (zero-width spaces and joiners, direction marks, line and paragraph separators) are
// left out: the text layout would only draw them as blanks.
constexpr TCodeRange kRanges[] = {
    {0x0020, 0x007E},  // ASCII
    {0x00A0, 0x00FF},  // Latin-1
    {0x0100, 0x017F},  // Latin Extended-A
    {0x0192, 0x0192},  // florin
    {0x0218, 0x021B},  // s and t with comma below
    {0x02C6, 0x02C7},  // modifier circumflex and caron
    {0x02D8, 0x02DD},  // spacing breve, dot, ring, ogonek, tilde, double acute
    {0x2000, 0x200A},  // spaces of fixed widths
    {0x2010, 0x2027},  // dashes, quotation marks, daggers, bullets, ellipsis
    {0x2030, 0x205E},  // per mille, primes, guillemets, reference marks, fraction slash
    {0x2070, 0x2079},  // superscript digits
    {0x2080, 0x2089},  // subscript digits
    {0x20A0, 0x20BF},  // currency signs
    {0x2116, 0x2116},  // numero
    {0x2122, 0x2122},  // trade mark
    {0x2190, 0x2193},  // arrows
    {0x2212, 0x2212},  // minus
    {0x2215, 0x2215},  // division slash
    {0x221E, 0x221E},  // infinity
    {0x2248, 0x2248},  // almost equal
    {0x2260, 0x2260},  // not equal
    {0x2264, 0x2265},  // less and greater or equal
    {0x25CF, 0x25CF},  // black circle
    {0xFFFD, 0xFFFD},  // replacement character
};

}  // namespace

std::vector<std::uint32_t> MvecGlyphCodes() {
    std::vector<std::uint32_t> codes;
    for (const TCodeRange& range : kRanges) {
        for (std::uint32_t code = range.first; code <= range.last; ++code) {
            codes.push_back(code);
        }
    }
    return codes;
}

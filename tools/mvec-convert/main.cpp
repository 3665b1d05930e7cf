// mvec-convert FONT OUTPUT         writes the MVC4 image of FONT to OUTPUT
// mvec-convert --cpp FONT OUTPUT   writes it as C++ source defining GetBuiltinFontImage()
//
// The image is checked before it is written; nothing is written when the font cannot be
// converted or the result does not pass the check.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "GlyphSet.h"
#include "MvecConvert.h"
#include "os/system/AtomicWrite.h"
#include "text/mvec/MvecValidator.h"

namespace {

std::string CppSource(const std::vector<std::uint8_t>& image, const std::string& fontPath) {
    std::string text = "// Made at build time by mvec-convert from " +
                       std::filesystem::path(fontPath).filename().string() +
                       ".\n#include \"text/BuiltinFont.h\"\n\nnamespace {\nalignas(4) const std::uint8_t kImage[] = {";
    char number[8];
    for (std::size_t i = 0; i < image.size(); ++i) {
        std::snprintf(number, sizeof number, "%s%u,", i % 24 == 0 ? "\n" : "", image[i]);
        text += number;
    }
    text += "\n};\n}  // namespace\n\nstd::span<const std::uint8_t> GetBuiltinFontImage() { return kImage; }\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool cpp = !args.empty() && args[0] == "--cpp";
    if (cpp) {
        args.erase(args.begin());
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: mvec-convert [--cpp] FONT OUTPUT\n");
        return 2;
    }
    TMvecConversion conversion;
    std::string error;
    if (!ConvertFontToMvec(args[0], MvecGlyphCodes(), &conversion, &error)) {
        std::fprintf(stderr, "mvec-convert: %s\n", error.c_str());
        return 1;
    }
    for (std::uint32_t code : conversion.inexact) {
        std::fprintf(stderr,
                     "mvec-convert: %s: warning: glyph U+%04X overlaps itself in more places than two paths can hold\n",
                     args[0].c_str(), static_cast<unsigned>(code));
    }
    error = ValidateMvecFont(conversion.image.data(), conversion.image.size());
    if (!error.empty()) {
        std::fprintf(stderr, "mvec-convert: %s: the result fails its check: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    // The output is replaced whole, so a failed run never leaves half a file.
    bool written = false;
    std::string why;
    if (cpp) {
        const std::string source = CppSource(conversion.image, args[0]);
        written = os::AtomicWrite(args[1], source.data(), source.size(), &why);
    } else {
        written = os::AtomicWrite(args[1], conversion.image.data(), conversion.image.size(), &why);
    }
    if (!written) {
        std::fprintf(stderr, "mvec-convert: cannot write %s: %s\n", args[1].c_str(), why.c_str());
        return 1;
    }
    return 0;
}

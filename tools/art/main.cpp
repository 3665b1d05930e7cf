// The picture steps of the asset build that rsvg-convert does not do itself:
//
//   tessavale-art variant TEMPLATE.svg VARIANT OUT.svg
//       one look of a template that lists its variants (see Template.h)
//   tessavale-art blocks DESCRIPTION TEMPLATE.svg SVGDIR XMLDIR
//       each block kind's sheet as SVGDIR/N.svg and its animation file as XMLDIR/N.xml
//   tessavale-art keyed IN.png OUT.png
//       a picture for a colour-keyed surface (the mouse cursor): white is transparent
//   tessavale-art mask IN.png OUT.png
//       a button's hit mask, white inside and black outside
//
// Nothing is written when an input has a fault; the fault is printed.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "BlockSheet.h"
#include "PictureFilters.h"
#include "PngImage.h"
#include "Template.h"

namespace {

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return static_cast<bool>(in);
}

// Written beside the target and renamed over it, so a failed run never leaves half a file.
bool WriteText(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

int Failed(const std::string& message) {
    std::fprintf(stderr, "tessavale-art: %s\n", message.c_str());
    return 1;
}

int Variant(const std::vector<std::string>& args) {
    std::string text, error;
    if (!ReadText(args[0], text)) return Failed(args[0] + ": cannot be read");
    const std::optional<TValues> values = TemplateVariant(text, args[1], error);
    if (!values) return Failed(args[0] + ": " + error);
    const std::optional<std::string> filled = FillTemplate(text, *values, error);
    if (!filled) return Failed(args[0] + ": " + error);
    return WriteText(args[2], *filled) ? 0 : Failed(args[2] + ": cannot be written");
}

int Blocks(const std::vector<std::string>& args) {
    std::string description, cell, error;
    if (!ReadText(args[0], description)) return Failed(args[0] + ": cannot be read");
    if (!ReadText(args[1], cell)) return Failed(args[1] + ": cannot be read");
    const std::optional<TBlockSheets> sheets = ParseBlockSheets(description, error);
    if (!sheets) return Failed(args[0] + ": " + error);
    for (const TBlockKind& kind : sheets->kinds) {
        const std::string number = std::to_string(kind.number);
        const std::optional<std::string> svg = SheetSvg(*sheets, kind, cell, error);
        if (!svg) return Failed(args[1] + ": " + error);
        const std::filesystem::path svgPath = std::filesystem::path(args[2]) / (number + ".svg");
        const std::filesystem::path xmlPath = std::filesystem::path(args[3]) / (number + ".xml");
        if (!WriteText(svgPath, *svg)) return Failed(svgPath.string() + ": cannot be written");
        if (!WriteText(xmlPath, AnimationXml(*sheets, kind, number + ".png"))) {
            return Failed(xmlPath.string() + ": cannot be written");
        }
    }
    return 0;
}

int Filter(const std::vector<std::string>& args, void (*filter)(TRgbaImage&)) {
    TRgbaImage image;
    std::string error;
    if (!ReadPng(args[0], image, error)) return Failed(error);
    filter(image);
    return WritePng(args[1], image, error) ? 0 : Failed(error);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (command == "variant" && rest.size() == 3) return Variant(rest);
    if (command == "blocks" && rest.size() == 4) return Blocks(rest);
    if (command == "keyed" && rest.size() == 2) return Filter(rest, MakeColourKeyed);
    if (command == "mask" && rest.size() == 2) return Filter(rest, MakeHitMask);
    std::fprintf(stderr,
                 "usage: tessavale-art variant TEMPLATE.svg VARIANT OUT.svg\n"
                 "       tessavale-art blocks DESCRIPTION TEMPLATE.svg SVGDIR XMLDIR\n"
                 "       tessavale-art keyed IN.png OUT.png\n"
                 "       tessavale-art mask IN.png OUT.png\n");
    return 2;
}

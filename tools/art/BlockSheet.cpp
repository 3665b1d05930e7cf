/*
 * Turns a line-based description of block animations into two texts for each kind: an SVG picture
 * with every frame on a grid, and the XML that tells where each frame lies. The parser fills and
 * checks one TBlockSheets, which both writers then only read. Picture and XML take their positions
 * and sizes from the same grid functions, so they agree as long as they are made from the same
 * sheets. Nothing is kept between calls, and a fault comes back as an empty result with its text
 * in the error argument.
 */
#include "BlockSheet.h"

#include <sstream>

namespace {

// The carriage return is in the set so that files with Windows line ends read the same. Text of
// blanks only gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// Both bounds are allowed values. Text that is no number, or one too large for an int, fails the
// read and so gives false as well.
bool ReadInt(std::istringstream& in, int& value, int low, int high) {
    return static_cast<bool>(in >> value) && value >= low && value <= high;
}

// Works character by character, so the "&" of an entity just written is not escaped again. The
// apostrophe passes unchanged; attribute values must therefore stand in double quotes, as they do
// in AnimationXml.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<TBlockSheets> ParseBlockSheets(const std::string& text, std::string& error) {
    TBlockSheets sheets;
    std::istringstream in(text);
    int lineNumber = 0;
    bool haveLayout = false;
    // At most one of kind and script is set, and it says which block the lines belong to. Both
    // point at the last element of a vector. That vector grows only while neither is set, so
    // growth cannot leave the pointer dangling.
    TBlockKind* kind = nullptr;
    std::pair<std::string, std::string>* script = nullptr;
    // Reads lineNumber when called, so the checks after the loop report the number of the last
    // line.
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        return std::nullopt;
    };
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        const std::string line = Trimmed(raw);
        if (script) {
            // The animation file's reader joins the script's lines with blanks, so a comment
            // would run on over everything after it.
            if (raw.find("--") != std::string::npos) return fail("scripts may not hold comments ('--')");
            if (line == "endscript") {
                script = nullptr;
            } else {
                // The raw line is kept, so a script holds its indentation, its empty lines and
                // lines starting with '#', which are skipped everywhere else.
                script->second += raw + "\n";
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (kind) {
            if (key == "end") {
                kind = nullptr;
            } else if (key == "anim") {
                words >> kind->anim;
            } else {
                // Everything after the key is the value, blanks included: "label dark red" stores
                // "dark red" under "label". A key given twice keeps the later value.
                kind->values[key] = Trimmed(line.substr(key.size()));
            }
            continue;
        }
        if (key == "sheet") {
            TSheetLayout& l = sheets.layout;
            // The values are read in this order and the first bad one stops the rest. At least one
            // column is required because FramePosition and SheetHeight divide by it.
            if (!ReadInt(words, l.frameWidth, 1, 1024) || !ReadInt(words, l.frameHeight, 1, 1024) ||
                !ReadInt(words, l.regX, -1024, 1024) || !ReadInt(words, l.regY, -1024, 1024) ||
                !ReadInt(words, l.columns, 1, 64) || !ReadInt(words, l.gutter, 0, 16)) {
                return fail("'sheet' takes frame width, height, registration x, y, columns and gutter");
            }
            haveLayout = true;
        } else if (key == "frame") {
            TSheetFrame frame;
            if (!(words >> frame.name)) return fail("'frame' takes a name and values");
            for (std::string pair; words >> pair;) {
                // The first '=' splits the pair, so "a=b=c" stores "b=c" under "a". As pairs are
                // separated by blanks, a frame's values cannot hold any, unlike a kind's.
                const size_t equals = pair.find('=');
                if (equals == std::string::npos || equals == 0) return fail("'" + pair + "' is not name=value");
                frame.values[pair.substr(0, equals)] = pair.substr(equals + 1);
            }
            sheets.frames.push_back(frame);
        } else if (key == "kind") {
            TBlockKind next;
            if (!ReadInt(words, next.number, 0, 255) || !(words >> next.name))
                return fail("'kind' takes a number and a name");
            // The number must equal the count of kinds read so far, so the third kind has to be 2.
            // A kind's number is thus also its index.
            if (next.number != static_cast<int>(sheets.kinds.size())) {
                return fail("kinds are numbered 0, 1, 2 ... in order; expected " + std::to_string(sheets.kinds.size()));
            }
            sheets.kinds.push_back(next);
            kind = &sheets.kinds.back();
        } else if (key == "script") {
            std::string name;
            if (!(words >> name)) return fail("'script' takes a name");
            sheets.scripts.emplace_back(name, "");
            script = &sheets.scripts.back();
        } else {
            return fail("unknown line '" + key + "'");
        }
    }
    if (kind || script) return fail("the last block has no 'end'");
    if (!haveLayout) return fail("there is no 'sheet' line");
    if (sheets.frames.empty() || sheets.kinds.empty()) return fail("there are no frames or no kinds");
    // Checked only at the end, so a kind may stand before the script it plays. A kind without an
    // 'anim' line fails here too, since no script has an empty name.
    for (const TBlockKind& k : sheets.kinds) {
        bool found = false;
        for (const auto& [name, body] : sheets.scripts) found = found || name == k.anim;
        if (!found) return fail("kind " + k.name + " plays script '" + k.anim + "', which is not defined");
    }
    return sheets;
}

// With 32 x 20 frames, 4 columns and a gutter of 2, index 5 is column 1, row 1: x = 2 + 34 = 36
// and y = 2 + 22 = 24. The leading gutter keeps frame 0 off the edge, at 2,2.
TFrameRect FramePosition(const TSheetLayout& layout, int index) {
    const int column = index % layout.columns, row = index / layout.columns;
    return {layout.gutter + column * (layout.frameWidth + layout.gutter),
            layout.gutter + row * (layout.frameHeight + layout.gutter)};
}

// A sheet with fewer frames than columns is only as wide as its frames: 3 frames of 32 with a
// gutter of 2 need 2 + 3 * 34 = 104.
int SheetWidth(const TSheetLayout& layout, int frameCount) {
    const int columns = frameCount < layout.columns ? frameCount : layout.columns;
    return layout.gutter + columns * (layout.frameWidth + layout.gutter);
}

int SheetHeight(const TSheetLayout& layout, int frameCount) {
    // Rounds up, so a partly filled last row counts: 5 frames in 4 columns give (5 + 3) / 4 = 2
    // rows.
    const int rows = (frameCount + layout.columns - 1) / layout.columns;
    return layout.gutter + rows * (layout.frameHeight + layout.gutter);
}

std::optional<std::string> SheetSvg(const TBlockSheets& sheets, const TBlockKind& kind, const std::string& cellTemplate,
                                    std::string& error) {
    const int count = static_cast<int>(sheets.frames.size());
    const int width = SheetWidth(sheets.layout, count), height = SheetHeight(sheets.layout, count);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\">\n";
    for (int i = 0; i < count; ++i) {
        // A fresh copy for each frame, so one frame's values do not reach the next. The order sets
        // the priority: the frame's values replace the kind's, and x, y and id are set last and
        // replace both.
        TValues values = kind.values;
        for (const auto& [name, value] : sheets.frames[static_cast<size_t>(i)].values) values[name] = value;
        const TFrameRect at = FramePosition(sheets.layout, i);
        values["x"] = std::to_string(at.x);
        values["y"] = std::to_string(at.y);
        // Unique within the sheet, so each frame's gradients and clips are its own. (Appended
        // piece by piece: g++ 12 misreads a "literal" + to_string chain as an overlapping copy.)
        std::string id = "k";
        // Kind 3, frame 12 gives "k3f12". The letter between the numbers keeps kind 1, frame 23
        // apart from kind 12, frame 3.
        id += std::to_string(kind.number);
        id += 'f';
        id += std::to_string(i);
        values["id"] = id;
        std::string cellError;
        const std::optional<std::string> cell = FillTemplate(cellTemplate, values, cellError);
        if (!cell) {
            // The first cell that cannot be filled ends the sheet, and no partial picture is
            // returned.
            error = "frame " + sheets.frames[static_cast<size_t>(i)].name + " of kind " + kind.name + ": " + cellError;
            return std::nullopt;
        }
        svg += *cell;
    }
    return svg + "</svg>\n";
}

std::string AnimationXml(const TBlockSheets& sheets, const TBlockKind& kind, const std::string& image) {
    const TSheetLayout& l = sheets.layout;
    const int count = static_cast<int>(sheets.frames.size());
    std::ostringstream xml;
    xml << "<sequence name=\"" << XmlEscaped(kind.name) << "\">\n";
    xml << "  <img name=\"" << XmlEscaped(image) << "\" w=\"" << SheetWidth(l, count) << "\" h=\""
        << SheetHeight(l, count) << "\" regx=\"" << l.regX << "\" regy=\"" << l.regY << "\"/>\n";
    xml << "  <framelist>\n";
    for (int i = 0; i < count; ++i) {
        const TFrameRect at = FramePosition(l, i);
        xml << "    <frame name=\"" << XmlEscaped(sheets.frames[static_cast<size_t>(i)].name) << "\" x=\"" << at.x
            << "\" y=\"" << at.y << "\" w=\"" << l.frameWidth << "\" h=\"" << l.frameHeight << "\" regx=\"" << l.regX
            << "\" regy=\"" << l.regY << "\"/>\n";
    }
    xml << "  </framelist>\n";
    for (const auto& [name, body] : sheets.scripts) {
        // The parser has made sure that the kind's script exists. Its text is escaped because Lua
        // comparisons such as "a < b" would otherwise break the XML.
        if (name == kind.anim) xml << "  <script>\n" << XmlEscaped(body) << "  </script>\n";
    }
    xml << "</sequence>\n";
    return xml.str();
}

/*
 * Copies template text while swapping marked names for values, and parses the comment block in
 * which a template lists its own sets of values. The map that TemplateVariant returns is what
 * FillTemplate takes, and both may be given the same text. Each reports a fault through `error`
 * and an empty optional, never a partial result.
 */
#include "Template.h"

#include <sstream>

std::optional<std::string> FillTemplate(const std::string& text, const TValues& values, std::string& error) {
    std::string out;
    out.reserve(text.size());
    // With x=1, "a@x@b" has open 1 and close 3; "a" and "1" are appended and the scan resumes at
    // 4.
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find('@', at);
        if (open == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, open - at);
        const size_t close = text.find('@', open + 1);
        if (close == std::string::npos) {
            error = "an '@' at offset " + std::to_string(open) + " is not closed";
            return std::nullopt;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        if (name.empty()) {
            out += '@';
        } else {
            const auto value = values.find(name);
            if (value == values.end()) {
                error = "no value for @" + name + "@";
                return std::nullopt;
            }
            // The value is not scanned again, so an '@' inside it comes out as it is.
            out += value->second;
        }
        at = close + 1;
    }
    return out;
}

std::optional<TValues> TemplateVariant(const std::string& text, const std::string& variant, std::string& error) {
    const size_t begin = text.find("<!-- variants");
    // A missing opening makes `end` npos too, so one test covers both markers.
    const size_t end = begin == std::string::npos ? begin : text.find("-->", begin);
    if (end == std::string::npos) {
        error = "the template has no '<!-- variants' block";
        return std::nullopt;
    }
    // 13 is the length of "<!-- variants".
    std::istringstream block(text.substr(begin + 13, end - begin - 13));
    for (std::string line; std::getline(block, line);) {
        std::istringstream words(line);
        std::string label;
        if (!(words >> label) || label != variant + ":") continue;
        TValues values;
        for (std::string pair; words >> pair;) {
            // Only the first '=' splits, so a value may contain more of them or be empty, but not
            // hold blanks. A repeated name keeps its last value.
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "variant " + variant + ": '" + pair + "' is not name=value";
                return std::nullopt;
            }
            values[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
        return values;
    }
    error = "the template has no variant '" + variant + "'";
    return std::nullopt;
}

/*
 * Picks switches and their values out of the raw command line without splitting it into words
 * first. The readers share one search, which gives the text behind a switch's first occurrence,
 * and each then cuts its value by its own rule for blanks, quotes or '&'. A null command line
 * reads as one without switches, and the output parameters are left untouched when the switch is
 * absent.
 */
#include "app/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The text behind the first occurrence of `name`, or null.
const char* Behind(const char* commandLine, const char* name) {
    const char* found = commandLine ? std::strstr(commandLine, name) : nullptr;
    return found ? found + std::strlen(name) : nullptr;
}

TString Text(std::string_view text) { return TString(text.data(), static_cast<unsigned>(text.size())); }

}  // namespace

bool HasSwitch(const char* commandLine, const char* name) { return Behind(commandLine, name) != nullptr; }

std::vector<std::pair<TString, TString>> ParseOptionPairs(const char* commandLine) {
    std::vector<std::pair<TString, TString>> pairs;
    const char* behind = Behind(commandLine, "options=");
    if (!behind) return pairs;
    std::string_view rest(behind);
    while (!rest.empty()) {
        if (rest.front() == ' ') break;
        size_t equals = rest.find('=');
        if (equals == std::string_view::npos) break;
        std::string_view key = rest.substr(0, equals);
        std::string_view tail = rest.substr(equals + 1);
        size_t end = tail.find('&');
        // The '&' is looked for first and across blanks: "options=a=1 b=2&c=3" gives a = "1 b=2"
        // and c = "3". Only the last value, with no '&' behind it, ends at a blank.
        if (end == std::string_view::npos) end = tail.find(' ');
        std::string_view value = tail.substr(0, end);
        pairs.emplace_back(Text(key), Text(value));
        rest = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
    }
    return pairs;
}

bool IsDeveloperCodeSetting(const TString& key) {
    static const char* const kGuarded[] = {"computerid", "cheatmode", "cheatcode"};
    for (const char* guarded : kGuarded) {
        if (key == TString(guarded)) return true;
    }
    return false;
}

bool CheatCodeFromCommandLine(const char* commandLine, TString* code) {
    // The code runs to the end of the text: "--cheat=abc" gives "abc", but any switch written
    // after it would become part of the code.
    const char* behind = Behind(commandLine, "--cheat");
    if (!behind) return false;
    // One separator follows the switch; at the end of the line there is none to skip.
    *code = TString(*behind ? behind + 1 : behind);
    return true;
}

bool WindowNumberFromCommandLine(const char* commandLine, uintptr_t* number) {
    const char* behind = Behind(commandLine, "-wnd=");
    if (!behind) return false;
    char* end = nullptr;
    // Reading stops at the first character that is not a hexadecimal digit, so "-wnd=1A2B -x"
    // gives 6699. A '-' right behind the switch yields 0, because strtoull would accept the sign
    // and wrap the value round.
    unsigned long long value = std::strtoull(behind, &end, 16);
    *number = end == behind || *behind == '-' ? 0 : static_cast<uintptr_t>(value);
    return true;
}

bool WorkingFolderFromCommandLine(const char* commandLine, TString* folder) {
    const char* behind = Behind(commandLine, "-wd=");
    if (!behind) return false;
    std::string_view rest(behind);
    if (!rest.empty() && rest.front() == '"') {
        // If the closing quote is missing, the search finds nothing and the whole rest of the line
        // is the folder.
        rest.remove_prefix(1);
        *folder = Text(rest.substr(0, rest.find('"')));
    } else {
        *folder = Text(rest.substr(0, rest.find(' ')));
    }
    return true;
}

TString SingleInstanceBaseName(const std::string& executablePath) {
    std::string name;
    for (char c : executablePath) {
        // "/opt/Game/Run" becomes "optgamerun". Only the letters A to Z are lowered; other bytes
        // pass through unchanged.
        if (c == '/' || c == '\\' || c == ':') continue;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return TString(name.c_str());
}

/*
 * Reads label and text pairs out of spreadsheet XML and answers lookups with the references in a
 * text filled in. Loading narrows step by step: the file becomes bytes, packed bytes are inflated,
 * the text is cut into rows, and the first two cells of a row become one map entry. Parsing adds
 * to the map, so several files can be layered. A lookup leaves the map unchanged and fails as a
 * whole: one bad reference turns the entire result into the placeholder.
 */
#include "app/TStringTable.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.h"
#include "core/XmlText.h"
#include "core/Zxml.h"
#include "core/ReadWholeFile.h"

namespace {

constexpr const char* kMissing = "#####";

// The text of the first "<Data" element at or after `from`, before `end`; npos when none.
size_t CellText(std::string_view row, size_t from, TString* text) {
    size_t tag = row.find("<Data", from);
    if (tag == std::string_view::npos) return tag;
    // Looking for '>' separately steps over any attributes inside the tag.
    size_t open = row.find('>', tag);
    if (open == std::string_view::npos) return std::string_view::npos;
    size_t close = row.find('<', open + 1);
    if (close == std::string_view::npos) close = row.size();
    TString cell(row.data() + open + 1, static_cast<unsigned>(close - open - 1));
    int length = cell.Length();
    XmlDecodeEntities(cell, length, nullptr);
    *text = cell;
    // This is the '<' behind the text, so a second call from here finds the next cell. In
    // "<Data>A</Data>" the text "A" lies between 5 and 7, and 7 is returned.
    return close;
}

}  // namespace

bool TStringTable::Load(const char* fileName) {
    // Cleared before the file is opened, so a failed load leaves an empty table, not the old one.
    mStrings.clear();
    return ParseFile(fileName);
}

bool TStringTable::ParseFile(const char* fileName) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(fileName, &bytes)) return false;
    return ParseText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool TStringTable::ParseText(const char* text, size_t length) {
    std::vector<char> inflated;
    if (IsZxml(text, length)) {
        if (!InflateZxml(text, length, &inflated)) {
            LogPrintf("String table: damaged packed file ignored");
            // A damaged packed file counts as success with no rows added; false is kept for a file
            // that cannot be read.
            return true;
        }
        // From here on the text points into the inflated buffer, which therefore has to live until
        // the end of the function.
        text = inflated.data();
        length = inflated.size();
    }
    std::string_view all(text, length);
    size_t row = all.find("<Row");
    while (row != std::string_view::npos) {
        size_t next = all.find("<Row", row + 4);
        // The row is cut off where the next one starts, so a row with too few cells cannot borrow
        // cells from its successor.
        std::string_view body = all.substr(row, next == std::string_view::npos ? all.size() - row : next - row);
        TString label;
        size_t behindLabel = CellText(body, 0, &label);
        // A row without a label cell has nothing to store.
        if (behindLabel != std::string_view::npos) {
            TString value;
            // The result is not needed: without a second cell the value stays empty and the label
            // is stored with an empty text.
            CellText(body, behindLabel, &value);
            mStrings[label] = value;
        }
        row = next;
    }
    return true;
}

// Copies the text from left to right and replaces each closed pair of '%'. With "Bob" as first
// argument, "Hi %1%, %%" becomes "Hi Bob, %".
TString TStringTable::Lookup(const TString& label, int argumentCount, const TString* arguments) const {
    auto fail = [&label] {
        LogPrintf(" ##### : Missing string for label '%s'", label.CStr());
        return TString(kMissing);
    };
    auto found = mStrings.find(label);
    if (found == mStrings.end()) return fail();

    // Arguments and referenced texts are inserted as they are, never scanned again, so a
    // '%' inside them cannot start another reference.
    const char* text = found->second.CStr();
    size_t size = std::strlen(text);
    std::string out;
    out.reserve(size);
    size_t i = 0;
    while (i < size) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        const char* close = static_cast<const char*>(std::memchr(text + i + 1, '%', size - i - 1));
        if (!close) {
            // A lone '%' at the end stays as it is.
            out += text[i++];
            continue;
        }
        std::string_view name(text + i + 1, static_cast<size_t>(close - text - i - 1));
        // Moved behind the closing '%' before the cases split, so each "continue" below resumes at
        // the right place.
        i = static_cast<size_t>(close - text) + 1;
        if (name.empty()) {
            out += '%';
            continue;
        }
        bool digits = name.find_first_not_of("0123456789") == std::string_view::npos;
        TString reference;
        if (digits) {
            // More than nine digits cannot name an argument; it would only overflow.
            if (name.size() > 9) return fail();
            int n = std::stoi(std::string(name));
            // Arguments count from 1: %1% reads arguments[0], and %0% fails.
            if (n < 1 || n > argumentCount || !arguments) return fail();
            const TString& argument = arguments[n - 1];
            const char* a = argument.CStr();
            int aLength = argument.Length();
            if (a[0] != '%') {
                out += a;
                continue;
            }
            if (aLength == 2 && a[1] == '%') {
                out += '%';
                continue;
            }
            // An argument that starts with '%' must be a whole reference: "%title%" leads to the
            // label "title", while "%" or "%title" fails.
            if (aLength < 3 || a[aLength - 1] != '%') return fail();
            reference = argument.Substr(1, aLength - 2);
        } else {
            reference = TString(name.data(), static_cast<unsigned>(name.size()));
        }
        auto referenced = mStrings.find(reference);
        if (referenced == mStrings.end()) return fail();
        out += referenced->second.CStr();
    }
    return TString(out.c_str());
}

TString TStringTable::GetString(const TString& label, const TString& a1, const TString& a2, const TString& a3,
                                const TString& a4, const TString& a5) const {
    // Arguments the caller leaves out are empty texts, so their references vanish from the result;
    // %6% and above fail.
    const TString arguments[5] = {a1, a2, a3, a4, a5};
    return Lookup(label, 5, arguments);
}

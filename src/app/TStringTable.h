#pragma once
// Labels to display texts, so every user-visible text can be replaced per language or
// edition. Filled from spreadsheet XML files (plain or ZXML-packed) that are scanned as text
// rather than parsed: only the first two cells of each row matter.

#include <cstddef>
#include <map>

#include "core/TString.h"

class TStringTable {
public:
    // Empties the table, then parses the file.
    bool Load(const char* fileName);
    // Adds the file's rows; a later label replaces an earlier one. False when the file cannot
    // be opened (no log line: a missing optional table is normal).
    bool ParseFile(const char* fileName);
    // Adds the rows of a text already in memory (plain or ZXML).
    bool ParseText(const char* text, size_t length);

    // The label's text with its %N% arguments and %label% references filled in; "#####" and a
    // log line when the label or anything it refers to is missing.
    TString Lookup(const TString& label, int argumentCount, const TString* arguments) const;
    TString GetString(const TString& label, const TString& a1 = TString(), const TString& a2 = TString(),
                      const TString& a3 = TString(), const TString& a4 = TString(),
                      const TString& a5 = TString()) const;

    bool Has(const TString& label) const { return mStrings.count(label) != 0; }
    void Set(const TString& label, const TString& text) { mStrings[label] = text; }
    size_t Size() const { return mStrings.size(); }

private:
    std::map<TString, TString> mStrings;
};

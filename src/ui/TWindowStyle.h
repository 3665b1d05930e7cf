#pragma once
// Typed lookups in a window description table. A key missing from the table is looked up in
// the script's current default style (the global gCurrentDefaultStyle) and on along that
// style's "parent" chain; the description table's own "parent" is not followed. Every getter
// leaves the script stack as it found it.

#include "core/TString.h"
#include "core/Vector.h"

class TLuaFunction;
class TLuaTable;

class TWindowStyle {
public:
    // The table is not owned; the style reads it on the table's own state.
    explicit TWindowStyle(TLuaTable* table) : mTable(table) {}
    TWindowStyle(const TWindowStyle&) = delete;
    TWindowStyle& operator=(const TWindowStyle&) = delete;
    virtual ~TWindowStyle() = default;

    // A present value that is not a number (nor a numeric string) reads as 0.
    double GetNumber(const char* key, double fallback) const;
    // Truncated toward zero.
    int GetNumber(const char* key, int fallback) const;
    TString GetString(const char* key, const TString& fallback) const;
    // Entries 1 to 4 of the table found; missing ones read as 0.
    TVec4 GetColor(const char* key, const TVec4& fallback) const;
    bool GetBool(const char* key, bool fallback) const;
    // New wrappers the caller owns; null when the key is not found.
    TLuaTable* GetTable(const char* key) const;
    TLuaFunction* GetFunction(const char* key) const;

private:
    // Pushes the value found for the key and answers true; pushes nothing when not found.
    bool Find(const char* key) const;

    TLuaTable* mTable;
};

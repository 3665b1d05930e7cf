#pragma once
// An anchored script table read by engine code with numeric keys. Every accessor leaves the
// stack as it found it, and one made over a value that is not a table answers its defaults.

#include "core/TString.h"
#include "core/Vector.h"
#include "script/LuaObjectWrapper.h"

class TLuaTable : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;

    // Pushes t[key] and returns true when it is not nil; otherwise pushes nothing.
    bool PushField(double key) const;
    // Hands the wrapper to the script named by the global _SCRIPT, which deletes it at its
    // next outermost run or resume, or with itself.
    void OwnByScript();

    TString GetString(double key, const TString& fallback) const;
    double GetNumber(double key, double fallback) const;
    // A new wrapper of t[key] when that is a table (the caller owns it), else null.
    TLuaTable* GetTable(double key) const;
    // t[key] read as a table of four numbers; each missing component keeps the fallback's.
    TVec4 GetColor(double key, const TVec4& fallback) const;
};

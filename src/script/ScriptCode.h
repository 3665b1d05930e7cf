#pragma once
// A script file compiled once into a binary chunk and kept in the asset cache, so every
// later load of the same name only undumps it. Chunks are never written to disk.

#include <memory>

#include "core/TAsset.h"
#include "core/TString.h"

class TScriptCode : public TAsset {
public:
    static TClassId ClassId() { return MakeClassId(&TScriptCode::ClassId); }

    TScriptCode(const char* bytes, int length);
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

    // The chunk's bytes (they hold zero bytes: use GetLength, not the string's length).
    TString GetCode() const { return mCode; }
    int GetLength() const { return mLength; }

    // The cached chunk of the file `name`, compiled when it is not cached; empty for an empty
    // name or a file that does not compile (the message then goes to *errorText when given).
    static std::shared_ptr<TScriptCode> Get(const TString& name, TString searchPath, TString* errorText);

private:
    TString mCode;
    int mLength;
};

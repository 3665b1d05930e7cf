#pragma once
// The base of every loadable resource (textures, sounds, script code, models). Assets are
// held by shared pointers; a raw TAsset* can give one out through shared_from_this.

#include <memory>

#include "core/ClassId.h"

class TAsset : public std::enable_shared_from_this<TAsset> {
public:
    static TClassId ClassId() { return MakeClassId(&TAsset::ClassId); }

    // A derived class answers its own id and otherwise asks its base.
    virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }
    virtual ~TAsset() = default;
    // Gives up device-dependent resources before the display is re-created.
    virtual void Release() {}
    // Rebuilds them afterwards.
    virtual void Restore() {}
};

// The asset as a T when it is one, else an empty pointer.
template <class T>
std::shared_ptr<T> AssetCast(const std::shared_ptr<TAsset>& asset) {
    if (asset && asset->IsKindOf(T::ClassId())) return std::static_pointer_cast<T>(asset);
    return nullptr;
}

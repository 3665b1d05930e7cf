#pragma once
// The application's cache of live assets by name. It holds weak pointers only, so a second
// request for a name gets the same object while anybody still holds it, and the renderer can
// ask every live asset to give up and rebuild its device resources.

#include <map>
#include <memory>

#include "core/TAsset.h"
#include "core/TString.h"

class TAssetManager {
public:
    virtual ~TAssetManager() = default;

    // The live asset of that name, or empty. An unknown name leaves an empty entry that the
    // next ReleaseAll removes.
    std::shared_ptr<TAsset> FindAsset(const TString& name);
    // Replaces any earlier entry of the name.
    void RegisterAsset(const TString& name, const std::shared_ptr<TAsset>& asset);
    void RemoveAsset(const TString& name);
    // In name order: drops entries of destroyed assets, calls Release on the live ones.
    void ReleaseAll();
    // In name order: calls Restore on the live assets.
    void RestoreAll();
    // True while no name is entered (entries of destroyed assets count until ReleaseAll).
    bool IsEmpty() const { return mAssets.empty(); }

private:
    template <class Visit>
    void ForEachEntry(Visit visit);

    std::map<TString, std::weak_ptr<TAsset>> mAssets;
};

// The application object's manager, or null while there is none.
TAssetManager* GetAssetManager();
// The application object hands its manager over here (null when it goes).
void SetAssetManager(TAssetManager* manager);

/*
 * Keeps assets alive under names with '/' separators and fills gaps through a table of loaders
 * shared by every map. Adding, lookup and the sound search convert the name first, so "a\b" and
 * "a/b" reach one entry.
 */
#include "core/TAssetMap.h"

#include <array>

#include "core/Log.h"

namespace {

std::array<TAssetLoader, 3> gLoaders;  // in the order they are tried

TString ForwardSlashes(const TString& name) {
    TString fixed(name);
    fixed.Replace(TString("\\"), TString("/"), TString::kReplaceAll);
    return fixed;
}

std::shared_ptr<TAsset> LoadByName(const TString& name) {
    for (const TAssetLoader& loader : gLoaders) {
        if (!loader) continue;
        if (std::shared_ptr<TAsset> asset = loader(name)) return asset;
    }
    return nullptr;
}

}  // namespace

void SetAssetLoader(TAssetLoaderSlot slot, TAssetLoader loader) {
    // at() throws for a slot value outside the table instead of writing past it.
    gLoaders.at(static_cast<size_t>(slot)) = std::move(loader);
}

void TAssetMap::AddAsset(const TString& name, const std::shared_ptr<TAsset>& asset) {
    TString key = ForwardSlashes(name);
    if (asset) {
        mAssets[key] = asset;
        return;
    }
    if (std::shared_ptr<TAsset> loaded = LoadByName(key)) mAssets[key] = loaded;
}

void TAssetMap::AddAssets(const char* const* names) {
    if (!names) return;
    for (; *names; ++names) AddAsset(TString(*names));
}

std::shared_ptr<TAsset> TAssetMap::GetAsset(const TString& name) const {
    auto it = mAssets.find(ForwardSlashes(name));
    return it == mAssets.end() ? nullptr : it->second;
}

std::shared_ptr<TAsset> TAssetMap::FindSound(const TString& name) {
    TString key = ForwardSlashes(name);
    // operator[] enters an absent name with an empty pointer. If loading fails the entry stays
    // empty, so a later call tries the loaders again.
    std::shared_ptr<TAsset>& entry = mAssets[key];
    if (entry) return entry;
    if (mLoadOnDemand) {
        AddAsset(key);
        if (std::shared_ptr<TAsset> loaded = mAssets[key]) return loaded;
    }
    LogPrintf("Sound asset not found: %s", key.CStr());
    return nullptr;
}

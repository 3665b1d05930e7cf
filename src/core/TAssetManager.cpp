#include "core/TAssetManager.h"

#include <vector>

namespace {

TAssetManager* gAssetManager = nullptr;

}  // namespace

TAssetManager* GetAssetManager() { return gAssetManager; }

void SetAssetManager(TAssetManager* manager) { gAssetManager = manager; }

std::shared_ptr<TAsset> TAssetManager::FindAsset(const TString& name) { return mAssets[name].lock(); }

void TAssetManager::RegisterAsset(const TString& name, const std::shared_ptr<TAsset>& asset) { mAssets[name] = asset; }

void TAssetManager::RemoveAsset(const TString& name) { mAssets.erase(name); }

// Walks the names as they were when the walk began: Release and Restore may load, drop or
// register assets, which changes the map under an iterator.
template <class Visit>
void TAssetManager::ForEachEntry(Visit visit) {
    std::vector<TString> names;
    names.reserve(mAssets.size());
    for (const auto& entry : mAssets) names.push_back(entry.first);
    for (const TString& name : names) {
        auto it = mAssets.find(name);
        if (it != mAssets.end()) visit(it);
    }
}

void TAssetManager::ReleaseAll() {
    ForEachEntry([this](auto it) {
        std::shared_ptr<TAsset> asset = it->second.lock();
        if (!asset) {
            mAssets.erase(it);
            return;
        }
        asset->Release();
    });
}

void TAssetManager::RestoreAll() {
    ForEachEntry([](auto it) {
        if (std::shared_ptr<TAsset> asset = it->second.lock()) asset->Restore();
    });
}

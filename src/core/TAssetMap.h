#pragma once
// An owner's named collection of assets that keeps them loaded (a screen or the game
// preloads its textures and sounds through one). Names use '/' between folders; a '\' given
// by a caller is turned into '/'.
//
// Loading by name goes through the loaders the texture, model and sound subsystems register
// at start-up, tried in that order, so this layer knows none of them.

#include <functional>
#include <map>
#include <memory>

#include "core/TAsset.h"
#include "core/TString.h"

class TSound;

// Loads the named asset, or returns empty when it is not of the loader's kind or not there.
using TAssetLoader = std::function<std::shared_ptr<TAsset>(const TString& name)>;

enum class TAssetLoaderSlot { kTexture, kModel, kSound };

// Installs (or, with an empty function, removes) the loader of a slot.
void SetAssetLoader(TAssetLoaderSlot slot, TAssetLoader loader);

class TAssetMap {
public:
    virtual ~TAssetMap() = default;

    // With an asset: stores it under the name. Without: loads it through the loaders and
    // stores the first result; a name no loader yields is not entered.
    void AddAsset(const TString& name, const std::shared_ptr<TAsset>& asset = nullptr);
    // AddAsset without an asset for each name of a list ended by a null pointer.
    void AddAssets(const char* const* names);

    // The sound under the name (empty when the name holds another kind of asset). A missing
    // name is loaded when load on demand is set; otherwise, or when that fails, it is logged.
    // The sound type is a parameter so that this layer need not know the sound subsystem.
    template <class Sound = TSound>
    std::shared_ptr<Sound> GetSound(const TString& name) {
        return AssetCast<Sound>(FindSound(name));
    }

    // The asset under the name, or empty; does not load.
    std::shared_ptr<TAsset> GetAsset(const TString& name) const;

    void SetLoadOnDemand(bool onDemand) { mLoadOnDemand = onDemand; }
    bool GetLoadOnDemand() const { return mLoadOnDemand; }

private:
    // Looks the name up (entering it empty when absent), loads on demand, logs a miss.
    std::shared_ptr<TAsset> FindSound(const TString& name);

    std::map<TString, std::shared_ptr<TAsset>> mAssets;
    bool mLoadOnDemand = false;
};

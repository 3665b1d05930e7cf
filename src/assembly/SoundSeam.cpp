#include "assembly/SoundSeam.h"

#include "sound/TSoundManager.h"

namespace {

class TSoundManagerSeam : public TSoundSeam {
public:
    // The manager takes itself out of the global again when it goes.
    TSoundManagerSeam() { SetSoundManager(&mManager); }
    bool Init() override { return mManager.Init(); }
    void Enable(bool enable) override { mManager.SetEnabled(enable); }
    void ProcessFinished() override { mManager.ProcessFinished(); }
    void SetHostVolumeFactor(float factor) override { mManager.SetHostVolumeFactor(factor); }

private:
    TSoundManager mManager;
};

}  // namespace

std::unique_ptr<TSoundSeam> CreateSoundSeam() { return std::make_unique<TSoundManagerSeam>(); }

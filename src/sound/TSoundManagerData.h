#pragma once
// Internal to the sound manager: what it owns besides its flags and clock.

#include "os/audio/AudioBuffer.h"
#include "os/audio/AudioDevice.h"
#include "os/system/Mutex.h"
#include "os/system/Thread.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TSoundStream;

struct TSoundManagerData {
    TSoundManagerData() : mutex(os::OpenNamedMutex("TSoundManagerMutex")) {}

    std::unique_ptr<os::TAudioDevice> device;
    std::unique_ptr<os::TAudioBuffer> primaryBuffer;
    std::vector<std::shared_ptr<TSoundStream>> streams;   // in registration order
    std::vector<std::shared_ptr<TSoundStream>> retiring;  // finished, destroyed on the main thread
    float masterVolume = 1.0f;
    float hostFactor = 1.0f;
    std::map<int, float> groupVolumes;

    os::TThread thread;
    // The stop request wakes the poll thread out of its sleep, so closing down never waits
    // for a whole poll period.
    std::atomic<bool> stop{false};
    std::mutex wakeMutex;
    std::condition_variable wake;

    int lockDepth = 0;  // bookkeeping only
    std::shared_ptr<os::TMutex> mutex;
};

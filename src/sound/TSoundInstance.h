#pragma once
// The handle that TSound::Play gives out for one playing of a sound. It outlives its stream:
// the stream clears the pointer when it is destroyed.

#include <memory>

class TSoundStream;

class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
public:
    explicit TSoundInstance(TSoundStream* stream) : mStream(stream) {}
    virtual ~TSoundInstance() = default;

    // Null once the stream has finished or was stopped. Read under the sound manager's lock.
    TSoundStream* GetStream() const { return mStream; }
    void ClearStream() { mStream = nullptr; }

private:
    TSoundStream* mStream;
};

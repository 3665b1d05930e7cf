#pragma once
// One playing sound: a ring buffer of two seconds that loops on the device while the half
// that is not playing is refilled from the stream's spooler. Short one-shot sounds that fit
// into the buffer play once without looping. Without a device the stream only counts its
// playing time on a clock and ends when that passes the sound's length.
//
// Every operation takes the sound manager's lock for its whole run. Update runs on the poll
// thread, everything else on the main thread; streams are destroyed on the main thread only.

#include "core/TClock.h"
#include "os/audio/AudioBuffer.h"
#include "sound/TStreamSpooler.h"

#include <cstdint>
#include <memory>

class TSoundData;
class TSoundInstance;
class TSoundManager;

class TSoundStream : public std::enable_shared_from_this<TSoundStream> {
public:
    // Makes the stream and registers it with the manager, which then holds it. `Stream` lets
    // tests watch a stream through a subclass.
    template <class Stream = TSoundStream>
    static std::shared_ptr<Stream> Create(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop,
                                          int group, std::weak_ptr<TSoundData> owner) {
        std::shared_ptr<Stream> stream(new Stream(manager, std::move(spooler), loop, group, std::move(owner)));
        stream->Register();
        return stream;
    }
    virtual ~TSoundStream();
    TSoundStream(const TSoundStream&) = delete;
    TSoundStream& operator=(const TSoundStream&) = delete;

    // A buffer of `seconds` of sound in that format, its first half filled. False without a
    // device or when the device refuses the format.
    bool CreateBuffer(int rate, int channels, int bits, double seconds);
    // The refill step: false once the stream has finished.
    bool Update(bool first);
    void Play(bool oneShot);
    void Pause(bool pause);
    // The manager's enable switch: a stream the program paused itself stays paused.
    void SetSystemPaused(bool pause);
    // 0 (silent) to 1 (full); virtual so that tests can watch what the manager sets.
    virtual void SetVolume(float volume);
    // Stops the buffer and takes the stream out of the manager: retired for the main thread's
    // next idle pass, or removed at once (which may destroy it before Stop returns).
    void Stop(bool retire);

    std::shared_ptr<TSoundData> GetOwner();
    void SetInstance(const std::shared_ptr<TSoundInstance>& instance);
    std::shared_ptr<TSoundInstance> GetInstance();

    int GetGroup() const { return mGroup; }
    bool IsPaused() const { return mPaused; }
    bool IsOneShot() const { return mOneShot; }
    uint32_t GetBufferBytes() const { return mBufferBytes; }
    float GetBufferSeconds() const { return mBufferSeconds; }
    // The device buffer, null without one.
    os::TAudioBuffer* GetBuffer() { return mBuffer.get(); }

protected:
    TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop, int group,
                 std::weak_ptr<TSoundData> owner);

private:
    void Register();
    bool UpdateWithoutBuffer();
    // Fills the half at `offset`; false when the buffer refused the lock.
    bool FillHalf(uint32_t offset, uint32_t bytes);
    void RestoreLostBuffer();
    bool IsBufferPlaying();

    TSoundManager* mManager;
    std::unique_ptr<TStreamSpooler> mSpooler;  // null once drained
    std::weak_ptr<TSoundData> mOwner;
    std::unique_ptr<os::TAudioBuffer> mBuffer;
    std::weak_ptr<TSoundInstance> mInstance;
    bool mExhausted = true;  // until the buffer is made
    bool mOneShot = false;
    uint32_t mBufferBytes = 0;
    float mBufferSeconds = 0.0f;
    int64_t mDrainLeft = 0;
    int mGroup;
    bool mLoop;
    bool mPaused = false;
    bool mPausedBySystem = false;
    TClock mClock;
    int mLastHalf = 0;  // 0 none yet, 1 first half, 2 second half
};

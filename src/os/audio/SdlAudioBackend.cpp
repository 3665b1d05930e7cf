// The real output: SDL's audio thread asks for frames, the software mixer makes them from the
// playing buffers. The callback takes only the audio core's own mutex, which nobody holds for
// longer than a bookkeeping step or one mixing pass.
#include "os/audio/AudioBackend.h"

#include "os/audio/AudioCore.h"
#include "os/audio/AudioMixer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace os {
namespace {

// A callback period of at most 10 ms of output: one pass then never reads as far ahead as the
// write cursor (kAudioWriteGapMs), so what a buffer's owner writes there is always heard.
uint16_t CallbackFrames(uint32_t rate) {
    uint16_t frames = 64;
    while (frames * 2u <= rate / 100) frames = static_cast<uint16_t>(frames * 2);
    return frames;
}

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// The sound library under SDL's ALSA output writes every step of a failed open to the
// terminal (eight lines on a machine without a sound card). The failure reaches us through
// SDL and goes to our log; the library's own report is turned off before SDL loads it. SDL
// opens the same shared library, so the handler set here is the one it meets. The library
// stays loaded, so the handler is never left pointing into nothing.
void QuietenAlsa() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using TSetHandler = int (*)(THandler);
        if (auto set = reinterpret_cast<TSetHandler>(dlsym(library, "snd_lib_error_set_handler")))
            set(&IgnoreAlsaMessage);
    });
}

class TSdlAudioBackend final : public TAudioBackend {
public:
    ~TSdlAudioBackend() override { Close(); }

    TAudioResult Open(TAudioCore& core) override {
        QuietenAlsa();
        if (!mSubsystemUp) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                mFailure = SDL_GetError();
                return kAudioErrNoDriver;
            }
            mSubsystemUp = true;
        }
        return OpenDevice(core, core.mOutput);
    }

    std::string FailureReason() const override { return mFailure; }

    TAudioResult SetOutputFormat(TAudioCore& core, const TAudioFormat& format) override {
        std::lock_guard reopening(mOpenMutex);
        TAudioFormat previous;
        {
            std::lock_guard lock(core.mMutex);
            previous = core.mOutput;
        }
        if (previous.channels == format.channels && previous.samplesPerSecond == format.samplesPerSecond)
            return kAudioOk;
        // Closing waits for a running callback, which takes the core's mutex: never hold it here.
        CloseDevice();
        if (OpenDevice(core, format) == kAudioOk) return kAudioOk;
        OpenDevice(core, previous);
        return kAudioErrBadFormat;
    }

    void Close() override {
        std::lock_guard closing(mOpenMutex);
        CloseDevice();
        if (mSubsystemUp) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mSubsystemUp = false;
        }
    }

private:
    static void Callback(void* user, Uint8* stream, int len) {
        auto* core = static_cast<TAudioCore*>(user);
        std::lock_guard lock(core->mMutex);
        const TAudioFormat& output = core->mOutput;
        MixVoices(core->mVoices, output, reinterpret_cast<int16_t*>(stream),
                  static_cast<uint32_t>(len) / output.blockAlign);
    }

    TAudioResult OpenDevice(TAudioCore& core, const TAudioFormat& format) {
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(format.samplesPerSecond);
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(format.channels);
        wanted.samples = CallbackFrames(format.samplesPerSecond);
        wanted.callback = &TSdlAudioBackend::Callback;
        wanted.userdata = &core;
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the hardware wants, so the mixer always
        // writes exactly the format that was asked for.
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0) {
            mFailure = std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "no driver") + ": " +
                       SDL_GetError();
            return kAudioErrNoDriver;
        }
        {
            std::lock_guard lock(core.mMutex);
            core.mOutput = format;
        }
        mDevice = device;
        SDL_PauseAudioDevice(mDevice, 0);
        return kAudioOk;
    }

    void CloseDevice() {
        if (mDevice == 0) return;
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
    }

    // Serialises opening and closing the output; the audio thread never takes it.
    std::mutex mOpenMutex;
    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystemUp = false;
    std::string mFailure;
};

}  // namespace

std::unique_ptr<TAudioBackend> CreateSdlAudioBackend() { return std::make_unique<TSdlAudioBackend>(); }

}  // namespace os

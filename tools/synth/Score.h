#pragma once
// A piece of music or a sound effect as the synthesiser reads it from a score file: the
// settings of the whole piece, its instruments, and every note placed in time.

#include <cstdint>
#include <string>
#include <vector>

enum class TScoreMode {
    kMusic,   // loops: what rings past the end comes back in at the start
    kEffect,  // plays once: starts and ends in silence, trimmed after its last sound
};

// The sound types an instrument can have; each is drawn by its own routine in Voices.cpp.
enum class TVoiceType { kSine, kBell, kEPiano, kPluck, kPad, kBass, kLead, kMarimba, kKit, kNoise, kWood, kPop };

enum class TArpMode { kUp, kDown, kUpDown };

struct TInstrument {
    std::string name;
    TVoiceType type = TVoiceType::kSine;
    float level = 0.5f;       // linear gain of a note of velocity 1
    float pan = 0.0f;         // -1 left .. 1 right
    float attack = 0.005f;    // seconds
    float decay = 0.3f;       // seconds: the fall to the sustain level, or the ring of a struck sound
    float sustain = 0.7f;     // level held while the note is down, 0..1
    float release = 0.2f;     // seconds after the note ends
    float cutoff = 4000.0f;   // Hz: the tone filter of the types that have one
    float resonance = 0.2f;   // 0..0.9
    float detune = 0.0f;      // cents between the layered oscillators of pads
    float vibrato = 0.0f;     // cents of depth, at 5 Hz, after the first 0.25 s
    float reverb = 0.2f;      // share sent to the room
    float bend = 0.0f;        // semitones the pitch glides over `bendTime`
    float bendTime = 0.1f;    // seconds
    float sweep = 0.0f;       // Hz the noise filter glides to over the note (0: stays)
    float brightness = 1.0f;  // how much of the upper partials of struck sounds sound
    float vary = 0.0f;        // random velocity spread, 0..1, from a seeded generator
    int center = 60;          // MIDI note around which chord tones are voiced
    bool chordRoot = false;   // chords also sound their root an octave below the voicing
    float arp = 0.0f;         // beats per arpeggio step; 0 plays chords as chords
    TArpMode arpMode = TArpMode::kUp;
    int arpOctaves = 1;
    float gate = 0.9f;  // share of an arpeggio step the note is held
};

// Drum sounds of the kit, one letter each in a score.
enum class TDrum : uint8_t { kKick, kSnare, kHat, kOpenHat, kClap, kTom, kShaker };

struct TScoreNote {
    int instrument = 0;  // index into TScore::instruments
    double start = 0;    // seconds
    double length = 0;   // seconds the note is held
    float pitch = 60;    // MIDI note number (fractional allowed); unused by drums
    TDrum drum = TDrum::kKick;
    float velocity = 1.0f;
};

struct TScore {
    std::string title;
    TScoreMode mode = TScoreMode::kMusic;
    int rate = 44100;
    int channels = 2;
    double tempo = 120;    // beats per minute
    double beats = 4;      // beats per bar
    double swing = 0;      // share of an eighth by which off-beat eighths are late
    float quality = 0.3f;  // Vorbis encoder quality
    float loudness = -18;  // dB RMS: the whole piece for music, the loudest 400 ms for effects
    float ceiling = -2;    // dB: no sample goes above it after normalising
    float roomSize = 0.7f;
    float roomDamping = 0.4f;
    std::vector<TInstrument> instruments;
    std::vector<TScoreNote> notes;
    double seconds = 0;  // length of the song: bars x beats x 60 / tempo
};

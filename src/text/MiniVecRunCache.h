#pragma once
// The runs a glyph produced, kept per size, style and sub-pixel phase so that drawing the same
// glyph again is a lookup and a replay instead of a scan conversion. Keys and runs are kept
// until the cache is destroyed.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Everything that shapes a glyph's runs, compared field by field.
struct TMiniVecGlyphKey {
    const std::uint8_t* outline = nullptr;
    int xPhase = 0;  // 0..3
    int yPhase = 0;  // 0..3
    float scaleX = 0;
    float scaleY = 0;
    float thickness0 = 0;
    float thickness1 = 0;
    bool italic = false;
    float cos = 1;
    float sin = 0;

    bool operator==(const TMiniVecGlyphKey& o) const = default;
};

// A glyph is drawn at up to sixteen phases and in several sizes and styles: the phases and the
// scale are hashed with the outline, or each glyph's keys would share one long chain.
struct TMiniVecGlyphKeyHash {
    std::size_t operator()(const TMiniVecGlyphKey& key) const {
        const auto phases = static_cast<std::uintptr_t>(key.xPhase * 4 + key.yPhase);
        const std::uintptr_t scale = std::bit_cast<std::uint32_t>(key.scaleX);
        return reinterpret_cast<std::uintptr_t>(key.outline) + 131 * phases + (scale >> 8);
    }
};

// One horizontal run of equal coverage, in pixels relative to the glyph's pixel position.
struct TMiniVecRun {
    std::int16_t startX = 0;
    std::int16_t endX = 0;  // exclusive
    std::int16_t y = 0;
    std::uint8_t level = 0;  // 0..31; kEndOfGlyph ends a glyph's runs
    std::uint8_t layer = 0;  // 0..3
};
static_assert(sizeof(TMiniVecRun) == 8, "runs are stored packed");

class TMiniVecRunCache {
public:
    static constexpr std::uint8_t kEndOfGlyph = 255;
    static constexpr int kBuckets = 2039;
    static constexpr int kRunsPerChunk = 8192;

    // Where a glyph's runs start.
    struct TPosition {
        int chunk = 0;
        int index = 0;
    };

    // The start of the key's runs; false when the key has none yet.
    bool Find(const TMiniVecGlyphKey& key, TPosition* start) const;
    // Files the key with the runs that Record stores from now on, up to EndRecording.
    void BeginRecording(const TMiniVecGlyphKey& key);
    void Record(const TMiniVecRun& run) {
        if (mRecording) Append(run);
    }
    void EndRecording();
    bool IsRecording() const { return mRecording; }

    // The run at `position` and steps past it; null at the end of the glyph.
    const TMiniVecRun* Next(TPosition* position) const {
        if (position->chunk >= static_cast<int>(mChunks.size())) return nullptr;
        const TMiniVecRun* run =
            &mChunks[static_cast<std::size_t>(position->chunk)]->runs[static_cast<std::size_t>(position->index)];
        if (run->level == kEndOfGlyph) return nullptr;
        if (++position->index == kRunsPerChunk) {
            ++position->chunk;
            position->index = 0;
        }
        return run;
    }

    int GetGlyphCount() const { return static_cast<int>(mKeys.size()); }

private:
    struct TEntry {
        TMiniVecGlyphKey key;
        TPosition start;
        int next = -1;  // next entry of the same bucket
    };
    struct TChunk {
        std::array<TMiniVecRun, kRunsPerChunk> runs;
    };

    static int Bucket(const TMiniVecGlyphKey& key);
    void Append(const TMiniVecRun& run) {
        if (mEnd.chunk == static_cast<int>(mChunks.size())) mChunks.push_back(std::make_unique<TChunk>());
        mChunks[static_cast<std::size_t>(mEnd.chunk)]->runs[static_cast<std::size_t>(mEnd.index)] = run;
        if (++mEnd.index == kRunsPerChunk) {
            ++mEnd.chunk;
            mEnd.index = 0;
        }
    }

    std::array<int, kBuckets> mBuckets = MakeEmptyBuckets();
    std::vector<TEntry> mKeys;
    std::vector<std::unique_ptr<TChunk>> mChunks;
    TPosition mEnd;  // where the next run goes
    bool mRecording = false;

    static std::array<int, kBuckets> MakeEmptyBuckets() {
        std::array<int, kBuckets> b;
        b.fill(-1);
        return b;
    }
};

#pragma once
// Where the image readers put a decoded picture. A reader learns the picture's size from the
// file's header, asks the target for room, then hands it the pixels row by row: 4 bytes per
// pixel, blue, green, red, alpha. The texture data decodes into a TSquareImage (or straight into
// a locked surface through TSurfaceTarget); tests read the pixels back from either.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Pictures wider or taller than this are refused before anything is allocated: the largest
// square buffer a reader can then ask for is 256 MB.
constexpr int kMaxImageSide = 8192;

// True for 1 .. kMaxImageSide in both directions; otherwise logs the refusal for `name`.
bool CheckImageSize(const char* reader, const char* name, long width, long height);

// The smallest power of two not below the larger side, at least 1.
int SquareSide(int width, int height);

class TImageTarget {
public:
    virtual ~TImageTarget() = default;
    // Called once, with a size CheckImageSize accepted, before any row. `hasAlpha` says whether
    // the decoded pixels carry alpha (known from the header, so a target can pick its format
    // before a row is decoded). False refuses the picture and the reader fails.
    virtual bool Begin(int width, int height, bool hasAlpha) = 0;
    // Row y (0 <= y < height) of the picture: room for width pixels.
    virtual uint8_t* Row(int y) = 0;
    // For readers that decode one row at a time, in order: room for row y that stays valid
    // until RowDone(y), which comes before the next row is asked for. The target may hand out
    // a buffer of its own and finish the row there (by default it is the row itself).
    virtual uint8_t* RowToFill(int y) { return Row(y); }
    virtual void RowDone(int y) { (void)y; }
};

// The buffer the texture loader uploads: side S = SquareSide, S x S pixels, the picture in
// the top-left corner, rows S pixels apart, everything else zero.
class TSquareImage : public TImageTarget {
public:
    bool Begin(int width, int height, bool hasAlpha) override;
    uint8_t* Row(int y) override { return mPixels.get() + static_cast<size_t>(y) * Pitch(); }

    uint8_t* Pixels() { return mPixels.get(); }
    const uint8_t* Pixels() const { return mPixels.get(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Side() const { return mSide; }
    size_t Pitch() const { return static_cast<size_t>(mSide) * 4; }
    // Frees the pixels (the loader drops them once uploaded).
    void Clear();

private:
    struct TFree {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, TFree> mPixels;
    int mWidth = 0;
    int mHeight = 0;
    int mSide = 0;
};

// Rows written into memory the caller owns, `pitch` bytes apart (a locked surface). Pictures
// larger than the given room are refused.
class TSurfaceTarget : public TImageTarget {
public:
    TSurfaceTarget(uint8_t* pixels, size_t pitch, int maxWidth, int maxHeight)
        : mPixels(pixels), mPitch(pitch), mMaxWidth(maxWidth), mMaxHeight(maxHeight) {}

    bool Begin(int width, int height, bool hasAlpha) override;
    uint8_t* Row(int y) override { return mPixels + static_cast<size_t>(y) * mPitch; }

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    uint8_t* mPixels;
    size_t mPitch;
    int mMaxWidth;
    int mMaxHeight;
    int mWidth = 0;
    int mHeight = 0;
};

#pragma once
// Memory versions of the rasteriser's two outputs, for tests, benchmarks and tools that want a
// glyph's pixels without a display: a 32-bit image to lock as a target, and a line sink that
// draws each line into such an image (pixels [floor x0, floor x1) of row floor y, blended
// like the target output).

#include <cstdint>
#include <vector>

#include "text/MiniVecOutput.h"

class TMiniVecImage {
public:
    TMiniVecImage(int width, int height, std::uint32_t fill = 0);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    // Words 0xAARRGGBB, rows `width` words apart.
    const std::vector<std::uint32_t>& GetPixels() const { return mPixels; }
    std::uint32_t At(int x, int y) const;
    void Clear(std::uint32_t fill);
    // Blends `argb` over pixels [x0, x1) of row y, colour channels only, as the target output does.
    void BlendSpan(int x0, int x1, int y, std::uint32_t argb) {
        if (y < 0 || y >= mHeight) return;
        std::uint32_t* row = mPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth);
        for (int x = x0 < 0 ? 0 : x0, end = x1 < mWidth ? x1 : mWidth; x < end; ++x)
            row[x] = MiniVecBlend(row[x], argb);
    }

    TMiniVecPixels Lock();

private:
    int mWidth;
    int mHeight;
    std::vector<std::uint32_t> mPixels;
};

class TMiniVecMemoryTarget : public TMiniVecTarget {
public:
    TMiniVecMemoryTarget(int width, int height) : mImage(width, height) {}

    bool Lock(TMiniVecPixels* pixels) override;
    void Unlock() override { --mLocks; }

    TMiniVecImage& Image() { return mImage; }
    bool IsLocked() const { return mLocks > 0; }
    // Lock failures on demand, for the paths that must survive them.
    void SetLockFails(bool fails) { mLockFails = fails; }

private:
    TMiniVecImage mImage;
    int mLocks = 0;
    bool mLockFails = false;
};

class TMiniVecMemoryLines : public TMiniVecLineSink {
public:
    TMiniVecMemoryLines(int width, int height) : mImage(width, height) {}

    void UnbindTexture() override { ++mUnbinds; }
    void DrawLineList(const TMiniVecVertex* vertices, int count) override;
    void TargetOutputDone() override { ++mTargetDone; }

    TMiniVecImage& Image() { return mImage; }
    const TMiniVecImage& Image() const { return mImage; }
    int GetLineCount() const { return mLines; }
    int GetDrawCalls() const { return mDrawCalls; }
    int GetTargetDoneCount() const { return mTargetDone; }
    // The vertices of every line drawn so far, in order.
    const std::vector<TMiniVecVertex>& GetVertices() const { return mVertices; }
    // Keeping the vertices costs memory in long runs; off by default.
    void KeepVertices(bool keep) { mKeep = keep; }

private:
    TMiniVecImage mImage;
    std::vector<TMiniVecVertex> mVertices;
    int mLines = 0;
    int mDrawCalls = 0;
    int mUnbinds = 0;
    int mTargetDone = 0;
    bool mKeep = false;
};

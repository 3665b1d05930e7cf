#pragma once
// Plain records and constants of the display device: result codes, surface descriptions,
// pixel formats, capabilities, render and texture-stage states, vertex formats.

#include <cstdint>

namespace os::display {

// Results are 32-bit codes: 0 is success, negative values are failures, so callers can
// test "r < 0" the way the engine's device code always has.
using TResult = int32_t;

constexpr TResult MakeDisplayError(uint32_t code) { return static_cast<TResult>(0x88760000u | code); }

constexpr TResult kDisplayOk = 0;
constexpr TResult kDisplayErrGeneric = static_cast<TResult>(0x80004005u);
constexpr TResult kDisplayErrInvalidParams = static_cast<TResult>(0x80070057u);
constexpr TResult kDisplayErrOutOfMemory = static_cast<TResult>(0x8007000Eu);
// The engine compares these codes and stores the out-of-video-memory value in its logs.
constexpr TResult kDisplayErrOutOfVideoMemory = MakeDisplayError(0x17C);
constexpr TResult kDisplayErrSurfaceLost = MakeDisplayError(0x1C2);
constexpr TResult kDisplayErrNoExclusiveMode = MakeDisplayError(0x0E1);
constexpr TResult kDisplayErrWasStillDrawing = MakeDisplayError(0x21C);
constexpr TResult kDisplayErrExclusiveModeAlreadySet = MakeDisplayError(0x245);
constexpr TResult kDisplayErrWrongMode = MakeDisplayError(0x24B);
constexpr TResult kDisplayErrInvalidRect = MakeDisplayError(0x096);
constexpr TResult kDisplayErrInvalidPixelFormat = MakeDisplayError(0x091);
constexpr TResult kDisplayErrInvalidMode = MakeDisplayError(0x08C);
constexpr TResult kDisplayErrSurfaceBusy = MakeDisplayError(0x1AE);
constexpr TResult kDisplayErrNotLocked = MakeDisplayError(0x24C);
constexpr TResult kDisplayErrNotFlippable = MakeDisplayError(0x246);
constexpr TResult kDisplayErrNotFound = MakeDisplayError(0x0FF);
constexpr TResult kDisplayErrNoDirectDrawHw = MakeDisplayError(0x0B4);
constexpr TResult kDisplayErrNotInScene = MakeDisplayError(0x700);
constexpr TResult kDisplayErrInScene = MakeDisplayError(0x701);
constexpr TResult kDisplayErrSceneEndFailed = MakeDisplayError(0x702);
constexpr TResult kDisplayErrSurfaceNotInVidMem = MakeDisplayError(0x703);
constexpr TResult kDisplayErrCurrentlyNotAvailable = MakeDisplayError(0x704);
constexpr TResult kDisplayErrInvalidVertexFormat = MakeDisplayError(0x705);
constexpr TResult kDisplayErrInvalidPrimitive = MakeDisplayError(0x706);
constexpr TResult kDisplayErrNoPaletteAttached = MakeDisplayError(0x707);

inline bool Failed(TResult r) { return r < 0; }

struct TDisplayRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// Pixel format flags.
constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kPfZBuffer = 0x400;
constexpr uint32_t kPfLuminance = 0x20000;

struct TPixelFormat {
    uint32_t mFlags = 0;
    uint32_t mBitCount = 0;
    uint32_t mRedMask = 0;  // or the z-buffer's depth mask
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;
    uint32_t mAlphaMask = 0;
};

inline bool operator==(const TPixelFormat& a, const TPixelFormat& b) {
    return a.mFlags == b.mFlags && a.mBitCount == b.mBitCount && a.mRedMask == b.mRedMask &&
           a.mGreenMask == b.mGreenMask && a.mBlueMask == b.mBlueMask && a.mAlphaMask == b.mAlphaMask;
}

// Surface capabilities (first word).
constexpr uint32_t kCapsBackBuffer = 0x4;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsFlip = 0x10;
constexpr uint32_t kCapsFrontBuffer = 0x20;
constexpr uint32_t kCapsOffscreenPlain = 0x40;
constexpr uint32_t kCapsPrimarySurface = 0x200;
constexpr uint32_t kCapsSystemMemory = 0x800;
constexpr uint32_t kCapsTexture = 0x1000;
constexpr uint32_t kCaps3DDevice = 0x2000;
constexpr uint32_t kCapsVideoMemory = 0x4000;
constexpr uint32_t kCapsZBuffer = 0x20000;
constexpr uint32_t kCapsMipMap = 0x400000;
// Second word.
constexpr uint32_t kCaps2TextureManage = 0x10;
constexpr uint32_t kCaps2EnableAlphaChannel = 0x2000000;

struct TSurfaceCaps {
    uint32_t mCaps = 0;
    uint32_t mCaps2 = 0;
};

struct TColorKey {
    uint32_t mLow = 0;
    uint32_t mHigh = 0;
};

// Which fields of a surface description are valid.
constexpr uint32_t kSdCaps = 0x1;
constexpr uint32_t kSdHeight = 0x2;
constexpr uint32_t kSdWidth = 0x4;
constexpr uint32_t kSdPitch = 0x8;
constexpr uint32_t kSdBackBufferCount = 0x20;
constexpr uint32_t kSdMipMapCount = 0x20000;
constexpr uint32_t kSdColorKeySource = 0x10000;
constexpr uint32_t kSdPixelFormat = 0x1000;

struct TSurfaceDesc {
    uint32_t mFlags = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mPitch = 0;  // bytes from one row to the next, at least width x bytes per pixel
    int32_t mBackBufferCount = 0;
    int32_t mMipMapCount = 0;
    void* mSurface = nullptr;  // the pixels while locked
    TColorKey mSourceColorKey;
    TPixelFormat mPixelFormat;
    TSurfaceCaps mCaps;
    // Creation only: the creator writes every byte before the surface is used, so its memory
    // is not cleared first (a pass that would touch every page for nothing).
    bool mUncleared = false;
};

// Blt flags.
constexpr uint32_t kBltColorFill = 0x400;
constexpr uint32_t kBltKeySource = 0x8000;
constexpr uint32_t kBltKeySourceOverride = 0x10000;
constexpr uint32_t kBltWait = 0x1000000;
constexpr uint32_t kBltDoNotWait = 0x8000000;
constexpr uint32_t kBltNoTearing = 0x1;  // in TBltFx::mFlags; presentation never tears here

struct TBltFx {
    uint32_t mFlags = 0;
    uint32_t mFillColor = 0;  // in the destination's pixel format
    TColorKey mSourceColorKey;
};

// BltFast flags.
constexpr uint32_t kBltFastNoColorKey = 0x0;
constexpr uint32_t kBltFastSourceColorKey = 0x1;
constexpr uint32_t kBltFastWait = 0x10;
constexpr uint32_t kBltFastDoNotWait = 0x20;

// Lock flags.
constexpr uint32_t kLockWait = 0x1;
constexpr uint32_t kLockReadOnly = 0x800;
constexpr uint32_t kLockWriteOnly = 0x1000;
constexpr uint32_t kLockDoNotWait = 0x4000;

// SetColorKey flags.
constexpr uint32_t kColorKeySource = 0x8;

// GetFlipStatus flags.
constexpr uint32_t kFlipStatusCanFlip = 0x1;
constexpr uint32_t kFlipStatusIsFlipDone = 0x2;

// Cooperative levels.
constexpr uint32_t kCoopFullScreen = 0x1;
constexpr uint32_t kCoopAllowReboot = 0x2;
constexpr uint32_t kCoopNormal = 0x8;
constexpr uint32_t kCoopExclusive = 0x10;

struct TDisplayMode {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mBitsPerPixel = 0;
};

// What the desktop is, before any display object exists.
struct TDesktopInfo {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mBitsPerPixel = 32;
    int32_t mColours = -1;  // -1 for more than 8 bits per pixel, else 2^bits
};

struct TDirectDrawCaps {
    uint32_t mTotalVideoMemory = 0;
    uint32_t mFreeVideoMemory = 0;
};

struct TDeviceIdentifier {
    char mDriver[64] = {};
    char mDescription[128] = {};
    uint32_t mDriverVersionHigh = 0;
    uint32_t mDriverVersionLow = 0;
    uint32_t mVendorId = 0;
    uint32_t mDeviceId = 0;
    uint32_t mSubSysId = 0;
    uint32_t mRevision = 0;
    uint32_t mGuid[4] = {};
};

// Device capabilities.
constexpr uint32_t kDevCapsHwRasterization = 0x80000;
constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;
constexpr uint32_t kDevCapsSeparateTextureMemories = 0x4000;
constexpr uint32_t kTextureCapsPow2 = 0x2;
constexpr uint32_t kTextureCapsSquareOnly = 0x20;
constexpr uint32_t kShadeCapsColorGouraudRgb = 0x8;
// Render depths a device supports.
constexpr uint32_t kDepthBits16 = 0x400;
constexpr uint32_t kDepthBits24 = 0x200;
constexpr uint32_t kDepthBits32 = 0x100;
constexpr uint32_t kDepthBits8 = 0x800;

struct TDeviceDesc {
    uint32_t mDeviceId = 0;  // handed back to CreateDevice and EnumZBufferFormats
    char mName[32] = {};
    uint32_t mDevCaps = 0;
    uint32_t mTextureCaps = 0;
    uint32_t mShadeCaps = 0;
    uint32_t mRenderBitDepths = 0;
    uint32_t mZBufferBitDepths = 0;
    uint32_t mMaxTextureWidth = 0;
    uint32_t mMaxTextureHeight = 0;
    uint32_t mMaxTextureAspectRatio = 0;
};

enum class TRenderState : uint32_t {
    kZEnable,
    kZWriteEnable,
    kAlphaTestEnable,
    kShadeMode,
    kSourceBlend,
    kDestBlend,
    kCullMode,
    kAlphaRef,
    kAlphaFunc,
    kAlphaBlendEnable,
    kSpecularEnable,
    kTextureFactor,
    kWrap0,
    kClipping,
    kLighting,
    kAmbient,
    kColorVertex,
    kNormalizeNormals,
    kDiffuseMaterialSource,
    kSpecularMaterialSource,
    kAmbientMaterialSource,
    kEmissiveMaterialSource,
    kCount
};

// kShadeMode values.
constexpr uint32_t kShadeFlat = 1;
constexpr uint32_t kShadeGouraud = 2;
// kCullMode values.
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullClockwise = 2;
constexpr uint32_t kCullCounterClockwise = 3;
// kAlphaFunc values.
constexpr uint32_t kCmpNever = 1, kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5, kCmpNotEqual = 6,
                   kCmpGreaterEqual = 7, kCmpAlways = 8;
// Blend factors.
constexpr uint32_t kBlendZero = 1, kBlendOne = 2, kBlendSourceColor = 3, kBlendInvSourceColor = 4,
                   kBlendSourceAlpha = 5, kBlendInvSourceAlpha = 6, kBlendDestAlpha = 7, kBlendInvDestAlpha = 8,
                   kBlendDestColor = 9, kBlendInvDestColor = 10;
// Material sources.
constexpr uint32_t kMaterialSourceMaterial = 0, kMaterialSourceColor1 = 1, kMaterialSourceColor2 = 2;

enum class TTextureStageState : uint32_t {
    kColorOp,
    kColorArg1,
    kColorArg2,
    kAlphaOp,
    kAlphaArg1,
    kAlphaArg2,
    kAddressU,
    kAddressV,
    kMagFilter,
    kMinFilter,
    kMipFilter,
    kCount
};

// Stage operations.
constexpr uint32_t kTopDisable = 1, kTopSelectArg1 = 2, kTopSelectArg2 = 3, kTopModulate = 4;
// Stage arguments, with their modifiers in the high bits.
constexpr uint32_t kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTextureFactor = 3;
constexpr uint32_t kTaSelectMask = 0xF;
constexpr uint32_t kTaComplement = 0x10;
constexpr uint32_t kTaAlphaReplicate = 0x20;
// Addressing.
constexpr uint32_t kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3;
// Filters.
constexpr uint32_t kFilterNone = 1, kFilterPoint = 2, kFilterLinear = 3;

enum class TTransformState : uint32_t { kWorld, kView, kProjection, kCount };

// Row-vector convention: a point p maps to p x m, translation in row 3.
struct TMatrix4 {
    float m[4][4] = {};
    static TMatrix4 Identity() {
        TMatrix4 r;
        for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
        return r;
    }
};

TMatrix4 operator*(const TMatrix4& a, const TMatrix4& b);

// The orthographic off-centre projection of 2D drawing (left-handed, z from near to far into 0..1).
TMatrix4 MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar);

struct TViewport {
    uint32_t mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    float mMinZ = 0.0f, mMaxZ = 1.0f;
};

struct TColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct TMaterial {
    TColorValue mDiffuse, mAmbient, mSpecular, mEmissive;
    float mPower = 0.0f;
};

enum class TPrimitiveType : uint32_t {
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6
};

// Flexible vertex format bits.
constexpr uint32_t kFvfXyz = 0x2;
constexpr uint32_t kFvfXyzRhw = 0x4;
constexpr uint32_t kFvfNormal = 0x10;
constexpr uint32_t kFvfReserved1 = 0x20;
constexpr uint32_t kFvfDiffuse = 0x40;
constexpr uint32_t kFvfSpecular = 0x80;
constexpr uint32_t kFvfTex1 = 0x100;
// The three layouts the engine draws with.
constexpr uint32_t kFvfModelVertex = kFvfXyz | kFvfNormal | kFvfTex1;                                // 0x112
constexpr uint32_t kFvfLitVertex = kFvfXyz | kFvfReserved1 | kFvfDiffuse | kFvfSpecular | kFvfTex1;  // 0x1E2
constexpr uint32_t kFvfScreenVertex = kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | kFvfTex1;            // 0x1C4

// Clear flags.
constexpr uint32_t kClearTarget = 0x1;
constexpr uint32_t kClearZBuffer = 0x2;

}  // namespace os::display

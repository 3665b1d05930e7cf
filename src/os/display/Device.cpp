/*
 * Keeps the state of a 3D device and draws points, lines and triangles with it in software. The
 * setters mostly just store values; each draw gathers them afresh into a raster state and a vertex
 * transform, then feeds its vertices to the raster functions. A render target has to be set first,
 * because the viewport is checked against it and is reset when the target changes. Drawing also
 * has to lie between BeginScene and EndScene, while Clear does not. The device's own state is used
 * without a lock; writing pixels happens under the target surface's mutex.
 */
#include "os/display/Device.h"

#include "os/display/Blitter.h"
#include "os/display/DisplayShared.h"
#include "os/display/MipLevels.h"
#include "os/display/PixelFormat.h"
#include "os/display/Raster.h"
#include "os/display/VertexInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace os::display {
namespace {

// The limit of 16,777,216 also keeps sums such as i + 2 in the drawing loops far from overflowing.
constexpr uint32_t kMaxPrimitiveVertices = 1u << 24;

uint32_t& Rs(std::array<uint32_t, static_cast<size_t>(TRenderState::kCount)>& a, TRenderState s) {
    return a[static_cast<size_t>(s)];
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128. The test is
// written as a negation because every comparison with NaN is false.
uint32_t ColourByte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    return static_cast<uint32_t>(std::min(v, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

TDevice::TDevice() {
    // The device's own defaults; the engine sets everything it relies on.
    Rs(mRenderStates, TRenderState::kZEnable) = 1;
    Rs(mRenderStates, TRenderState::kZWriteEnable) = 1;
    Rs(mRenderStates, TRenderState::kShadeMode) = kShadeGouraud;
    Rs(mRenderStates, TRenderState::kSourceBlend) = kBlendOne;
    Rs(mRenderStates, TRenderState::kDestBlend) = kBlendZero;
    Rs(mRenderStates, TRenderState::kCullMode) = kCullCounterClockwise;
    Rs(mRenderStates, TRenderState::kAlphaFunc) = kCmpAlways;
    Rs(mRenderStates, TRenderState::kTextureFactor) = 0xFFFFFFFFu;
    Rs(mRenderStates, TRenderState::kClipping) = 1;
    Rs(mRenderStates, TRenderState::kLighting) = 1;
    Rs(mRenderStates, TRenderState::kColorVertex) = 1;
    Rs(mRenderStates, TRenderState::kDiffuseMaterialSource) = kMaterialSourceColor1;
    Rs(mRenderStates, TRenderState::kSpecularMaterialSource) = kMaterialSourceColor2;
    auto ss = [this](TTextureStageState s) -> uint32_t& { return mStageStates[static_cast<size_t>(s)]; };
    ss(TTextureStageState::kColorOp) = kTopModulate;
    ss(TTextureStageState::kColorArg1) = kTaTexture;
    ss(TTextureStageState::kColorArg2) = kTaCurrent;
    ss(TTextureStageState::kAlphaOp) = kTopSelectArg1;
    ss(TTextureStageState::kAlphaArg1) = kTaTexture;
    ss(TTextureStageState::kAlphaArg2) = kTaCurrent;
    ss(TTextureStageState::kAddressU) = kAddressWrap;
    ss(TTextureStageState::kAddressV) = kAddressWrap;
    ss(TTextureStageState::kMagFilter) = kFilterPoint;
    ss(TTextureStageState::kMinFilter) = kFilterPoint;
    ss(TTextureStageState::kMipFilter) = kFilterNone;
    // With identity matrices the combined transform is also identity until the caller sets one.
    for (auto& m : mTransforms) m = TMatrix4::Identity();
}

TResult TDevice::GetCaps(TDeviceDesc& desc) const {
    TDisplayFaults f;
    {
        // The switches are copied under the lock and read afterwards from the copy, so the
        // description is built from one consistent set without holding the mutex.
        std::lock_guard<std::mutex> lock(mShared->mMutex);
        f = mShared->mFaults;
    }
    desc = TDeviceDesc{};
    desc.mDeviceId = 1;
    std::snprintf(desc.mName, sizeof desc.mName, "%s", "Tessavale raster");
    desc.mDevCaps = (f.mHardwareDevice ? kDevCapsHwRasterization : 0) |
                    (f.mHardwareTransform ? kDevCapsHwTransformAndLight : 0) |
                    (f.mSeparateTextureMemories ? kDevCapsSeparateTextureMemories : 0);
    // The power-of-two requirement is reported in every case; the square one depends on the
    // switches.
    desc.mTextureCaps = kTextureCapsPow2 | (f.mSquareTexturesOnly ? kTextureCapsSquareOnly : 0);
    desc.mShadeCaps = f.mGouraud ? kShadeCapsColorGouraudRgb : 0;
    desc.mRenderBitDepths = kDepthBits16 | kDepthBits32;
    desc.mZBufferBitDepths = kDepthBits16 | kDepthBits24;
    desc.mMaxTextureWidth = desc.mMaxTextureHeight = f.mMaxTextureSize;
    desc.mMaxTextureAspectRatio = f.mMaxTextureAspectRatio;
    return kDisplayOk;
}

TResult TDevice::EnumTextureFormats(std::vector<TPixelFormat>& formats) const {
    // The assignment replaces whatever the caller's list held.
    formats = {FormatA8R8G8B8(), FormatX8R8G8B8(), FormatR5G6B5(),
               FormatA4R4G4B4(), FormatX1R5G5B5(), FormatA1R5G5B5()};
    return kDisplayOk;
}

// Scenes do not nest: a second call before EndScene fails and leaves the first scene open. The
// target is checked here, but it can still be lost later, so Draw checks it again.
TResult TDevice::BeginScene() {
    if (mInScene) return kDisplayErrInScene;
    if (!mTarget) return kDisplayErrInvalidParams;
    if (TSurfaceAccess::Lost(*mTarget)) return kDisplayErrSurfaceLost;
    mInScene = true;
    return kDisplayOk;
}

// Just closes the scene; each draw call has already done its own rasterising.
TResult TDevice::EndScene() {
    if (!mInScene) return kDisplayErrNotInScene;
    mInScene = false;
    return kDisplayOk;
}

// Clears colour alone: the depth and stencil values are ignored, and a call without the target
// flag succeeds without touching anything. It works outside a scene.
TResult TDevice::Clear(uint32_t count, const TDisplayRect* rects, uint32_t flags, uint32_t argb, float, uint32_t) {
    if (!mTarget) return kDisplayErrInvalidParams;
    if (!(flags & kClearTarget)) return kDisplayOk;
    TSurface& target = *mTarget;
    // Held until the return, so the lost and locked checks and the fills that depend on them
    // happen under one lock.
    std::lock_guard<std::mutex> lock(TSurfaceAccess::Mutex(target));
    if (TSurfaceAccess::Lost(target)) return kDisplayErrSurfaceLost;
    if (TSurfaceAccess::Locked(target)) return kDisplayErrSurfaceBusy;
    TSurfaceView view = TSurfaceAccess::View(target);
    const TDisplayRect port{static_cast<int32_t>(mViewport.mX), static_cast<int32_t>(mViewport.mY),
                            static_cast<int32_t>(mViewport.mX + mViewport.mWidth),
                            static_cast<int32_t>(mViewport.mY + mViewport.mHeight)};
    // FillRect takes a word in the target's own format, so the colour is encoded once for all
    // rectangles.
    const uint32_t stored = view.mCodec->Encode(argb);
    // Cuts each rectangle to both the viewport and the surface, which meets FillRect's demand for
    // a rectangle inside the surface. With a viewport spanning 100 to 200, a rectangle from 50 to
    // 150 fills 100 to 150; one wholly outside is dropped.
    auto fill = [&](TDisplayRect r) {
        r.left = std::max({r.left, port.left, 0});
        r.top = std::max({r.top, port.top, 0});
        r.right = std::min({r.right, port.right, view.mWidth});
        r.bottom = std::min({r.bottom, port.bottom, view.mHeight});
        if (r.left < r.right && r.top < r.bottom) FillRect(view, r, stored);
    };
    // Either a zero count or a null list means the whole viewport.
    if (count == 0 || !rects)
        fill(port);
    else
        for (uint32_t i = 0; i < count; ++i) fill(rects[i]);
    TSurfaceAccess::Touch(target);
    return kDisplayOk;
}

TResult TDevice::SetRenderState(TRenderState state, uint32_t value) {
    if (state >= TRenderState::kCount) return kDisplayErrInvalidParams;
    // The value is stored unchecked; Draw interprets it when it builds the raster state.
    mRenderStates[static_cast<size_t>(state)] = value;
    return kDisplayOk;
}

TResult TDevice::GetRenderState(TRenderState state, uint32_t& value) const {
    if (state >= TRenderState::kCount) return kDisplayErrInvalidParams;
    value = mRenderStates[static_cast<size_t>(state)];
    return kDisplayOk;
}

TResult TDevice::SetTextureStageState(uint32_t stage, TTextureStageState state, uint32_t value) {
    // There is a single texture stage, so any stage but 0 is refused here and in the texture
    // calls.
    if (stage != 0 || state >= TTextureStageState::kCount) return kDisplayErrInvalidParams;
    mStageStates[static_cast<size_t>(state)] = value;
    return kDisplayOk;
}

TResult TDevice::GetTextureStageState(uint32_t stage, TTextureStageState state, uint32_t& value) const {
    if (stage != 0 || state >= TTextureStageState::kCount) return kDisplayErrInvalidParams;
    value = mStageStates[static_cast<size_t>(state)];
    return kDisplayOk;
}

// Null unbinds the texture. A bound one is kept alive by the shared pointer, and a refused format
// leaves the previous binding in place. A lost surface is accepted, since Draw tests for that each
// time.
TResult TDevice::SetTexture(uint32_t stage, const std::shared_ptr<TSurface>& texture) {
    if (stage != 0) return kDisplayErrInvalidParams;
    if (texture && !IsSupportedColorFormat(TSurfaceAccess::Format(*texture))) return kDisplayErrInvalidPixelFormat;
    mTexture = texture;
    return kDisplayOk;
}

TResult TDevice::GetTexture(uint32_t stage, std::shared_ptr<TSurface>& texture) const {
    if (stage != 0) return kDisplayErrInvalidParams;
    texture = mTexture;
    return kDisplayOk;
}

TResult TDevice::SetTransform(TTransformState state, const TMatrix4& matrix) {
    if (state >= TTransformState::kCount) return kDisplayErrInvalidParams;
    // Stored as given; the matrices are multiplied together in Draw, so the order in which they
    // are set does not matter.
    mTransforms[static_cast<size_t>(state)] = matrix;
    return kDisplayOk;
}

TResult TDevice::GetTransform(TTransformState state, TMatrix4& matrix) const {
    if (state >= TTransformState::kCount) return kDisplayErrInvalidParams;
    matrix = mTransforms[static_cast<size_t>(state)];
    return kDisplayOk;
}

// The viewport must be non-empty and lie wholly inside the current target, otherwise the old one
// stays.
TResult TDevice::SetViewport(const TViewport& viewport) {
    if (!mTarget) return kDisplayErrInvalidParams;
    TSurfaceDesc d;
    mTarget->GetSurfaceDesc(d);
    // Added in 64 bits because the 32-bit sum could wrap: x = 0xFFFFFFFF with width 2 would give 1
    // and pass the check.
    const uint64_t right = uint64_t{viewport.mX} + viewport.mWidth;
    const uint64_t bottom = uint64_t{viewport.mY} + viewport.mHeight;
    if (viewport.mWidth == 0 || viewport.mHeight == 0 || right > static_cast<uint64_t>(d.mWidth) ||
        bottom > static_cast<uint64_t>(d.mHeight))
        return kDisplayErrInvalidParams;
    mViewport = viewport;
    return kDisplayOk;
}

TResult TDevice::GetViewport(TViewport& viewport) const {
    viewport = mViewport;
    return kDisplayOk;
}

TResult TDevice::SetMaterial(const TMaterial& material) {
    mMaterial = material;
    return kDisplayOk;
}

TResult TDevice::GetMaterial(TMaterial& material) const {
    material = mMaterial;
    return kDisplayOk;
}

// Every check comes before the first assignment, so a refused surface leaves the old target and
// viewport untouched.
TResult TDevice::SetRenderTarget(const std::shared_ptr<TSurface>& target, uint32_t) {
    if (!target || !(TSurfaceAccess::Caps(*target).mCaps & kCaps3DDevice) ||
        !IsSupportedColorFormat(TSurfaceAccess::Format(*target)))
        return kDisplayErrInvalidParams;
    if (TSurfaceAccess::Lost(*target)) return kDisplayErrSurfaceLost;
    mTarget = target;
    TSurfaceDesc d;
    target->GetSurfaceDesc(d);
    // The viewport is reset to the full surface, so a caller wanting a smaller one must set it
    // after the target.
    mViewport = TViewport{0, 0, static_cast<uint32_t>(d.mWidth), static_cast<uint32_t>(d.mHeight), 0.0f, 1.0f};
    return kDisplayOk;
}

TResult TDevice::GetRenderTarget(std::shared_ptr<TSurface>& target) const {
    // The output is assigned even when there is no target, so it is null when the call reports not
    // found.
    target = mTarget;
    return target ? kDisplayOk : kDisplayErrNotFound;
}

TResult TDevice::DrawPrimitive(TPrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t) {
    // Without an index list Draw takes the vertices in sequence, so the count serves as both the
    // vertices available and the vertices used.
    return Draw(type, fvf, vertices, count, nullptr, count);
}

TResult TDevice::DrawIndexedPrimitive(TPrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                      const uint16_t* indices, uint32_t indexCount, uint32_t) {
    // A null list is accepted when the index count is zero, which Draw then treats as an empty
    // draw.
    if (!indices && indexCount) return kDisplayErrInvalidParams;
    // Draw looks vertices up without checking, so every index is tested here. With 4 vertices an
    // index of 4 rejects the whole call before a pixel is written.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount) return kDisplayErrInvalidParams;
    return Draw(type, fvf, vertices, vertexCount, indices, indexCount);
}

// Works in stages: check the arguments, gather texture and render states, prepare the vertex
// transform, lock the target and set the clip, then choose the loops and walk the vertices by
// primitive type.
TResult TDevice::Draw(TPrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                      const uint16_t* indices, uint32_t count) {
    if (type < TPrimitiveType::kPointList || type > TPrimitiveType::kTriangleFan) return kDisplayErrInvalidPrimitive;
    TVertexLayout layout;
    if (!DescribeVertexFormat(fvf, layout)) return kDisplayErrInvalidVertexFormat;
    if (!mInScene) return kDisplayErrNotInScene;
    // An empty draw succeeds, but only after the type, vertex format and scene have been found
    // valid; its vertex pointer and the target are not looked at.
    if (count == 0) return kDisplayOk;
    if (!vertices || vertexCount > kMaxPrimitiveVertices || count > kMaxPrimitiveVertices)
        return kDisplayErrInvalidParams;
    if (!mTarget) return kDisplayErrInvalidParams;

    const auto rs = [this](TRenderState s) { return mRenderStates[static_cast<size_t>(s)]; };
    const auto ss = [this](TTextureStageState s) { return mStageStates[static_cast<size_t>(s)]; };

    TRasterState st;
    // Declared outside the block below because triangles consult it again while they are being
    // added.
    TMipLevels mips;
    // A lost texture does not fail the draw; its texels are simply left out of the sampler, as if
    // none were bound. Otherwise level 0 is the starting point, which mipmapped triangles may
    // replace later.
    if (mTexture && !TSurfaceAccess::Lost(*mTexture)) {
        mips.Collect(*mTexture, ss(TTextureStageState::kMipFilter));
        const TSurfaceAccess::TTexels& texels = mips.Level(0);
        st.mSampler.mWords = texels.mWords;
        st.mSampler.mWidth = texels.mWidth;
        st.mSampler.mHeight = texels.mHeight;
        st.mSampler.mPitchWords = texels.mPitchWords;
    }
    st.mSampler.mAddressU = ss(TTextureStageState::kAddressU);
    st.mSampler.mAddressV = ss(TTextureStageState::kAddressV);
    st.mSampler.mLinearMag = ss(TTextureStageState::kMagFilter) == kFilterLinear;
    st.mSampler.mLinearMin = ss(TTextureStageState::kMinFilter) == kFilterLinear;
    st.mColorOp = ss(TTextureStageState::kColorOp);
    st.mColorArg1 = ss(TTextureStageState::kColorArg1);
    st.mColorArg2 = ss(TTextureStageState::kColorArg2);
    st.mAlphaOp = ss(TTextureStageState::kAlphaOp);
    st.mAlphaArg1 = ss(TTextureStageState::kAlphaArg1);
    st.mAlphaArg2 = ss(TTextureStageState::kAlphaArg2);
    st.mTextureFactor = rs(TRenderState::kTextureFactor);
    st.mBlend = rs(TRenderState::kAlphaBlendEnable) != 0;
    st.mSourceBlend = rs(TRenderState::kSourceBlend);
    st.mDestBlend = rs(TRenderState::kDestBlend);
    st.mAlphaTest = rs(TRenderState::kAlphaTestEnable) != 0;
    st.mAlphaFunc = rs(TRenderState::kAlphaFunc);
    // An alpha byte is at most 255, so 256 already lies above every one and larger references can
    // be cut to it without changing a comparison.
    st.mAlphaRef = std::min<uint32_t>(rs(TRenderState::kAlphaRef), 256);
    // Any shade mode other than flat is treated as Gouraud.
    st.mGouraud = rs(TRenderState::kShadeMode) != kShadeFlat;
    // With this blend pair a source alpha of 255 gives the destination a weight of 0, so knowing
    // that the texture is opaque is useful. The question is skipped for other blends and when
    // mipmaps are active. Texel words are set only from a bound texture, so the pointer is valid
    // here.
    if (st.mSampler.mWords && !mips.Active() && st.mBlend && st.mSourceBlend == kBlendSourceAlpha &&
        st.mDestBlend == kBlendInvSourceAlpha)
        st.mSampler.mOpaque = TSurfaceAccess::AllOpaque(*mTexture);
    st.mCull = rs(TRenderState::kCullMode);

    TVertexTransform transform;
    // Combined once per draw, in slot order, and then applied through ReadVertex rather than as
    // three separate steps per vertex.
    transform.mMatrix = mTransforms[0] * mTransforms[1] * mTransforms[2];
    transform.mViewportX = static_cast<float>(mViewport.mX);
    transform.mViewportY = static_cast<float>(mViewport.mY);
    transform.mViewportWidth = static_cast<float>(mViewport.mWidth);
    transform.mViewportHeight = static_cast<float>(mViewport.mHeight);
    transform.mLighting = rs(TRenderState::kLighting) != 0;
    if (transform.mLighting) {
        // No lights are ever switched on: a lit vertex shows its emissive colour plus the
        // ambient light on the material's ambient colour, with the diffuse alpha.
        const uint32_t ambient = rs(TRenderState::kAmbient);
        // The arrays run blue, green, red, matching the byte order of the ambient word from its
        // low end: 0x00804020 gives 32, 64 and 128, each divided by 255.
        const float amb[3] = {((ambient >> 0) & 0xFF) / 255.0f, ((ambient >> 8) & 0xFF) / 255.0f,
                              ((ambient >> 16) & 0xFF) / 255.0f};
        const float emissive[3] = {mMaterial.mEmissive.b, mMaterial.mEmissive.g, mMaterial.mEmissive.r};
        const float matAmbient[3] = {mMaterial.mAmbient.b, mMaterial.mAmbient.g, mMaterial.mAmbient.r};
        // The lit colour is the same for the whole draw, so it is worked out once. Values are
        // whole numbers from 0 to 255 held as floats: emissive 0.8 plus ambient 0.5 on a material
        // of 1 exceeds 1 and ends at 255.
        for (int i = 0; i < 3; ++i)
            transform.mLitColour[i] = static_cast<float>(ColourByte(emissive[i] + amb[i] * matAmbient[i]));
        transform.mLitColour[3] = static_cast<float>(ColourByte(mMaterial.mDiffuse.a));
    }

    TSurface& target = *mTarget;
    // Held from here to the return, so the checks, the view of the pixels and all the rasterising
    // happen under the same lock.
    std::lock_guard<std::mutex> lock(TSurfaceAccess::Mutex(target));
    if (TSurfaceAccess::Lost(target)) return kDisplayErrSurfaceLost;
    if (TSurfaceAccess::Locked(target)) return kDisplayErrSurfaceBusy;
    st.mTarget = TSurfaceAccess::View(target);
    // For a 32-bit target without an alpha channel the mask covers just the lower 24 bits, leaving
    // out the unused top byte.
    if (TSurfaceAccess::Format(target).mAlphaMask == 0 && st.mTarget.mCodec->mBytes == 4) st.mStoreMask = 0x00FFFFFFu;
    // The clip is the viewport cut to the target's size. As in SetViewport, the right and bottom
    // edges are summed in 64 bits so that they cannot wrap.
    st.mClipLeft = static_cast<int32_t>(std::min<uint32_t>(mViewport.mX, st.mTarget.mWidth));
    st.mClipTop = static_cast<int32_t>(std::min<uint32_t>(mViewport.mY, st.mTarget.mHeight));
    st.mClipRight =
        static_cast<int32_t>(std::min<uint64_t>(uint64_t{mViewport.mX} + mViewport.mWidth, st.mTarget.mWidth));
    st.mClipBottom =
        static_cast<int32_t>(std::min<uint64_t>(uint64_t{mViewport.mY} + mViewport.mHeight, st.mTarget.mHeight));
    // The loops are chosen from the state, so this has to follow the last change to it; a later
    // change of mip level chooses them again.
    const TSpanFunction spans = SelectSpanFunction(st);
    const TRowSpansFunction rows = SelectRowSpansFunction(st);
    // With mipmaps each triangle samples the level that fits its size on the screen; the
    // triangles before a change of level are drawn before it.
    auto add = [&](TTriangleBatch& batch, const TRasterVertex& a, const TRasterVertex& b, const TRasterVertex& c,
                   int flat) {
        if (mips.Active()) {
            // The level is chosen on a copy so that the waiting triangles are flushed while the
            // state still describes their level. Assigning first would leave them to be drawn with
            // the new one.
            TRasterState next = st;
            if (mips.Choose(next, a, b, c)) {
                batch.Flush();
                st = next;
                batch.SetLoops(SelectSpanFunction(st), SelectRowSpansFunction(st));
            }
        }
        batch.Add(a, b, c, flat);
    };

    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    // Reads and transforms a vertex afresh on each call, without caching. Strips and fans
    // therefore carry their shared corners along in local variables.
    auto vertex = [&](uint32_t i) {
        const uint32_t index = indices ? indices[i] : i;
        return ReadVertex(base + static_cast<size_t>(index) * layout.mStride, layout, transform);
    };

    switch (type) {
        case TPrimitiveType::kPointList:
            for (uint32_t i = 0; i < count; ++i) RasterPoint(st, spans, vertex(i));
            break;
        case TPrimitiveType::kLineList:
            for (uint32_t i = 0; i + 1 < count; i += 2) {
                const TRasterVertex a = vertex(i), b = vertex(i + 1);
                RasterLine(st, spans, a, b, a);
            }
            break;
        case TPrimitiveType::kLineStrip: {
            // Vertex 0 exists because an empty draw has already returned; a single vertex draws no
            // line.
            TRasterVertex a = vertex(0);
            for (uint32_t i = 1; i < count; ++i) {
                const TRasterVertex b = vertex(i);
                RasterLine(st, spans, a, b, a);
                a = b;
            }
            break;
        }
        case TPrimitiveType::kTriangleList: {
            TTriangleBatch batch(st, spans, rows);
            // Each group of three stands alone, and one or two vertices left at the end are
            // ignored.
            for (uint32_t i = 0; i + 2 < count; i += 3) add(batch, vertex(i), vertex(i + 1), vertex(i + 2), 0);
            break;
        }
        case TPrimitiveType::kTriangleStrip: {
            // Checked before the first two vertices are read, since a shorter strip may not have
            // them.
            if (count < 3) break;
            TTriangleBatch batch(st, spans, rows);
            TRasterVertex a = vertex(0), b = vertex(1);
            for (uint32_t i = 2; i < count; ++i) {
                // Five vertices give 0-1-2, 2-1-3 and 2-3-4. The last argument follows the oldest
                // corner: position 0 normally, position 1 after the swap.
                const TRasterVertex c = vertex(i);
                // Every second triangle of a strip runs the other way round; swapping keeps one winding.
                if (i % 2 == 0)
                    add(batch, a, b, c, 0);
                else
                    add(batch, b, a, c, 1);
                a = b;
                b = c;
            }
            break;
        }
        case TPrimitiveType::kTriangleFan: {
            if (count < 3) break;
            TTriangleBatch batch(st, spans, rows);
            const TRasterVertex centre = vertex(0);
            TRasterVertex b = vertex(1);
            for (uint32_t i = 2; i < count; ++i) {
                const TRasterVertex c = vertex(i);
                // Five vertices give 0-1-2, 0-2-3 and 0-3-4, all in the same direction, so no swap
                // is needed. Position 1 is the first corner after the centre.
                add(batch, centre, b, c, 1);
                b = c;
            }
            break;
        }
    }
    // Each batch lives in its own case block, so it is gone by this point, while the target's
    // mutex is still held.
    TSurfaceAccess::Touch(target);
    return kDisplayOk;
}

}  // namespace os::display

#pragma once
// The 3D device: scenes, render and texture-stage states, transforms, viewport, material,
// render target, and drawing of points, lines and triangles through our rasteriser.

#include "os/display/DisplayTypes.h"
#include "os/display/Surface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace os::display {

struct TDisplayShared;

class TDevice {
public:
    TResult GetCaps(TDeviceDesc& desc) const;
    TResult EnumTextureFormats(std::vector<TPixelFormat>& formats) const;

    TResult BeginScene();
    TResult EndScene();

    // Fills the viewport (or `rects`, clipped to it) of the render target; z is stored nowhere:
    // this device keeps z-buffers but does not test depth (2D drawing turns it off).
    TResult Clear(uint32_t count, const TDisplayRect* rects, uint32_t flags, uint32_t argb, float z, uint32_t stencil);

    TResult SetRenderState(TRenderState state, uint32_t value);
    TResult GetRenderState(TRenderState state, uint32_t& value) const;
    // Only stage 0 exists.
    TResult SetTextureStageState(uint32_t stage, TTextureStageState state, uint32_t value);
    TResult GetTextureStageState(uint32_t stage, TTextureStageState state, uint32_t& value) const;
    // An empty texture samples opaque white.
    TResult SetTexture(uint32_t stage, const std::shared_ptr<TSurface>& texture);
    TResult GetTexture(uint32_t stage, std::shared_ptr<TSurface>& texture) const;

    TResult SetTransform(TTransformState state, const TMatrix4& matrix);
    TResult GetTransform(TTransformState state, TMatrix4& matrix) const;
    // The viewport must lie inside the render target.
    TResult SetViewport(const TViewport& viewport);
    TResult GetViewport(TViewport& viewport) const;
    TResult SetMaterial(const TMaterial& material);
    TResult GetMaterial(TMaterial& material) const;

    TResult SetRenderTarget(const std::shared_ptr<TSurface>& target, uint32_t flags);
    TResult GetRenderTarget(std::shared_ptr<TSurface>& target) const;

    // Vertex formats kFvfModelVertex, kFvfLitVertex, kFvfScreenVertex (and others made of the
    // same parts); primitives are cut to the viewport and the render target.
    TResult DrawPrimitive(TPrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags);
    TResult DrawIndexedPrimitive(TPrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, uint32_t flags);

private:
    friend class TDirect3D;
    TDevice();

    TResult Draw(TPrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                 uint32_t count);

    std::shared_ptr<TDisplayShared> mShared;
    std::shared_ptr<TSurface> mTarget;
    std::shared_ptr<TSurface> mTexture;
    std::array<uint32_t, static_cast<size_t>(TRenderState::kCount)> mRenderStates{};
    std::array<uint32_t, static_cast<size_t>(TTextureStageState::kCount)> mStageStates{};
    std::array<TMatrix4, static_cast<size_t>(TTransformState::kCount)> mTransforms{};
    TViewport mViewport;
    TMaterial mMaterial;
    bool mInScene = false;
};

}  // namespace os::display

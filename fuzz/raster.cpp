// Any bytes as a draw call's state and triangles: the specialised loops (the wide one with its
// batches of rows, and the narrow one) must draw exactly the pixels of the general loop drawing
// the triangles one by one, and none of them may write outside the target or read outside
// the texture. A difference stops the run.
#include "os/display/PixelFormat.h"
#include "os/display/Raster.h"
#include "os/display/SpanBilinearWide.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace os::display;

// Reads the input front to back; past its end every value is 0.
class TBytes {
public:
    TBytes(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool More() const { return mAt < mSize; }
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    int16_t Short() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }

private:
    const uint8_t* mData;
    size_t mSize, mAt = 0;
};

constexpr int32_t kTarget = 32;

// A coordinate: mostly near the target, in sixty-fourths, sometimes far out or not finite.
float Coordinate(TBytes& in, float unit) {
    const int16_t raw = in.Short();
    switch (in.Byte() & 0x1F) {
        case 0: return raw * 1.0e5f;
        case 1: return raw & 1 ? 1.0f / 0.0f : 0.0f / 0.0f;
        default: return raw / unit;
    }
}

TRasterVertex Vertex(TBytes& in) {
    TRasterVertex v;
    v.x = Coordinate(in, 64.0f) * 0.05f + 16.0f;
    v.y = Coordinate(in, 64.0f) * 0.05f + 16.0f;
    v.u = Coordinate(in, 8192.0f);
    v.v = Coordinate(in, 8192.0f);
    for (float& c : v.c) c = in.Byte();
    return v;
}

// `blend` (the high bits of the texture's height): bit 0 adds instead of blending over, bits 1
// and 2 pick the texture factor's alpha.
TRasterState State(TBytes& in, const std::vector<uint32_t>& texels, int32_t width, int32_t height, uint8_t blend) {
    const uint8_t bits = in.Byte();
    TRasterState st;
    if (bits & 1) {
        const bool linear = bits & 2;
        st.mSampler = {texels.data(), width, height, width, kAddressClamp, kAddressClamp, linear, linear};
    }
    if (bits & 8) {
        st.mAlphaOp = kTopSelectArg1;
        st.mAlphaArg1 = kTaTextureFactor;
        static constexpr uint32_t kFactorAlpha[4] = {0x9A, 0xFF, 0x00, 0x01};
        st.mTextureFactor = kFactorAlpha[(blend >> 1) & 3] << 24 | 0xFFFFFFu;
    }
    st.mBlend = bits & 4;
    st.mSourceBlend = kBlendSourceAlpha;
    st.mDestBlend = blend & 1 ? kBlendOne : kBlendInvSourceAlpha;
    st.mAlphaTest = bits & 16;
    st.mAlphaFunc = kCmpGreaterEqual;
    st.mAlphaRef = in.Byte() % 3 == 0 ? 1 : in.Byte();
    st.mGouraud = !(bits & 64);
    st.mCull = bits & 128 ? kCullClockwise : kCullNone;
    // The clip: all of the target, or a part of it.
    const uint8_t clip = in.Byte();
    st.mClipLeft = clip & 3;
    st.mClipTop = (clip >> 2) & 3;
    st.mClipRight = kTarget - ((clip >> 4) & 3);
    st.mClipBottom = kTarget - ((clip >> 6) & 3);
    return st;
}

struct TCall {
    std::vector<TRasterVertex> mVertices;
    struct TTriangle {
        int a, b, c;
        int flat;  // which of the three gives a flat-shaded triangle its colour
    };
    std::vector<TTriangle> mTriangles;  // in the order a draw call takes them
};

// A list, strip or fan of up to eight triangles, as the device makes triangles of them.
TCall Call(TBytes& in) {
    TCall call;
    const uint8_t shape = in.Byte();
    const int count = 3 + shape % 8;
    for (int i = 0; i < count + 2 && in.More(); ++i) call.mVertices.push_back(Vertex(in));
    const int n = static_cast<int>(call.mVertices.size());
    switch ((shape >> 3) % 3) {
        case 0:
            for (int i = 0; i + 2 < n; i += 3) call.mTriangles.push_back({i, i + 1, i + 2, 0});
            break;
        case 1:
            for (int i = 2; i < n; ++i)
                call.mTriangles.push_back(i % 2 == 0 ? TCall::TTriangle{i - 2, i - 1, i, 0}
                                                     : TCall::TTriangle{i - 1, i - 2, i, 1});
            break;
        default:
            for (int i = 2; i < n; ++i) call.mTriangles.push_back({0, i - 1, i, 1});
            break;
    }
    return call;
}

std::vector<uint32_t> Background() {
    std::vector<uint32_t> p(kTarget * kTarget);
    for (int32_t y = 0; y < kTarget; ++y)
        for (int32_t x = 0; x < kTarget; ++x)
            p[y * kTarget + x] = 0x80000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40;
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBytes in(data, size);
    // A texture of 1 to 16 texels each way, some of them transparent; the high bits of the
    // width choose runs of opaque, transparent and translucent texels instead, which the loops
    // copy, skip and blend by turns, or opaque texels only, as the sampler is then told. The
    // high bits of the height choose the blending.
    const uint8_t widthByte = in.Byte(), heightByte = in.Byte();
    const int32_t width = 1 + widthByte % 16, height = 1 + heightByte % 16;
    const bool runs = widthByte & 0x10, opaque = widthByte & 0x20;
    std::vector<uint32_t> texels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < texels.size(); ++i) {
        const uint32_t r = static_cast<uint32_t>(i) * 2654435761u;
        const size_t run = (i / 5 + i / static_cast<size_t>(width)) % 3;
        const uint32_t alpha = runs ? (run == 0 ? 0xFF000000u : (run == 1 ? 0u : (r & 0xFF000000u)))
                                    : (i % 5 == 0 ? 0u : (r & 0xFF000000u));
        texels[i] = (opaque ? 0xFF000000u : alpha) | (r >> 8 & 0xFFFFFFu);
    }
    const bool opaqueTarget = in.Byte() & 1;
    TRasterState st = State(in, texels, width, height, heightByte >> 4);
    st.mSampler.mOpaque = opaque && st.mSampler.mWords;
    const TCall call = Call(in);
    if (opaqueTarget) st.mStoreMask = 0x00FFFFFFu;
    const TFormatCodec codec = TFormatCodec::For(opaqueTarget ? FormatX8R8G8B8() : FormatA8R8G8B8());

    auto draw = [&](bool general, bool wide) {
        std::vector<uint32_t> pixels = Background();
        if (opaqueTarget)
            for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
        TRasterState s = st;
        s.mTarget = {reinterpret_cast<uint8_t*>(pixels.data()), kTarget * 4, kTarget, kTarget, &codec};
        SetWideSpansEnabled(wide);
        const auto& v = call.mVertices;
        if (general) {
            for (const auto& t : call.mTriangles) {
                const int corners[3] = {t.a, t.b, t.c};
                RasterTriangle(s, GeneralSpan, v[t.a], v[t.b], v[t.c], v[corners[t.flat]]);
            }
        } else {
            TTriangleBatch batch(s, SelectSpanFunction(s), SelectRowSpansFunction(s));
            for (const auto& t : call.mTriangles) batch.Add(v[t.a], v[t.b], v[t.c], t.flat);
        }
        SetWideSpansEnabled(true);
        return pixels;
    };
    const std::vector<uint32_t> reference = draw(true, true);
    if (draw(false, true) != reference || draw(false, false) != reference) std::abort();
    return 0;
}

/*
 * Finds or creates textures by key, then draws them as quads through the renderer or copies them
 * through their texture data. The factories share one path: look for a live texture under the key,
 * register a new one, set its flags, then load the file; blank textures skip the search and create
 * a surface instead. The flags have to be set before loading, because the loader works by them.
 * Drawing needs 2D mode, while copying is refused during a frame. A texture may lack its data when
 * there is no platform, so the methods test for that.
 */
#include "graphics/TTexture.h"

#include "core/TAssetManager.h"
#include "core/TAssetMap.h"
#include "core/TMat3.h"
#include "graphics/TDxTextureData.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "graphics/TVertexSet.h"

#include <algorithm>
#include <string>

namespace {

// Makes an empty texture and enters it under the key before any pixels exist; the caller fills it
// next. Without an asset manager the texture still works but is not shared. An empty key stands
// for the generated one.
std::shared_ptr<TTexture> Registered(const TString& key) {
    TAssetManager* manager = GetAssetManager();
    auto texture = std::make_shared<TTexture>();
    if (!texture->GetData()) return nullptr;
    if (manager) manager->RegisterAsset(key.IsEmpty() ? texture->GeneratedKey() : key, texture);
    return texture;
}

// A texture without a file, made with the flags.
std::shared_ptr<TTexture> CreateBlank(int width, int height, uint8_t flags) {
    auto texture = Registered(TString());
    if (!texture) return nullptr;
    texture->GetData()->mTextureFlags |= flags;
    if (!texture->GetData()->CreateSurface(width, height)) return nullptr;
    return texture;
}

// Without an asset manager every search misses, so the caller goes on to make a new texture.
std::shared_ptr<TTexture> Find(const TString& key) {
    TAssetManager* manager = GetAssetManager();
    return manager ? AssetCast<TTexture>(manager->FindAsset(key)) : nullptr;
}

}  // namespace

TTexture::TTexture() {
    TPlatform* platform = TPlatform::GetInstance();
    mData = platform ? platform->CreateTextureData() : nullptr;
}

TTexture::~TTexture() {
    // An empty file name marks a texture that may be registered under its generated key. That key
    // comes from the object's address, which a later texture could get again, so the entry has to
    // go now.
    if (mData && mData->mFileName.IsEmpty())
        if (TAssetManager* manager = GetAssetManager()) manager->RemoveAsset(GeneratedKey());
    delete mData;
}

TString TTexture::GeneratedKey() const {
    // An object at address 0x1a2b40 gets the key "1a2b40:tex:r".
    return TString::Format("%lx:tex:r", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
}

void TTexture::Register(const TString& key, const std::shared_ptr<TTexture>& texture) {
    TAssetManager* manager = GetAssetManager();
    if (!manager || !texture) return;
    manager->RegisterAsset(key.IsEmpty() ? texture->GeneratedKey() : key, texture);
}

std::shared_ptr<TTexture> TTexture::Get(const TString& name, unsigned options) {
    // "a.png" with alpha and mipmap becomes "a.png:a:m:tex". A "?" suffix is part of the name, so
    // "a.png?slow" and "a.png" have separate entries.
    TString key = name;
    if (options & kTextureOptionAlpha) key += TString(":a");
    if (options & kTextureOptionMipmap) key += TString(":m");
    key += TString(":tex");
    if (auto live = Find(key)) return live;
    auto texture = Registered(key);
    if (!texture) return nullptr;
    TTextureData& data = *texture->mData;
    // Forced alpha wins if both alpha options are given; with neither, the image decides.
    if (options & kTextureOptionAlpha)
        data.mTextureFlags |= kTextureAlpha;
    else if (options & kTextureOptionNoAlpha)
        data.mTextureFlags &= ~kTextureAlpha;
    else
        data.mTextureFlags |= kTextureAlphaFromImage;
    if (options & kTextureOptionMipmap) data.mTextureFlags |= kTextureMipmap;
    if (!data.LoadFromFile(name.CStr(), nullptr)) return nullptr;
    return texture;
}

std::shared_ptr<TTexture> TTexture::GetMasked(const TString& name, const TString& mask, bool mipmap) {
    // "a.png" with mask "b.png" and mipmaps gives "a.png:b.png:m:tex", so one picture can live
    // under several masks.
    TString key = name + TString(":") + mask;
    if (mipmap) key += TString(":m");
    key += TString(":tex");
    if (auto live = Find(key)) return live;
    auto texture = Registered(key);
    if (!texture) return nullptr;
    // Alpha is switched on regardless of the picture, since the mask supplies it.
    texture->mData->mTextureFlags |= kTextureAlpha | (mipmap ? kTextureMipmap : 0);
    if (!texture->mData->LoadFromFile(name.CStr(), mask.CStr())) return nullptr;
    return texture;
}

std::shared_ptr<TTexture> TTexture::GetSimple(const TString& name) {
    // The ":s" keeps this plain surface apart from the texture Get makes of the same file.
    const TString key = name + TString(":s:tex");
    if (auto live = Find(key)) return live;
    auto texture = Registered(key);
    if (!texture) return nullptr;
    texture->mData->mTextureFlags |= kTextureSimple | kTextureAlphaFromImage;
    if (!texture->mData->LoadFromFile(name.CStr(), nullptr)) return nullptr;
    return texture;
}

std::shared_ptr<TTexture> TTexture::Create(int width, int height, bool alpha) {
    return CreateBlank(width, height, alpha ? kTextureAlpha : 0);
}

std::shared_ptr<TTexture> TTexture::CreateRenderTarget(int width, int height, bool alpha) {
    return CreateBlank(width, height, static_cast<uint8_t>(kTextureRenderTarget | (alpha ? kTextureAlpha : 0)));
}

void TTexture::Release() {
    if (mData) mData->Release();
}

void TTexture::Restore() {
    if (mData) mData->Restore();
}

void TTexture::Draw(const TDrawSpec& spec) {
    TRenderer* renderer = TRenderer::Peek();
    if (!mData || !renderer || !renderer->IsIn2d()) return;
    // The renderer keeps the bound texture alive: only a shared texture can be bound.
    const std::shared_ptr<TAsset> self = weak_from_this().lock();
    if (!self) return;
    TDrawSourceRect source{0, 0, mData->mWidth, mData->mHeight};
    if (spec.mFlags & kDrawSourceRect) source = spec.mSourceRect;
    const float l = static_cast<float>(source.left), t = static_cast<float>(source.top);
    const float r = static_cast<float>(source.right), b = static_cast<float>(source.bottom);
    const float w = r - l, h = b - t;
    // The quad is placed by the size of the source, not by its position in the picture: a source
    // of (16, 0, 48, 32) without a pivot starts at (-16, -16).
    const TVec2 p =
        (spec.mFlags & kDrawPivot) ? TVec2(-spec.mPivot.x, -spec.mPivot.y) : TVec2((l - r) / 2, (t - b) / 2);
    // The corners go round the quad, as the triangle fan below needs; the order in
    // TSprite::GetRect would make the fan cross itself.
    TVec2 corners[4] = {p, TVec2(p.x + w, p.y), TVec2(p.x + w, p.y + h), TVec2(p.x, p.y + h)};
    // Mirroring swaps corner positions and leaves the texture coordinates alone, so the picture
    // flips inside the same box. For X, the corners -32, 32, 32, -32 become 32, -32, -32, 32.
    if (spec.mFlags & kDrawMirrorY) {
        std::swap(corners[0].y, corners[2].y);
        std::swap(corners[1].y, corners[3].y);
    }
    if (spec.mFlags & kDrawMirrorX) {
        std::swap(corners[0].x, corners[1].x);
        std::swap(corners[2].x, corners[3].x);
    }
    // A surface that is not there draws untextured over a 1 x 1 space instead of dividing by 0.
    const float sw = mData->mSurfaceWidth > 0 ? static_cast<float>(mData->mSurfaceWidth) : 1.0f;
    const float sh = mData->mSurfaceHeight > 0 ? static_cast<float>(mData->mSurfaceHeight) : 1.0f;
    // Divides by the surface size, not the picture size, as the surface may be larger: a 100 x 50
    // picture on a 128 x 64 surface ends at 0.78125 both ways.
    const TVec2 uv[2] = {TVec2(l / sw, t / sh), TVec2(r / sw, b / sh)};
    TLitVertex vertices[4];
    BuildTexturedQuad(TVec2(), vertices, corners, uv, spec.mMatrix, spec.mAlpha, spec.mColor);
    // Shares ownership with self but points at the TDeviceTexture base, so the renderer's
    // reference keeps the whole texture alive.
    renderer->SetTexture(std::shared_ptr<TDeviceTexture>(self, static_cast<TDeviceTexture*>(this)));
    renderer->DrawVertices(6, TVertexSet::FromLitVertices(vertices, 4));
}

void TTexture::Draw(float x, float y, float alpha, float scale, float angle, int flags) {
    TRenderer* renderer = TRenderer::Peek();
    // The other Draw tests this as well; leaving here saves building a spec that would not be
    // used.
    if (!mData || !renderer || !renderer->IsIn2d()) return;
    TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
    spec.mMatrix.Rotate(angle);
    Draw(spec);
}

void TTexture::Blit(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& target) {
    TRenderer* renderer = TRenderer::Peek();
    // Without a renderer no frame can be under way, so the copy goes ahead.
    if (!mData || (renderer && renderer->IsDrawing())) return;
    if (!source) {
        mData->Blit(x, y, nullptr, target);
        return;
    }
    // Works on a copy because the caller's rectangle is const. On a 256 x 64 picture, (-10, 5,
    // 300, 60) becomes (0, 5, 256, 60).
    TRect clamped = *source;
    clamped.left = std::max(clamped.left, 0);
    clamped.top = std::max(clamped.top, 0);
    clamped.right = std::min(clamped.right, mData->mWidth);
    clamped.bottom = std::min(clamped.bottom, mData->mHeight);
    mData->Blit(x, y, &clamped, target);
}

int32_t TTexture::GetWidth() const { return mData ? mData->mWidth : 0; }
int32_t TTexture::GetHeight() const { return mData ? mData->mHeight : 0; }

std::shared_ptr<os::display::TSurface> TTexture::GetSurface() const {
    // The cast gives null both for missing data and for data of another class, so one test covers
    // the two.
    auto* data = dynamic_cast<TDxTextureData*>(mData);
    return data ? data->GetSurface() : nullptr;
}

bool TTexture::HasAlpha() const { return mData && (mData->mTextureFlags & kTextureAlpha); }

bool TTexture::Lock(uint8_t** pixels, unsigned* rowLength) { return mData && mData->Lock(pixels, rowLength); }

void TTexture::Unlock() {
    if (mData) mData->Unlock();
}

std::pair<int, int> TTexture::GetSurfaceSize() const {
    if (!mData) return {0, 0};
    // Adds the margin on both sides and rounds up to an even number: width 100 with margin 1 gives
    // 102, and width 101 gives 104.
    return {(mData->mWidth + 2 * mData->mMarginX + 1) & ~1, (mData->mHeight + 2 * mData->mMarginY + 1) & ~1};
}

namespace {

// Names of every kind reach the asset map's texture loader first. Pictures are the names with
// a picture extension, and the names with no extension at all, which the loader completes
// with ".png" or ".jpg"; a sound or model name is left to its own loader.
bool MayNamePicture(const TString& name) {
    if (name.Find(TString(".png")) >= 0 || name.Find(TString(".jpg")) >= 0) return true;
    const std::string text(name.CStr());
    // Cuts the option suffix off so that a dot in it does not count. With no "?", rfind returns
    // npos and substr keeps the whole name.
    const std::string file = text.substr(0, text.rfind('?'));
    const size_t slash = file.rfind('/');
    // Looks for a dot only after the last slash: "ui.v2/button" may be a picture, while
    // "snd/boom.ogg" is not.
    return file.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos;
}

}  // namespace

void RegisterTextureLoader() {
    TDxTextureData::InstallHooks();
    SetAssetLoader(TAssetLoaderSlot::kTexture, [](const TString& name) -> std::shared_ptr<TAsset> {
        if (!MayNamePicture(name)) return nullptr;
        // No options are passed, so the image decides about alpha unless the name's suffix says
        // otherwise.
        return TTexture::Get(name);
    });
}

// The software mouse cursor of TDXContext: save-under surfaces, drawing onto the front
// surface from the cursor thread and into the frame from the main thread.

#include "core/AppTime.h"
#include "core/Log.h"
#include "graphics/DisplayHost.h"
#include "graphics/MouseTextureListener.h"
#include "graphics/TDXContext.h"
#include "graphics/TPlatform.h"
#include "os/window/Window.h"

#include <algorithm>
#include <cmath>

using namespace os::display;

// Clearing the context's pointer lets the next SetMouseCursor create and register a new task
// instead of relying on a destroyed one.
MouseTextureListener::~MouseTextureListener() {
    if (mContext) mContext->mCursorTask = nullptr;
}

bool MouseTextureListener::Run() {
    if (mContext) mContext->RestoreMouseImage();
    return true;
}

namespace {

// Rectangles that do not meet give an inverted result: spans 0..10 and 20..30 become left 20,
// right 10, which IsEmpty recognises.
TDisplayRect Intersect(const TDisplayRect& a, const TDisplayRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const TDisplayRect& r) { return r.right <= r.left || r.bottom <= r.top; }

TDisplayRect Offset(const TDisplayRect& r, int32_t dx, int32_t dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// A missing surface or a failed query gives an empty rectangle, so a cursor clipped against it
// comes out empty.
TDisplayRect SurfaceBounds(const std::shared_ptr<TSurface>& surface) {
    TSurfaceDesc desc;
    if (!surface || Failed(surface->GetSurfaceDesc(desc))) return {};
    return {0, 0, desc.mWidth, desc.mHeight};
}

// Unscaled copy of `source`'s `sourceRect` to (x, y) of `dest`, waiting.
TResult Copy(TSurface& dest, int32_t x, int32_t y, TSurface& source, const TDisplayRect& sourceRect,
             bool keyed = false) {
    TDisplayRect destRect{x, y, x + sourceRect.Width(), y + sourceRect.Height()};
    return dest.Blt(&destRect, &source, &sourceRect, kBltWait | (keyed ? kBltKeySource : 0), nullptr);
}

}  // namespace

float CursorScale(TDisplayHost& host) {
    float scale = 1.0f;
    // Written as a negated comparison so that NaN is rejected along with zero and negatives;
    // callers divide by the result.
    if (!host.GetMouseScale(scale) || !(scale > 0.0f)) scale = 1.0f;
    return scale;
}

// Only the "still drawing" answer counts as unfinished; any other status, errors included, counts
// as done. Without a front buffer the answer is false.
bool TDXContext::IsFlipDone() const {
    const auto& front = GetFrontBuffer();
    return front && front->GetFlipStatus(kFlipStatusIsFlipDone) != kDisplayErrWasStillDrawing;
}

void TDXContext::ReadMousePosition() {
    const os::TPoint p = mHost.GetMousePosition();
    const float scale = CursorScale(mHost);
    // Positions are stored in unscaled units: at scale 2, x = 101 becomes 50. Floor keeps rounding
    // in one direction across zero, so -1 becomes -1 and not 0.
    mCursorPos.Store({static_cast<int32_t>(std::floor(p.x / scale)), static_cast<int32_t>(std::floor(p.y / scale))});
}

// Changes shared cursor state without locking; the callers here hold mCursorMutex. Clearing
// mCursorDrawn also declares the saved pixels stale, so nothing will paste them back.
void TDXContext::ResetCursorState() {
    mCursorPos.Store({-1, -1});
    mCursorPosKnown = false;
    mCursorDrawn = false;
    mSaveUnderIndex = 0;
    mLastDrawnPos = {-1, -1};
    mDisplay.UpdateBounds();
}

void TDXContext::ResetMouseCursor() {
    os::TMutexLock lock(*mCursorMutex);
    ResetCursorState();
}

// Returns the whole scaled rectangle and its visible part. The hotspot is stored negated, so
// adding it moves the picture back: position 100, hotspot -4 and scale 1.5 give left 144, and a
// width of 32 gives right 192.
TDXContext::TCursorRect TDXContext::CursorRectAt(os::TPoint pos, bool frameCall) const {
    const float scale = CursorScale(mHost);
    TCursorRect r;
    r.full.left = static_cast<int32_t>(std::lround((pos.x + mHotspot.x) * scale));
    r.full.top = static_cast<int32_t>(std::lround((pos.y + mHotspot.y) * scale));
    r.full.right = r.full.left + static_cast<int32_t>(std::lround(mCursorWidth * scale));
    r.full.bottom = r.full.top + static_cast<int32_t>(std::lround(mCursorHeight * scale));
    // A frame is drawn in the back buffer; calls from outside one draw on the window.
    const TDisplayRect bounds = frameCall ? SurfaceBounds(GetBackBuffer()) : mDisplay.GetBounds();
    r.clip = Intersect(r.full, bounds);
    return r;
}

// The surface that holds the cursor last drawn, which is where HideMouseCursor has to erase it.
TSurface* TDXContext::CursorTargetSurface() const {
    return (mCursorOnBackBuffer ? GetBackBuffer() : GetFrontBuffer()).get();
}

// Puts back the pixels beneath the last cursor. Save-unders are laid out from the unclipped
// corner: with full.left at -10 and clip.left at 0, copying starts at column 10. It leaves
// mCursorDrawn alone, so callers decide what the state is afterwards.
void TDXContext::RestoreSaveUnder(TSurface& target) {
    if (!mCursorDrawn || IsEmpty(mLastRect.clip) || !mSaveUnder[mSaveUnderIndex]) return;
    Copy(target, mLastRect.clip.left, mLastRect.clip.top, *mSaveUnder[mSaveUnderIndex],
         Offset(mLastRect.clip, -mLastRect.full.left, -mLastRect.full.top));
}

// Call with mCursorMutex held. It saves the pixels under the new position, erases the old cursor,
// draws the new one, repairs the saved copy where the two overlap, then swaps the save-unders.
// Frame calls draw into the back buffer, others onto the front surface.
void TDXContext::DrawCursor(bool frameCall) {
    if (!mCursorSurface || !mSaveUnder[0] || !mSaveUnder[1]) return;
    TSurface* target;
    if (mDisplay.IsWindowed() || IsFlipDone() || frameCall) {
        if (frameCall) {
            target = GetBackBuffer().get();
            // The back buffer holds a new frame without the old cursor, so the earlier save-under
            // must be neither pasted into it nor used for the overlap.
            mCursorDrawn = false;
            mCursorOnBackBuffer = true;
        } else {
            target = GetFrontBuffer().get();
            mCursorOnBackBuffer = false;
        }
    } else {
        return;  // the flip is still on its way: the front surface is not ours to draw on
    }
    if (!target) return;
    const os::TPoint pos = mCursorPos.Load();
    // An unmoved cursor needs no redraw outside a frame; a frame call continues because its back
    // buffer has no cursor yet.
    if (pos.x == mLastDrawnPos.x && pos.y == mLastDrawnPos.y && mCursorDrawn && !frameCall && mCursorPosKnown) return;
    const TCursorRect next = CursorRectAt(pos, frameCall);
    // Outside the window there is nothing to draw, but the old cursor still has to be erased.
    if (mDisplay.IsWindowed() && IsEmpty(next.clip)) {
        RestoreSaveUnder(*target);
        mCursorDrawn = false;
        ReadMousePosition();
        return;
    }
    TSurface& spare = *mSaveUnder[1 - mSaveUnderIndex];
    // Saving before erasing keeps the active save-under intact for the erase. If this copy finds
    // the surface lost, neither the target nor the index has changed.
    TResult r = Copy(spare, next.clip.left - next.full.left, next.clip.top - next.full.top, *target, next.clip);
    if (r == kDisplayErrSurfaceLost) {
        // While this flag is set UpdateMouseCursor draws nothing; the next PresentFrame calls
        // RestoreMouseImage.
        mCursorSurfaceLost = true;
        mCursorDrawn = false;
        return;
    }
    ReportIfOutOfVideoMemory(r);
    RestoreSaveUnder(*target);

    const float scale = CursorScale(mHost);
    TDisplayRect source = Offset(next.clip, -next.full.left, -next.full.top);
    // Maps the visible part back to unscaled picture pixels. The start is cut down and the end
    // rounded up, so partly covered pixels are included: at scale 1.5, columns 10 to 48 become 6
    // to 32.
    source = {static_cast<int32_t>(source.left / scale), static_cast<int32_t>(source.top / scale),
              static_cast<int32_t>(std::ceil(source.right / scale)),
              static_cast<int32_t>(std::ceil(source.bottom / scale))};
    r = target->Blt(&next.clip, mCursorSurface.get(), &source, kBltWait | kBltKeySource, nullptr);
    if (r == kDisplayErrSurfaceLost) {
        mCursorSurfaceLost = true;
        mCursorDrawn = false;
        return;
    }
    ReportIfOutOfVideoMemory(r);

    if (mCursorDrawn) {
        // Where the old and new cursors overlap the spare holds the old cursor's pixels; the
        // current save-under has what lies beneath them.
        const TDisplayRect overlap = Intersect(mLastRect.clip, next.clip);
        if (!IsEmpty(overlap)) {
            // Both offsets are relative to their own unclipped corners, because the same screen
            // pixel lies at different places in the two save-unders.
            Copy(spare, overlap.left - next.full.left, overlap.top - next.full.top, *mSaveUnder[mSaveUnderIndex],
                 Offset(overlap, -mLastRect.full.left, -mLastRect.full.top));
            TSurfaceDesc desc;
            if (!Failed(spare.Lock(nullptr, desc, kLockWait))) spare.Unlock(nullptr);
        }
    }
    mLastDrawnPos = pos;
    mLastRect = next;
    // Swapped only after drawing succeeded, so the index names the pixels beneath the cursor now
    // visible.
    mSaveUnderIndex = 1 - mSaveUnderIndex;
    mCursorDrawn = true;
    mLastCursorDraw = GetAppTime();
}

// An x of -1 marks a periodic poll; other values come from a mouse event. Polls are rate-limited
// and do not wait long for the mutex, while events wait until they get it.
os::TPoint TDXContext::UpdateMouseCursor(int32_t x, int32_t y) {
    const bool poll = x == -1;
    if (mCursorSurfaceLost || !mHost.IsActive()) return mCursorPos.Load();
    if (!mCursorPosKnown) {
        // A poll cannot establish the first position; that takes a mouse event, a presented frame
        // or a replaced cursor.
        if (poll) return {-1, -1};
        ReadMousePosition();
        mCursorPosKnown = true;
    }
    if (poll && static_cast<int32_t>(GetAppTime() - mLastCursorDraw) < 16) return mCursorPos.Load();
    // The short timeout keeps a poll from being held up behind a frame in progress; it returns the
    // last known position and a later poll tries again.
    os::TMutexLock lock(*mCursorMutex, poll ? 5 : os::kWaitForever);
    if (!lock.Locked()) return mCursorPos.Load();
    // The pointer is read for mouse messages too, and before the desktop test: a cursor
    // judged by an old position would stay behind (or stay hidden) until the next poll.
    ReadMousePosition();
    if (!mCursorSurface || mCursorWidth == 0 || mCursorHeight == 0) return {x, y};
    const os::TPoint corner = GetDisplayBounds();
    const os::TPoint pos = mCursorPos.Load();
    const int32_t left = corner.x + pos.x, top = corner.y + pos.y;
    // A cursor reaching past the desktop edge, or one without save-unders, is not drawn directly.
    // The windows are invalidated instead.
    if (left < 0 || top < 0 || left + mCursorWidth > mDesktopWidth || top + mCursorHeight > mDesktopHeight ||
        mSaveUnderFailed) {
        mHost.InvalidateWindows();
        return mCursorPos.Load();
    }
    DrawCursor(false);
    return mCursorPos.Load();
}

// Windowed mode needs no preparation. In full screen the back buffer starts as a copy of the front
// surface, so the new frame builds on what is being shown.
bool TDXContext::PrepareFrame() {
    if (mDisplay.IsWindowed()) return true;
    os::TMutexLock lock(*mCursorMutex);
    const auto& back = GetBackBuffer();
    const auto& front = GetFrontBuffer();
    if (!back || !front) return false;
    const TResult r = back->BltFast(0, 0, front.get(), nullptr, kBltFastWait);
    if (Failed(r)) {
        ReportIfOutOfVideoMemory(r);
        return false;
    }
    // The copied picture includes the cursor, which is erased from the back buffer only. The front
    // still shows it, so mCursorDrawn stays set and the surface flag returns to the front.
    if (mCursorDrawn) {
        mCursorOnBackBuffer = true;
        RestoreSaveUnder(*back);
        mCursorOnBackBuffer = false;
    }
    return true;
}

// Holds the mutex from drawing the cursor through presenting, so a poll cannot change the cursor
// state in between. A lost cursor surface is restored before drawing.
TResult TDXContext::PresentFrame() {
    os::TMutexLock lock(*mCursorMutex);
    mDisplay.UpdateBounds();
    if (mCursorSurfaceLost) {
        RestoreMouseImage();
        mCursorSurfaceLost = false;
    }
    mCursorDrawn = false;
    ReadMousePosition();
    mCursorPosKnown = true;
    DrawCursor(true);
    const TResult r = mDisplay.Present();
    if (mDisplay.IsWindowed()) {
        mCursorOnBackBuffer = true;
        if (mCursorDrawn) {
            // The back buffer keeps no cursor for the next frame; the window shows it.
            RestoreSaveUnder(*GetBackBuffer());
            mCursorDrawn = true;
            // Later erasing must act on the front surface, where the presented cursor now is.
            mCursorOnBackBuffer = false;
        }
    } else {
        mCursorOnBackBuffer = false;
    }
    return r;
}

// True does not guarantee usable save-unders: running out of video memory sets mSaveUnderFailed
// and still returns true, so SetMouseCursor keeps the cursor image. Other failures return false
// and make it drop the surface.
bool TDXContext::CreateSaveUnders() {
    mSaveUnder[0].reset();
    mSaveUnder[1].reset();
    mSaveUnderFailed = false;
    TSurfaceDesc cursorDesc;
    if (Failed(mCursorSurface->GetSurfaceDesc(cursorDesc)) || !GetBackBuffer()) return false;
    TPixelFormat format;
    GetBackBuffer()->GetPixelFormat(format);
    const float scale = CursorScale(mHost);
    for (auto& saveUnder : mSaveUnder) {
        // The save-unders hold screen pixels, so they take the screen's format: copies in
        // and out are then exact whatever format the cursor picture has.
        TSurfaceDesc desc;
        desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
        // Rounding up leaves room for the rounded size in CursorRectAt: 32 at scale 1.26 is 40.32,
        // giving 41 here and 40 there.
        desc.mWidth = static_cast<int32_t>(std::ceil(cursorDesc.mWidth * scale));
        desc.mHeight = static_cast<int32_t>(std::ceil(cursorDesc.mHeight * scale));
        desc.mPixelFormat = format;
        desc.mCaps.mCaps = kCapsOffscreenPlain;
        const TResult r = GetDirectDraw()->CreateSurface(desc, saveUnder);
        if (r == kDisplayErrOutOfVideoMemory) {
            ReportIfOutOfVideoMemory(r);
            mSaveUnderFailed = true;
            return true;
        }
        if (Failed(r)) return false;
    }
    return true;
}

bool TDXContext::SetMouseCursor(const std::shared_ptr<TDeviceTexture>& texture, int32_t hotspotX, int32_t hotspotY) {
    // The mutex must allow re-entry by its owner: HideMouseCursor and PrepareFrame lock it again,
    // and PresentFrame can arrive here through RestoreMouseImage with it already held.
    os::TMutexLock lock(*mCursorMutex);
    const bool hadCursor = mCursorTexture != nullptr;
    // Must come before the surface and save-unders are replaced, since erasing the old cursor
    // needs them.
    HideMouseCursor();
    // Stored before any step that can fail, so RestoreMouseImage can try this texture again later.
    mCursorTexture = texture;
    if (!PrepareFrame()) return false;
    mCursorWidth = mCursorHeight = 0;
    mCursorSurface.reset();
    if (!texture) return true;
    if (!mCursorTask) {
        mCursorTask = new MouseTextureListener(this);
        mHost.AddRestoreTask(mCursorTask);
    }
    mCursorSurface = texture->GetSurface();
    if (!mCursorSurface) {
        LogPrintf("Cursor surface missing!");
        return false;
    }
    if (!GetDirectDraw() || !CreateSaveUnders()) {
        mCursorSurface.reset();
        return false;
    }
    TColorKey key{mColourKey, mColourKey};
    // The keyed blit in DrawCursor skips pixels of this colour, which makes the area around the
    // pointer transparent.
    mCursorSurface->SetColorKey(kColorKeySource, &key);
    mHotspot = {-hotspotX, -hotspotY};
    TSurfaceDesc desc;
    mCursorSurface->GetSurfaceDesc(desc);
    mCursorWidth = desc.mWidth;
    mCursorHeight = desc.mHeight;
    mDisplay.UpdateBounds();
    // A replaced cursor is redrawn at once so it does not vanish until the next frame; a first
    // cursor waits for an update or a presented frame.
    if (hadCursor) {
        ResetCursorState();
        ReadMousePosition();
        mCursorPosKnown = true;
        DrawCursor(false);
    }
    return true;
}

void TDXContext::HideMouseCursor() {
    os::TMutexLock lock(*mCursorMutex);
    if (!mCursorSurface) return;
    // Erasing comes before the reset, which would clear the drawn flag that RestoreSaveUnder
    // requires.
    if (TSurface* target = CursorTargetSurface()) RestoreSaveUnder(*target);
    mCursorDrawn = false;
    if (mCursorPosKnown) ResetCursorState();
}

void TDXContext::UpdateDisplayBounds() {
    os::TMutexLock lock(*mCursorMutex);
    const TDisplayRect before = mDisplay.GetBounds();
    mDisplay.UpdateBounds();
    const TDisplayRect after = mDisplay.GetBounds();
    if (before.left != after.left || before.top != after.top || before.right != after.right ||
        before.bottom != after.bottom) {
        // The saved pixels belong to the old window position or size; dropping them prevents
        // pasting them in the wrong place.
        mCursorDrawn = false;
        ReadMousePosition();
    }
}

void TDXContext::RestoreMouseImage() {
    // The atomic exchange admits one caller at a time; a second returns at once and leaves the
    // work to the first.
    if (mRestoringMouseImage.exchange(true)) {
        LogPrintf("Second concurrent call to RestoreMouseImage");
        return;
    }
    if (mCursorTexture) {
        // While drawing is suspended no surface is touched, and a set mCursorSurfaceLost is left
        // as it is here.
        if (mHost.IsDrawingSuspended()) {
            mCursorDrawn = false;
        } else {
            mCursorTexture->RestoreSurface();
            // Setting the same texture again rebuilds the save-unders and colour key. The hotspot
            // is negated back to the form SetMouseCursor expects: a stored -4 is passed as 4.
            if (SetMouseCursor(mCursorTexture, -mHotspot.x, -mHotspot.y)) mCursorSurfaceLost = false;
            if (HasCursorImage()) os::SetSystemCursor(os::TSystemCursor::kNone);
        }
    }
    mRestoringMouseImage = false;
}

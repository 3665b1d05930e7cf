#pragma once
// The general visitors of a window's children; the widgets keep their own beside them.

#include <cstdint>

#include "ui/TWindow.h"

class TWindowManager;

// Masks the flags of each child (and, when recursing, of their subtrees).
class TWindowClearFlags : public TWindowSpider {
public:
    TWindowClearFlags(uint32_t mask, bool recurse) : mMask(mask), mRecurse(recurse) {}
    bool Process(TWindow* window) override;

private:
    uint32_t mMask;
    bool mRecurse;
};

// The largest right and bottom among the children, starting from a window's own size.
class GetLargest : public TWindowSpider {
public:
    GetLargest(int32_t width, int32_t height) : mLargestX(width), mLargestY(height) {}
    bool Process(TWindow* window) override;
    int32_t GetX() const { return mLargestX; }
    int32_t GetY() const { return mLargestY; }

private:
    int32_t mLargestX;
    int32_t mLargestY;
};

// Unlinks each child and hands it to the window manager for deletion.
class ChildrenDelete : public TWindowSpider {
public:
    ChildrenDelete(TWindow* parent, TWindowManager* manager) : mParent(parent), mManager(manager) {}
    bool Process(TWindow* window) override;

private:
    TWindow* mParent;
    TWindowManager* mManager;
};

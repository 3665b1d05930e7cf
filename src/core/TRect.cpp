/*
 * Works edge by edge with no test for emptiness: spans 0 to 10 and 20 to 30 intersect as left 20,
 * right 10.
 */
#include "core/TRect.h"

#include <algorithm>

TRect TRect::Union(const TRect& a, const TRect& b) {
    return TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

TRect TRect::Intersect(const TRect& a, const TRect& b) {
    return TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
}

/*
 * The outline is flattened to straight edges in pixel coordinates, and each pixel row is sampled
 * on 64 scanlines. On every scanline the crossings of each path are paired into spans, the spans
 * of all paths are merged, and their exact horizontal lengths are added to a row buffer. Coverage
 * is thus sampled vertically but measured horizontally. The finished row is added to what the
 * bitmap already holds.
 */
#include "OutlineFill.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSubRows = 64;
constexpr int kCurvePieces = 16;

// Never horizontal, because Flatten drops such edges; the crossing formula divides by y1 - y0. The
// path number keeps the even-odd pairing of each path separate.
struct TEdge {
    double x0, y0, x1, y1;
    int path;
};

std::vector<TEdge> Flatten(TMvecOutline outline, double scale, double originX, double originY) {
    std::vector<TEdge> edges;
    double x = originX, y = originY;
    int path = 0;
    auto add = [&](double tx, double ty) {
        if (ty != y) {
            edges.push_back({x, y, tx, ty, path});
        }
        x = tx;
        y = ty;
    };
    TMvecOutlineReader reader(outline);
    TMvecCommand c;
    while (reader.Next(&c)) {
        const double tx = originX + c.x * scale, ty = originY + c.y * scale;
        if (c.code == kMvecNewPath) {
            ++path;
        } else if (c.code == kMvecMoveTo) {
            // A move adds no edge, so contours have to close themselves, as the converter's do.
            x = tx;
            y = ty;
        } else if (c.code == kMvecLineTo) {
            add(tx, ty);
        } else if (c.code == kMvecQuadTo) {
            // The start is copied because every add moves x and y along.
            const double x0 = x, y0 = y, cx = originX + c.cx * scale, cy = originY + c.cy * scale;
            for (int i = 1; i <= kCurvePieces; ++i) {
                const double t = static_cast<double>(i) / kCurvePieces, u = 1 - t;
                add(u * u * x0 + 2 * t * u * cx + t * t * tx, u * u * y0 + 2 * t * u * cy + t * t * ty);
            }
        }
    }
    return edges;
}

// Adds `amount` × the length of [a, b) that falls in each pixel of the row.
void AddSpan(double a, double b, float amount, float* row, int width) {
    a = std::max(a, 0.0);
    b = std::min(b, static_cast<double>(width));
    if (a >= b) {
        return;
    }
    // A span reaching the right border has b equal to width, so last is held at the final pixel.
    // From 1.25 to 3.5, pixel 1 receives 0.75 of the amount, pixel 2 all of it and pixel 3 half.
    const int first = static_cast<int>(a), last = std::min(static_cast<int>(b), width - 1);
    if (first == last) {
        row[first] += amount * static_cast<float>(b - a);
        return;
    }
    row[first] += amount * static_cast<float>(first + 1 - a);
    for (int i = first + 1; i < last; ++i) {
        row[i] += amount;
    }
    row[last] += amount * static_cast<float>(b - last);
}

}  // namespace

void FillMvecOutline(TMvecOutline outline, double pixelsPerValue, double originX, double originY,
                     TCoverageBitmap* bitmap) {
    const std::vector<TEdge> edges = Flatten(outline, pixelsPerValue, originX, originY);
    if (edges.empty()) {
        return;
    }
    double top = edges[0].y0, bottom = edges[0].y0;
    for (const TEdge& e : edges) {
        top = std::min({top, e.y0, e.y1});
        bottom = std::max({bottom, e.y0, e.y1});
    }
    // Rows outside the bitmap are cut off here; AddSpan does the same for columns.
    const int firstRow = std::max(0, static_cast<int>(std::floor(top)));
    const int endRow = std::min(bitmap->height, static_cast<int>(std::ceil(bottom)) + 1);
    std::vector<float> row(static_cast<std::size_t>(bitmap->width));
    int paths = 0;
    for (const TEdge& e : edges) {
        paths = std::max(paths, e.path + 1);
    }
    std::vector<double> crossings;
    std::vector<std::pair<double, double>> spans;
    for (int r = firstRow; r < endRow; ++r) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int s = 0; s < kSubRows; ++s) {
            // Samples lie in the middle of their sub-rows: row 2 starts at 2 + 0.5 / 64 =
            // 2.0078125.
            const double y = r + (s + 0.5) / kSubRows;
            spans.clear();
            for (int p = 0; p < paths; ++p) {
                crossings.clear();
                for (const TEdge& e : edges) {
                    const bool down = e.y0 < e.y1;
                    const double lo = down ? e.y0 : e.y1, hi = down ? e.y1 : e.y0;
                    // The lower end is excluded so that a vertex where two edges continue
                    // downwards counts once. Counting it twice would shift the pairing for the
                    // rest of the scanline.
                    if (e.path == p && y >= lo && y < hi) {
                        crossings.push_back(e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0));
                    }
                }
                std::sort(crossings.begin(), crossings.end());
                // Even-odd rule: the stretch from the first crossing to the second is inside, from
                // the second to the third outside, and so on.
                for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
                    spans.emplace_back(crossings[i], crossings[i + 1]);
                }
            }
            // Where paths overlap, the pixel is covered once.
            std::sort(spans.begin(), spans.end());
            // Sorted by start, a span that begins before the current end extends it. [1, 4) and
            // [3, 6) become [1, 6); added separately they would count pixel 3 twice.
            for (std::size_t i = 0; i < spans.size();) {
                double start = spans[i].first, end = spans[i].second;
                for (++i; i < spans.size() && spans[i].first <= end; ++i) {
                    end = std::max(end, spans[i].second);
                }
                AddSpan(start, end, 1.0f / kSubRows, row.data(), bitmap->width);
            }
        }
        float* out = &bitmap->coverage[static_cast<std::size_t>(r) * bitmap->width];
        for (int x = 0; x < bitmap->width; ++x) {
            // Adding to the existing value lets several glyphs be drawn into one bitmap, with the
            // sum capped where they share a pixel.
            out[x] = std::min(1.0f, out[x] + row[x]);
        }
    }
}

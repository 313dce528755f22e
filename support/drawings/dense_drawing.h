#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "canvas/geometry.h"

// The points of one freehand line that criss-crosses an area: each point jumps 30 to 60
// pixels from the one before in any direction, staying inside the area, so that the
// segments between them pile up densely everywhere, as a fast scribble does.
inline std::vector<canvas::Point> criss_cross(std::size_t points, canvas::Point from,
                                              canvas::Point to, std::uint64_t seed = 1) {
    std::mt19937_64 rng(seed);
    // Integers from the generator's own bits, the same under every standard library.
    auto unit = [&] { return double(rng() >> 11) * 0x1.0p-53; };
    std::vector<canvas::Point> out;
    out.reserve(points);
    canvas::Point at{(from.x + to.x) / 2, (from.y + to.y) / 2};
    while (out.size() < points) {
        out.push_back(at);
        for (;;) {
            const double angle = 2 * std::numbers::pi * unit(), length = 30 + 30 * unit();
            const canvas::Point next{canvas::Coord(std::lround(at.x + length * std::cos(angle))),
                                     canvas::Coord(std::lround(at.y + length * std::sin(angle)))};
            if (next.x >= from.x && next.x <= to.x && next.y >= from.y && next.y <= to.y) {
                at = next;
                break;
            }
        }
    }
    return out;
}

// Parallel straight lines across an area at an angle: the lines {p : p.n = s} for s in
// [lo, hi], each crossing the area between t0 and t1 along u from its foot s * n.
struct LinesAcross {
    double ux, uy, nx, ny, lo, hi;

    LinesAcross(double angle, canvas::Point from, canvas::Point to)
        : ux(std::cos(angle)), uy(std::sin(angle)), nx(-uy), ny(ux), lo(1e18), hi(-1e18) {
        for (const canvas::Point c :
             {from, to, canvas::Point{from.x, to.y}, canvas::Point{to.x, from.y}}) {
            lo = std::min(lo, c.x * nx + c.y * ny);
            hi = std::max(hi, c.x * nx + c.y * ny);
        }
    }
    // Where line s crosses the area, if it does.
    bool chord(double s, canvas::Point from, canvas::Point to, double& t0, double& t1) const {
        t0 = -1e18;
        t1 = 1e18;
        bool misses = false;
        auto clip = [&](double u, double base, double min, double max) {
            if (std::abs(u) < 1e-12) {
                misses = misses || base < min || base > max;
                return;
            }
            double a = (min - base) / u, b = (max - base) / u;
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        };
        clip(ux, s * nx, from.x, to.x);
        clip(uy, s * ny, from.y, to.y);
        return !misses && t0 < t1;
    }
    canvas::Point at(double s, double t, canvas::Point from, canvas::Point to, double jx = 0,
                     double jy = 0) const {
        return {canvas::Coord(std::clamp<long>(std::lround(s * nx + t * ux + jx), from.x, to.x)),
                canvas::Coord(std::clamp<long>(std::lround(s * ny + t * uy + jy), from.y, to.y))};
    }
};

// The points of one freehand line that colours an area in, as a child does with a felt pen:
// straight runs across the area in steps of about 65 pixels, each run going back beside the
// one before, `spacing` pixels further on: 2 for lines 3 pixels thick to overlap into solid
// ink. Once
// the area is covered it is coloured over again in another direction, and again, so that
// every place holds runs of every direction, piled as deep as the points reach.
inline std::vector<canvas::Point> colouring_in(std::size_t points, canvas::Point from,
                                               canvas::Point to, std::uint64_t seed = 1,
                                               double spacing = 2) {
    std::mt19937_64 rng(seed);
    auto unit = [&] { return double(rng() >> 11) * 0x1.0p-53; };
    std::vector<canvas::Point> out;
    out.reserve(points);
    while (out.size() < points) {
        // One coat: runs along direction u, one beside the other along n.
        const LinesAcross lines(std::numbers::pi * unit(), from, to);
        bool forward = true;
        for (double s = lines.lo + spacing * unit(); s < lines.hi && out.size() < points;
             s += spacing) {
            double t0 = 0, t1 = 0;
            if (!lines.chord(s, from, to, t0, t1)) continue;
            const double length = t1 - t0;
            const int steps = std::max(1, int(std::lround(length / 65)));
            for (int k = 0; k <= steps && out.size() < points; ++k) {
                const double t = forward ? t0 + length * k / steps : t1 - length * k / steps;
                // A hand is not a ruler: each point strays by up to a pixel.
                const double jx = unit() * 2 - 1, jy = unit() * 2 - 1;
                const canvas::Point p = lines.at(s, t, from, to, jx, jy);
                if (out.empty() || !(out.back() == p)) out.push_back(p);
            }
            forward = !forward;
        }
    }
    return out;
}

// The strokes of a hatching over an area: parallel straight strokes 4 pixels apart, each
// drawn in steps of 10 to 20 pixels with the pen lifted between strokes, layer after layer at
// other angles (a cross-hatching), until the strokes hold `segments` segments in all.
inline std::vector<std::vector<canvas::Point>> hatching(std::size_t segments, canvas::Point from,
                                                        canvas::Point to, std::uint64_t seed = 1) {
    std::mt19937_64 rng(seed);
    auto unit = [&] { return double(rng() >> 11) * 0x1.0p-53; };
    std::vector<std::vector<canvas::Point>> strokes;
    std::size_t made = 0;
    const double spacing = 4;
    while (made < segments) {
        const LinesAcross lines(std::numbers::pi * unit(), from, to);
        for (double s = lines.lo + spacing * unit(); s < lines.hi && made < segments;
             s += spacing) {
            double t0 = 0, t1 = 0;
            if (!lines.chord(s, from, to, t0, t1) || t1 - t0 < 10) continue;
            std::vector<canvas::Point> stroke;
            for (double t = t0;; t += 10 + 10 * unit()) {
                const double at = std::min(t, t1);
                const canvas::Point p = lines.at(s, at, from, to);
                if (stroke.empty() || !(stroke.back() == p)) {
                    if (!stroke.empty()) {
                        if (made == segments) break;
                        ++made;
                    }
                    stroke.push_back(p);
                }
                if (at >= t1) break;
            }
            if (stroke.size() > 1) strokes.push_back(std::move(stroke));
        }
    }
    return strokes;
}

// The points of one freehand line that a sketcher traces over and over with a fine pen:
// back and forth between two ends, in steps of 15 to 25 pixels, each point straying up to
// 3 pixels from the straight line, so that the passes lie over and beside one another.
inline std::vector<canvas::Point> retracing(std::size_t points, canvas::Point from,
                                            canvas::Point to, std::uint64_t seed = 1) {
    std::mt19937_64 rng(seed);
    auto unit = [&] { return double(rng() >> 11) * 0x1.0p-53; };
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    const double length = std::hypot(dx, dy);
    std::vector<canvas::Point> out;
    out.reserve(points);
    double t = 0;
    bool forward = true;
    while (out.size() < points) {
        const double k = length > 0 ? t / length : 0;
        const canvas::Point p{canvas::Coord(std::lround(from.x + k * dx + 6 * unit() - 3)),
                              canvas::Coord(std::lround(from.y + k * dy + 6 * unit() - 3))};
        if (out.empty() || !(out.back() == p)) out.push_back(p);
        t += (forward ? 1 : -1) * (15 + 10 * unit());
        if (t >= length || t <= 0) {
            t = std::clamp(t, 0.0, length);
            forward = !forward;
        }
    }
    return out;
}

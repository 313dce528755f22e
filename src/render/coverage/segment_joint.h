#pragma once

#include <QRect>
#include <QTransform>
#include <array>
#include <optional>
#include <vector>

#include "canvas/surface.h"
#include "render/coverage/convex_polygon.h"

namespace render::coverage {

// Where a segment meets the segment it goes on from (see canvas::ItemRef::continues_from),
// on a plane of device pixels.
//
// The two butt ends meet along the earlier band's end edge and the later band's start edge,
// one edge where the line goes straight on; a pixel that these edges cross is covered by each
// band in part. Painted one over the other, bands that cover such a pixel by a and b leave
// a + b - a b of it covered, where the two as one shape cover u = a + b - (what both cover):
// a straight line's joint, where u is the whole pixel, would show three quarters of the
// colour for half and half. The later band, painted over what the earlier left, gives u where
// it covers (u - a) / (1 - a) instead.
//
// Where the line bends by up to an eighth of a turn, the ends leave a wedge open on the
// outside of the bend, which would show as a notch across the outer half of the line. The
// joint fills it with the triangle of that point and the two ends' outer corners, as a
// bevelled joint does (see canvas::joint_corners); it shares no area with either band, so it
// adds its own share to u.
class SegmentJoint {
  public:
    // `to_device` maps canvas coordinates to the plane of device pixels, the shift to the
    // pixels' centres included; it scales both axes alike and turns nothing. The segment goes
    // on from another and has two points.
    SegmentJoint(const QTransform& to_device, const canvas::ItemRef& segment);

    struct Mended {
        int x, y;
        double share;  // of the pixel that the later band is to cover over the earlier's paint
    };
    // The pixels within `within` whose paint the joint changes, each once, with the share
    // that the later band is to cover there; the band's own share stands at every other.
    void mended(const QRect& within, std::vector<Mended>& out) const;

    // The pixels that the joint's triangle may cover, empty where the line goes straight on
    // or bends sharply, and the share of pixel (x, y) that it covers: the later segment's
    // mended paint covers at least that much of it.
    QRect sector_reach() const { return sector_pixels_.translated(origin_); }
    double sector_share(int x, int y) const {
        return sector().share_of_pixel(x - origin_.x(), y - origin_.y());
    }

  private:
    struct Edge {
        Vertex from, to;
        // Calls visit(x, y) for every pixel that the edge passes through, some more than once.
        template <class Visit>
        void each_pixel(const Visit& visit) const;
    };
    std::optional<double> later_share(int x, int y) const;
    const ConvexPolygon& sector() const;

    // All of these are about origin_, the corner of the device pixel where the segments meet.
    QPoint origin_;
    ConvexPolygon earlier_, later_;
    // The triangle, worked out when first asked for.
    mutable std::optional<ConvexPolygon> sector_;
    struct Place {
        canvas::Point from, start, end;
        int width;
        double scale, fx, fy;  // device pixels a canvas pixel, and where `start` falls
    } place_{};
    Edge end_of_earlier_, start_of_later_;
    // On the inside of a bend the two bands' sides cross near the inner ends of the edges
    // where they meet, where both cover the rim's pixels in part: those pixels, too.
    QRect inner_corners_;
    QRect sector_pixels_;       // the triangle's box, empty without one
    bool straight_on_ = false;  // the later segment goes on the way the earlier one went
    // Where the line bends, the line through the point where the segments meet, along half
    // the way between their directions: the ends leave a wedge open beyond it on the outside
    // of the bend, and the bands overlap on the inside. Inside where nx x + ny y - c >= 0.
    double inner_nx_ = 0, inner_ny_ = 0, inner_c_ = 0;
    QRect reach_;
};

}  // namespace render::coverage

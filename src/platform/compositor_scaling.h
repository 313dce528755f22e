#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

namespace platform {

// A window's picture as the compositor shows it on an output of another scale than the one
// the window is drawn at, as on a Wayland desktop scaled by a fraction, where Qt 6.4 draws
// at the next whole scale: the compositor maps the window's whole surface, frame drawn by
// Qt included, onto as many of the output's pixels as its size times the output's scale
// makes, each edge rounded to a whole pixel, and gives each of those pixels the colour of
// the surface's pixel under its centre.
struct ShownPicture {
    QImage image;  // one pixel of it for each pixel of the output
    QPoint at;     // its top-left pixel, counted from the surface's in the output's pixels
};

// `drawn` is what the window paints of `content`, a part of its surface `surface`, both in
// Qt's device-independent pixels, at the device pixel ratio that `drawn` carries; `scale`
// is how many of the output's pixels one such pixel covers.
ShownPicture as_shown(const QImage& drawn, const QRect& surface, const QRect& content,
                      double scale);

}  // namespace platform

#include <cstdint>

#include "app/pintavo.h"

namespace {

canvas::Point point(std::int64_t x, std::int64_t y) {
    return canvas::Surface::clamp_point(x, y);
}

}  // namespace

// The fill a rectangle or ellipse takes now: the fill colour when the fill mode is "non",
// none otherwise. An unset fill colour is left out, so the fill stays as it is.
canvas::Options pintavo::shape_fill() const {
    canvas::Options o;
    o.width = epaisseur;
    if (transparent != "non") {
        o.fill = "";
    } else if (couleur1) {
        o.fill = *couleur1;
    }
    return o;
}

canvas::Options pintavo::shape_style() const {
    canvas::Options o = shape_fill();
    if (couleur) o.outline = *couleur;
    return o;
}

// Lines take the drawing colour, left out when unset, and the thickness.
canvas::Options pintavo::line_style() const {
    canvas::Options o;
    if (couleur) o.outline = *couleur;
    o.width = epaisseur;
    return o;
}

void pintavo::debut(const mouse_event& e) {
    const canvas::Options shape = shape_style();
    const canvas::Options line = line_style();

    const std::int64_t px = e.pos.x, py = e.pos.y;
    xinit = e.pos.x;
    yinit = e.pos.y;
    precedent = {e.pos.x, e.pos.y};

    // The start box reaches one pixel above and left of the press and ten below and right;
    // the start stub is the line from one pixel above and left to the press point.
    const canvas::Point corner = point(px - 1, py - 1), far_corner = point(px + 10, py + 10);
    switch (figure) {
        case tool::kRectangle:
            widget = surface().create_rectangle(corner, far_corner, shape);
            break;
        case tool::kEllipse:
            widget = surface().create_ellipse(corner, far_corner, shape);
            break;
        case tool::kFreehandLine:
        case tool::kStraightSegment: {
            const canvas::Point stub[] = {corner, point(px, py)};
            widget = surface().create_line(stub, line);
            break;
        }
        default:
            break;
    }
}

void pintavo::tracer_dessin(const mouse_event& e) {
    x = e.pos.x;
    y = e.pos.y;
    switch (figure) {
        case tool::kRectangle:
        case tool::kEllipse:
            if (widget) {
                surface().restyle(*widget, shape_fill());
                const canvas::Point box[] = {point(xinit, yinit), point(x, y)};
                surface().set_coords(*widget, box);
            }
            break;
        case tool::kStraightSegment:
            if (widget) {
                const canvas::Point ends[] = {point(xinit, yinit), point(x, y)};
                surface().set_coords(*widget, ends);
            }
            break;
        case tool::kFreehandLine:
            // Without a previous point there is no line to draw.
            if (precedent.x && precedent.y) {
                const canvas::Point piece[] = {point(*precedent.x, *precedent.y), point(x, y)};
                surface().create_line(piece, line_style());
                precedent = {x, y};
            }
            break;
        default:
            break;
    }
}

// The release leaves everything as the last motion made it.
void pintavo::sans_trace(const mouse_event&) {}

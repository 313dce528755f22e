#pragma once

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "app/program.h"
#include "canvas/surface.h"
#include "test_support/scripted_desktop.h"
#include "test_support/widget_mouse.h"

// The real program, started as the start-up routine starts it, with scripted dialogs and
// a mouse on its canvas.
class AppFixture : public ::testing::Test {
  public:
    ScriptedDesktop desktop;
    program p{&desktop};
    pintavo& app = p.dessin;
    canvas::Surface& surface = p.can->surface();
    WidgetMouse mouse{p.can};

    // The items on the canvas, bottom first.
    std::vector<canvas::ItemRef> items() const {
        std::vector<canvas::ItemRef> out;
        for (canvas::ItemId id : surface.stacking_order())
            out.push_back(*surface.item(id));
        return out;
    }
    static std::vector<canvas::Point> points(const canvas::ItemRef& r) {
        return {r.points.begin(), r.points.end()};
    }
    // The application's fields, for the commands that must leave them as they were.
    static auto fields(const pintavo& a) {
        return std::tuple(a.x, a.y, a.xinit, a.yinit, a.precedent.x, a.precedent.y, a.transparent,
                          a.couleur, a.couleur1, a.widget, a.figure, a.epaisseur);
    }
};

#include "bench/scenarios/each.h"

#include <QImage>
#include <QPainter>
#include <numeric>

#include "render/qt_conversions/pixel_grid.h"
#include "render/raster/clip_area.h"
#include "render/raster/item_painter.h"
#include "render/raster/part_painter.h"
#include "render/raster/surface_paint.h"

namespace bench {

void repaint_scenario(Run& run) {
    if (run.skipped()) return;
    QImage image(kAreaWidth, kAreaHeight, run.settings().image_format);
    for (auto _ : run.state()) {
        run.event([&](Peer& peer) { peer.render(image); }, false);
        if (run.over_budget()) break;
    }
    run.finish();
}

void fill_floor(Run& run) {
    benchmark::State& state = run.state();
    Result r = run.result();
    QImage image(kAreaWidth, kAreaHeight, run.settings().image_format);
    Samples samples;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        image.fill(Qt::white);
        benchmark::ClobberMemory();
        const double us = micros(Clock::now() - t0);
        state.SetIterationTime(us / 1e6);
        samples.add(us);
    }
    r.set(samples.summary());
    state.counters["median_us"] = r.median_us;
    state.counters["us_per_op"] = r.median_us;
    run.session().results.record(r);
}

// What Qt takes to paint one item where a press on the dense criss-cross repaints: its
// strokes that reach into a square of 128 pixels, the size of what such a press repaints,
// painted antialiased on an image of that square, on one thread, as the view paints them. A
// repaint that must paint k items takes at least k times this.
void stroke_floor(Run& run) {
    benchmark::State& state = run.state();
    Result r = run.result();
    constexpr int kSide = 128;
    const QRect square(kPileMiddle.x - kSide / 2, kPileMiddle.y - kSide / 2, kSide, kSide);
    canvas::Surface surface;
    const canvas::ItemId first = surface.next_id();
    for (const MixItem& item : make_criss_cross(10000)) {
        const canvas::Point pts[] = {item.a, item.b};
        surface.create_line(pts, {.outline = colour_text(item.outline), .width = item.width});
    }
    std::vector<canvas::ItemId> ids(surface.size());
    std::iota(ids.begin(), ids.end(), first);
    std::vector<canvas::ItemRef> strokes;
    // A stroke paints into the square where its drawn area comes within the paint's slack.
    const canvas::Box near_square = render::canvas_box(square).widened(render::kPaintSlack);
    for (const canvas::ItemRef& item : render::item_refs(surface, ids)) {
        if (canvas::overlaps(item.shape(), near_square)) strokes.push_back(item);
    }
    QImage image(square.size(), run.settings().image_format);
    image.fill(Qt::white);
    const QRectF clip = render::clip_area(QRect(0, 0, kAreaWidth, kAreaHeight));
    Samples samples;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        {
            render::PartPainter part(image, image.rect());
            QPainter& p = part.canvas();
            p.translate(-square.topLeft());
            for (const canvas::ItemRef& item : strokes)
                render::paint_item(p, item, clip);
        }
        const double us = micros(Clock::now() - t0);
        state.SetIterationTime(us / 1e6);
        samples.add(us / double(std::max<std::size_t>(strokes.size(), 1)));
    }
    r.set(samples.summary());
    r.detail = std::to_string(strokes.size()) + " strokes a round";
    state.counters["median_us"] = r.median_us;
    state.counters["us_per_op"] = r.median_us;
    run.session().results.record(r);
}

}  // namespace bench

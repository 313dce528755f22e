#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "canvas/colour.h"
#include "canvas/geometry.h"

// The items every implementation under measurement builds, made by one seeded generator so
// that all of them hold the same drawing, item for item and in the same order.
namespace bench {

inline constexpr int kAreaWidth = 1920;
inline constexpr int kAreaHeight = 1080;
inline constexpr const char* kTextFont = "Arial 16 italic";

// One item to create. Rectangles and ellipses use both corners, lines both end points,
// texts only `a`, their centre.
struct MixItem {
    canvas::Kind kind = canvas::Kind::line;
    canvas::Point a, b;
    int width = 3;
    canvas::Colour outline = canvas::kBlack;
    canvas::Colour fill = canvas::kNoColour;  // only rectangles and ellipses draw one
    std::string text;                         // texts only, in kTextFont
};

// A pen that draws freehand strokes as a user does: a random walk of short steps that turns
// a little at each step, bounces off the edges of the area, and lifts now and then to start
// a new stroke elsewhere. Each step gives one segment from 2 to 6 pixels long.
class StrokeWalker {
  public:
    // How long a step is, and whether the pen lifts now and then or draws one line for ever.
    struct Steps {
        double shortest = 2, longest = 6;
        bool lifts = true;
    };
    explicit StrokeWalker(std::uint64_t seed) : StrokeWalker(seed, Steps{}) {}
    StrokeWalker(std::uint64_t seed, Steps steps);
    MixItem next_segment();
    canvas::Point position() const { return pos_; }

  private:
    void start_stroke();

    std::mt19937_64 rng_;
    Steps steps_;
    canvas::Point pos_;
    double heading_ = 0;
    int left_in_stroke_ = 0;
    canvas::Colour colour_ = canvas::kBlack;
};

// A drawing of n items: 90 % freehand segments of width 3 laid as strokes, 10 % rectangles
// and ellipses from 10 to 200 pixels, half of them hollow and half filled, outline width 3,
// and a few texts. The same n and seed always give the same items.
std::vector<MixItem> make_mix(std::size_t n, std::uint64_t seed = 1);

// The piles that freehand drawing makes, beside the mix: what a right press meets when the
// user has scribbled over the same place for a while.
enum class Drawing { mix, criss_cross, scribble, colouring_in, hatching };
inline constexpr Drawing kDenseDrawings[] = {Drawing::criss_cross, Drawing::scribble,
                                             Drawing::colouring_in, Drawing::hatching};
// The name that the drawing's scenarios carry after theirs: nothing for the mix.
std::string drawing_suffix(Drawing d);
// What the report calls the drawing.
std::string drawing_label(Drawing d);

// Where the criss-cross lies: 1000 by 650 pixels in the middle of the area.
inline constexpr canvas::Point kPileFrom{460, 215}, kPileTo{1460, 865};
// Its middle, where the densest presses land.
inline constexpr canvas::Point kPileMiddle{(kPileFrom.x + kPileTo.x) / 2,
                                           (kPileFrom.y + kPileTo.y) / 2};
// One freehand line of n segments whose points jump 30 to 60 pixels within the pile's area,
// as a fast scribble draws it, so that the segments pile up densely everywhere.
std::vector<MixItem> make_criss_cross(std::size_t n, std::uint64_t seed = 1);
// A continuous line of steps of 3 to 6 pixels wandering over the area as a hand does, with a
// few hundred rectangles and ellipses on top, filled and hollow, 3 to 10 pixels thick.
std::vector<MixItem> make_scribble(std::size_t n, std::uint64_t seed = 1);
// One freehand line that colours the pile's area in, coat over coat in every direction, in
// straight runs of about 65 pixels side by side, 2 pixels apart.
std::vector<MixItem> make_colouring_in(std::size_t n, std::uint64_t seed = 1);
// A cross-hatching of the pile's area: straight strokes 4 pixels apart, layer after layer at
// other angles, each stroke drawn in steps of 10 to 20 pixels.
std::vector<MixItem> make_hatching(std::size_t n, std::uint64_t seed = 1);
std::vector<MixItem> make_drawing(Drawing d, std::size_t n);

// Uniform integers in [lo, hi], computed the same way by every standard library, unlike
// std::uniform_int_distribution.
int uniform(std::mt19937_64& rng, int lo, int hi);

// The pick square of a right press at p: 5 pixels right and down from it.
canvas::Box pick_square(canvas::Point p);

// A small drawing made to sit on the borders of the drawn-area rules: lines of no length,
// points exactly one pixel from a band, the insides of hollow and filled shapes, text
// boxes. `probes` are the points to test against it, for the item under the pointer and
// for the pick square that hangs from them.
struct EdgeCases {
    std::vector<MixItem> items;
    std::vector<canvas::Point> probes;
};
EdgeCases edge_cases();

// Points to test against a drawing: random points over the area, and points on and just
// beside the drawn areas of some of its items, where implementations tend to disagree.
std::vector<canvas::Point> probe_points(const std::vector<MixItem>& mix, std::size_t count,
                                        std::uint64_t seed);

}  // namespace bench

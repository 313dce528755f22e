#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas_view/canvas_view.h"
#include "test_support/widget_mouse.h"

namespace canvas_view {
namespace {

using namespace gestures;
using Type = PointerEvent::Type;

// Records which handler ran for which event, in order.
class Delivery : public ::testing::Test {
  protected:
    CanvasView view{"white"};
    canvas::Surface& s = view.surface();
    Bindings window;
    std::vector<std::string> log;
    WidgetMouse mouse{&view};  // last, so that its final releases still find the log

    void SetUp() override {
        view.setFixedSize(400, 300);
        view.deliver_after(&window);
        for (const char* tag : {"a", "b"}) {
            view.bind_tag(tag, {Type::press, kRight, 0}, [this, tag](const PointerEvent&) {
                log.push_back(std::string(tag) + " press");
            });
            view.bind_tag(tag, {Type::motion, 0, kRight}, [this, tag](const PointerEvent& e) {
                log.push_back(std::string(tag) + " motion " + std::to_string(e.pos.x));
            });
            view.bind_tag(tag, {Type::release, 0, kRight}, [this, tag](const PointerEvent&) {
                log.push_back(std::string(tag) + " release");
            });
        }
        window.bind({Type::press, kRight, 0},
                    [this](const PointerEvent&) { log.push_back("window press"); });
    }

    // A filled square carrying `tag`, tagged through the surface's own overlap search.
    canvas::ItemId square(int x, const char* tag) {
        const canvas::ItemId id = s.create_rectangle({x, 100}, {x + 40, 140}, {.fill = "pink"});
        s.add_tag_overlapping(tag, {x + 20, 120}, {x + 21, 121});
        return id;
    }
};

TEST_F(Delivery, ItemsComeBeforeTheWindow) {
    square(100, "a");
    mouse.play(click(right, {120, 120}));
    EXPECT_EQ(log, (std::vector<std::string>{"a press", "window press", "a release"}));
}

// Chosen at the press, the item keeps every event until the last button is up, wherever the
// pointer goes; then the next press chooses afresh.
TEST_F(Delivery, ItemUnderThePointerStaysUntilTheLastButtonIsUp) {
    square(100, "a");
    square(200, "b");
    mouse.play(press(right, {120, 120}));
    mouse.play(move({220, 120}));  // over b
    mouse.play(press(left, {220, 120}));
    mouse.play(release(left, {380, 10}));  // over bare canvas, right still held
    mouse.play(move({230, 120}));
    mouse.play(release(right, {230, 120}));
    mouse.play(press(right, {220, 120}));
    EXPECT_EQ(log,
              (std::vector<std::string>{"a press", "window press", "a motion 220", "a release",
                                        "a motion 230", "a release", "b press", "window press"}));
}

TEST_F(Delivery, OnlyItemsCarryingTheTagAtThatMomentRunItsHandlers) {
    const canvas::ItemId a = square(100, "a");
    mouse.play(press(right, {120, 120}));
    s.remove_tag("a");
    mouse.play(move({130, 120}));
    s.add_tag_overlapping("b", {120, 120}, {121, 121});
    mouse.play(move({140, 120}));
    EXPECT_TRUE(s.has_tag(a, "b"));
    mouse.play(release(right, {140, 120}));
    EXPECT_EQ(log,
              (std::vector<std::string>{"a press", "window press", "b motion 140", "b release"}));
}

TEST_F(Delivery, BareCanvasReachesOnlyTheWindow) {
    square(100, "a");
    mouse.play(drag(right, {300, 250}, {{120, 120}}));
    EXPECT_EQ(log, (std::vector<std::string>{"window press"}));
}

// The item under the pointer is the topmost within one pixel: half a pixel past an outline
// still counts, one and a half does not.
TEST_F(Delivery, ItemWithinOnePixelIsUnderThePointer) {
    square(100, "a");  // 1-px outline: the drawn area ends at 140.5
    mouse.play(click(right, {141, 120}));
    mouse.play(click(right, {142, 120}));
    EXPECT_EQ(log,
              (std::vector<std::string>{"a press", "window press", "a release", "window press"}));
}

}  // namespace
}  // namespace canvas_view

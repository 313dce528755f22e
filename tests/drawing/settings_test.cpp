/*
 * Checks how the fill mode, the chosen colours and the line width reach the shapes drawn
 * afterwards, and what "Effacer" leaves in place. A test queues the colour chooser's answers in
 * the scripted desktop, calls the app's setting methods, plays mouse gestures and then reads the
 * items back from the surface. The answer has to be queued before change_couleur, which uses it
 * during the call. FillTest runs one drawing routine over a table of settings, while the Settings
 * tests cover single situations such as a change in the middle of a drag.
 */
#include <functional>

#include "test_support/app_fixture.h"
#include "test_support/case_name.h"

namespace {

using canvas::Colour;
using canvas::kBlack;
using canvas::kNoColour;
using canvas::rgb;
using namespace gestures;

const Colour kBlue = rgb(0, 0, 255);
// The same colour as the chooser answer "#123456", split into its bytes 0x12, 0x34 and 0x56.
const Colour kPicked = rgb(0x12, 0x34, 0x56);

// The settings function runs before any drawing, and mode is what app.transparent must hold after
// it. The outline and fill are expected of the rectangle and the ellipse, the line colour of both
// line tools.
struct FillCase {
    const char* what;
    std::function<void(pintavo&, ScriptedDesktop&)> settings;
    std::string mode;
    Colour outline, fill, line;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// FillCase; a failing case is then shown by its name.
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.what;
}

void pick(pintavo& app, ScriptedDesktop& d) {
    d.colours.push_back("#123456");
    app.change_couleur();
}
// An empty answer means the chooser was cancelled. The mode still becomes "non", but the cases
// below then expect black outlines and no fill, not the colours from before.
void cancel(pintavo& app, ScriptedDesktop& d) {
    d.colours.push_back(std::nullopt);
    app.change_couleur();
}

using Settings = AppFixture;

class FillTest : public AppFixture, public ::testing::WithParamInterface<FillCase> {};

// The settings decide the look of the next rectangle, ellipse and line.
TEST_P(FillTest, NextShapesLook) {
    const FillCase& c = GetParam();
    c.settings(app, desktop);
    EXPECT_EQ(app.transparent, c.mode);
    for (int code : {tool::kRectangle, tool::kEllipse}) {
        app.figure = code;
        mouse.play(drag(left, {10, 10}, {{40, 50}, {60, 70}}));
        const auto r = *surface.item(*app.widget);
        EXPECT_EQ(r.outline, c.outline) << "tool " << code;
        EXPECT_EQ(r.fill, c.fill) << "tool " << code;
        EXPECT_EQ(r.width, 3);
    }
    for (int code : {tool::kFreehandLine, tool::kStraightSegment}) {
        app.figure = code;
        mouse.play(drag(left, {10, 10}, {{40, 50}}));
        // A freehand drag leaves one line for the press and one for each motion, so the check
        // takes the topmost item, which is the last one drawn.
        EXPECT_EQ(surface.item(surface.stacking_order().back())->outline, c.line)
            << "tool " << code;
    }
}

// Transparent takes away the fill alone: after a pick of #123456 the mode goes from "non" to "oui"
// and the fill becomes kNoColour, while outlines and lines stay kPicked.
INSTANTIATE_TEST_SUITE_P(
    Settings, FillTest,
    ::testing::Values(FillCase{"start", [](pintavo&, ScriptedDesktop&) {}, "", kBlue, kNoColour,
                               kBlue},
                      FillCase{"picked colour", pick, "non", kPicked, kPicked, kPicked},
                      FillCase{"cancelled chooser", cancel, "non", kBlack, kNoColour, kBlack},
                      FillCase{"Transparent after a pick",
                               [](pintavo& a, ScriptedDesktop& d) {
                                   pick(a, d);
                                   a.transparence();
                               },
                               "oui", kPicked, kNoColour, kPicked},
                      FillCase{"Transparent with the start colours",
                               [](pintavo& a, ScriptedDesktop&) { a.transparence(); }, "oui", kBlue,
                               kNoColour, kBlue},
                      FillCase{"Transparent after a cancel",
                               [](pintavo& a, ScriptedDesktop& d) {
                                   cancel(a, d);
                                   a.transparence();
                               },
                               "oui", kBlack, kNoColour, kBlack},
                      FillCase{"Couleurs again after Transparent",
                               [](pintavo& a, ScriptedDesktop& d) {
                                   pick(a, d);
                                   a.transparence();
                                   a.transparence();
                                   // Picking again ends the transparent mode, so "oui" turns back
                                   // into "non" and the colour fills shapes once more.
                                   pick(a, d);
                               },
                               "non", kPicked, kPicked, kPicked}),
    CaseName());

TEST_F(Settings, ChooserOpensAfterTheFillModeIsSet) {
    std::string mode_seen;
    // The hook runs while the chooser is open. Since mode_seen is assigned only there, the check
    // below also fails if the chooser never opens.
    desktop.while_choosing = [&] { mode_seen = app.transparent; };
    app.change_couleur();
    EXPECT_EQ(mode_seen, "non");
    EXPECT_FALSE(app.couleur);
    EXPECT_FALSE(app.couleur1);
}

// The fill follows the fill mode at every motion, so switching modes in the middle of a
// drag changes the shape being drawn; an unset fill colour leaves the fill alone.
TEST_F(Settings, MotionsRestyleTheCurrentShape) {
    desktop.colours = {"#123456"};
    app.change_couleur();
    app.figure = tool::kRectangle;
    // Press, motion and release are played separately so that settings can change while the button
    // is held.
    mouse.play(press(left, {10, 10}));
    EXPECT_EQ(surface.item(*app.widget)->fill, kPicked);
    app.transparence();
    app.epaisseur_trait8();
    mouse.play(move({30, 30}));
    EXPECT_EQ(surface.item(*app.widget)->fill, kNoColour);
    EXPECT_EQ(surface.item(*app.widget)->width, 8);
    EXPECT_EQ(surface.item(*app.widget)->outline, kPicked);
    mouse.play(release(left, {30, 30}));
}

TEST_F(Settings, EffacerKeepsEverySetting) {
    desktop.colours = {"#123456"};
    app.change_couleur();
    app.tracer_ellipse();
    app.epaisseur_trait8();
    mouse.play(drag(left, {10, 10}, {{80, 60}}));
    app.effacer();
    EXPECT_EQ(surface.size(), 0u);
    EXPECT_EQ(app.figure, tool::kEllipse);
    EXPECT_EQ(app.epaisseur, 8);
    EXPECT_EQ(app.couleur, "#123456");
    EXPECT_EQ(app.couleur1, "#123456");
    EXPECT_EQ(app.transparent, "non");
    // Even the anchor of the last press survives: 10 is the x of the drag that began at (10, 10).
    EXPECT_EQ(app.xinit, 10);
    mouse.play(drag(left, {20, 20}, {{90, 70}}));
    // A count of one shows that the first ellipse is gone; the second was drawn without choosing
    // tool, colour or width again.
    ASSERT_EQ(surface.size(), 1u);
    const auto e = *surface.item(*app.widget);
    EXPECT_EQ(e.kind, canvas::Kind::ellipse);
    EXPECT_EQ(e.fill, kPicked);
    EXPECT_EQ(e.width, 8);
}

TEST_F(Settings, EffacerOnAnEmptyCanvasDoesNothing) {
    app.effacer();
    app.effacer();
    EXPECT_EQ(surface.size(), 0u);
}

}  // namespace

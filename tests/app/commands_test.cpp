#include "test_support/app_fixture.h"

namespace {

using Commands = AppFixture;

// Two help lines per "Aide", on top of what is there, centred on x = 260 whatever the
// screen; the application's fields stay as they were.
TEST_F(Commands, AideTwiceWritesFourTexts) {
    app.figure = tool::kRectangle;
    mouse.play(gestures::drag(gestures::left, {300, 300}, {{400, 350}}));
    const auto before = fields(app);
    app.Aide();
    app.Aide();
    EXPECT_EQ(fields(app), before);
    const auto all = items();
    ASSERT_EQ(all.size(), 5u);
    const char* first = "Pour dessiner click gauche  souris";
    const char* second = "Pour d\xc3\xa9placer les objets click droit souris";
    for (std::size_t i = 1; i < 5; ++i) {
        const canvas::ItemRef& t = all[i];
        EXPECT_EQ(t.kind, canvas::Kind::text);
        EXPECT_EQ(t.text, i % 2 ? first : second);
        EXPECT_EQ(points(t), (std::vector<canvas::Point>{{260, i % 2 ? 75 : 125}}));
        EXPECT_EQ(t.font, "Arial 16 italic");
        EXPECT_EQ(t.outline, canvas::rgb(0, 255, 0));
        EXPECT_TRUE(surface.tags(t.id).empty());
    }
    app.effacer();
    EXPECT_EQ(surface.size(), 0u);
}

}  // namespace

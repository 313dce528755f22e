#include "platform/compositor_scaling.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "test_support/case_name.h"

namespace {

// A picture drawn at `scale` whose every pixel tells where it lies: its column in red, its
// row in green.
QImage numbered(QSize size, double scale) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    }
    image.setDevicePixelRatio(scale);
    return image;
}

std::vector<int> columns(const QImage& shown) {
    std::vector<int> out;
    for (int x = 0; x < shown.width(); ++x)
        out.push_back(qRed(shown.pixel(x, 0)));
    return out;
}

std::vector<int> rows(const QImage& shown) {
    std::vector<int> out;
    for (int y = 0; y < shown.height(); ++y)
        out.push_back(qGreen(shown.pixel(0, y)));
    return out;
}

struct ScalingCase {
    const char* what;
    QRect surface;  // in Qt's pixels
    QRect content;
    double drawn_at;
    double shown_at;
    QPoint at;
    std::vector<int> columns;  // the drawn column that each output column shows
    std::vector<int> rows;
};

void PrintTo(const ScalingCase& c, std::ostream* os) {
    *os << c.what;
}

class CompositorScaling : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(CompositorScaling, ShowsTheDrawnPixelUnderEachOutputPixelsCentre) {
    const ScalingCase& c = GetParam();
    const QSize drawn = (QSizeF(c.content.size()) * c.drawn_at).toSize();
    const platform::ShownPicture shown =
        platform::as_shown(numbered(drawn, c.drawn_at), c.surface, c.content, c.shown_at);
    EXPECT_EQ(shown.at, c.at);
    EXPECT_EQ(columns(shown.image), c.columns);
    EXPECT_EQ(rows(shown.image), c.rows);
}

// At 1.25 a window drawn at 2 shows 16 drawn pixels on 10; the centre of the third output
// pixel falls on the line between drawn pixels 3 and 4, and shows 4. A window 3 pixels high
// is 3.75 output pixels high, rounded to 4, so its rows are spread a little wider. Where Qt
// draws the frame, the surface starts before the content, and the output pixels that show
// the content are counted from the surface.
INSTANTIATE_TEST_SUITE_P(Scales, CompositorScaling,
                         ::testing::Values(ScalingCase{"same scale",
                                                       {0, 0, 4, 2},
                                                       {0, 0, 4, 2},
                                                       2,
                                                       2,
                                                       {0, 0},
                                                       {0, 1, 2, 3, 4, 5, 6, 7},
                                                       {0, 1, 2, 3}},
                                           ScalingCase{"drawn at 2, shown at 1.25",
                                                       {0, 0, 8, 3},
                                                       {0, 0, 8, 3},
                                                       2,
                                                       1.25,
                                                       {0, 0},
                                                       {0, 2, 4, 5, 7, 8, 10, 12, 13, 15},
                                                       {0, 2, 3, 5}},
                                           ScalingCase{"drawn at 1, shown at 2",
                                                       {0, 0, 3, 1},
                                                       {0, 0, 3, 1},
                                                       1,
                                                       2,
                                                       {0, 0},
                                                       {0, 0, 1, 1, 2, 2},
                                                       {0, 0}},
                                           ScalingCase{"drawn at 1, shown at 1.25",
                                                       {0, 0, 4, 1},
                                                       {0, 0, 4, 1},
                                                       1,
                                                       1.25,
                                                       {0, 0},
                                                       {0, 1, 2, 2, 3},
                                                       {0}},
                                           ScalingCase{"frame drawn by Qt, at 1.25",
                                                       {10, 20, 8, 4},
                                                       {12, 22, 4, 2},
                                                       2,
                                                       1.25,
                                                       {2, 2},
                                                       {0, 1, 3, 4, 6},
                                                       {0, 1, 3}}),
                         CaseName());

}  // namespace

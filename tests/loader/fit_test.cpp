#include "pictureFit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    float w, h;
    int fittedWidth, fittedHeight;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " -> " << c.fittedWidth << "x" << c.fittedHeight;
}

class FitIntoDropArea : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitIntoDropArea, GivesTheSingleprecisionSize) {
    const FitCase& c = GetParam();
    const auto fitted = fitToArea(c.w, c.h, 162.0f, 55.0f);
    ASSERT_TRUE(fitted.has_value());
    EXPECT_EQ(fitted->width, c.fittedWidth);
    EXPECT_EQ(fitted->height, c.fittedHeight);
    EXPECT_LE(fitted->width, 162);
    EXPECT_LE(fitted->height, 55);
}

INSTANTIATE_TEST_SUITE_P(WorkedSizes, FitIntoDropArea,
                         ::testing::Values(FitCase{324, 55, 162, 27}, FitCase{100, 20, 162, 32},
                                           FitCase{800, 600, 73, 55}, FitCase{1, 1, 55, 55}, FitCase{162, 55, 162, 55},
                                           FitCase{324, 110, 162, 55}, FitCase{500, 500, 55, 55},
                                           FitCase{33, 33, 54, 54}, FitCase{117, 117, 54, 54},
                                           FitCase{330, 110, 161, 53}));

// Camera and screen sizes and thin strips: the deciding side lands on 162 or 55, or one short
// where the rounded scale factor sits above its exact value.
INSTANTIATE_TEST_SUITE_P(MoreSizes, FitIntoDropArea,
                         ::testing::Values(FitCase{6000, 4000, 82, 55}, FitCase{4000, 3000, 73, 55},
                                           FitCase{1920, 1080, 97, 55}, FitCase{162, 1, 162, 1}, FitCase{1, 55, 1, 55},
                                           FitCase{81, 27, 162, 54}, FitCase{2, 1, 110, 55}, FitCase{3, 1, 162, 54}));

// Pictures far longer or taller than the area would truncate a side to 0; each side keeps a pixel.
INSTANTIATE_TEST_SUITE_P(DegenerateSizes, FitIntoDropArea,
                         ::testing::Values(FitCase{163, 1, 161, 1}, FitCase{1, 56, 1, 55}, FitCase{10000, 1, 162, 1},
                                           FitCase{1, 10000, 1, 55}));

TEST(FitIntoDropArea, EmptyPictureHasNoSize) { EXPECT_FALSE(fitToArea(0, 0, 162, 55).has_value()); }

TEST(FitIntoDropArea, AreaIsReadNotAssumed) {
    const auto fitted = fitToArea(200, 100, 20, 20);
    ASSERT_TRUE(fitted.has_value());
    EXPECT_EQ(fitted->width, 20);
    EXPECT_EQ(fitted->height, 10);
}

}  // namespace

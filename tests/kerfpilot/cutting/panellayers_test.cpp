// Where the layers of a panel's picture lie, from the fragment count of every pixel.

#include "kerfpilot/cutting/panellayers.h"

#include <gtest/gtest.h>

namespace {

// Four pixels wide, three rows from the bottom.
constexpr std::uint8_t kCounts[] = {
    0, 1, 1, 0,  //
    0, 3, 1, 0,  //
    2, 0, 0, 5,  //
};

TEST(PanelLayerRects, EachLayerCoversThePixelsWithMoreFragments) {
    const auto layers = PanelLayerRects(kCounts, 4, 8);
    ASSERT_EQ(layers.size(), 5u);
    EXPECT_EQ(layers[0], (PixelRect{0, 0, 3, 2}));
    EXPECT_EQ(layers[1], (PixelRect{0, 1, 3, 2}));
    EXPECT_EQ(layers[2], (PixelRect{1, 1, 3, 2}));
    EXPECT_EQ(layers[3], (PixelRect{3, 2, 3, 2}));
    EXPECT_EQ(layers[4], (PixelRect{3, 2, 3, 2}));
}

TEST(PanelLayerRects, TheLastLayerTakesTheDeeperFragments) {
    const auto layers = PanelLayerRects(kCounts, 4, 2);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1], (PixelRect{0, 1, 3, 2}));
}

TEST(PanelLayerRects, APictureWithoutFragmentsHasNoLayers) {
    const std::uint8_t none[6] = {};
    EXPECT_TRUE(PanelLayerRects(none, 3, 4).empty());
    EXPECT_TRUE(PanelLayerRects(kCounts, 0, 4).empty());
}

}  // namespace

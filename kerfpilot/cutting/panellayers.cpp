/*
 * Builds the rectangle of each panel layer by adding to layer k every pixel whose fragment count
 * reaches past k, growing the list only as deep as the deepest pixel needs.
 */
#include "kerfpilot/cutting/panellayers.h"

#include <algorithm>

void PixelRect::Add(int x, int y) {
    if (Empty()) {
        *this = {x, y, x, y};
        return;
    }
    X0 = std::min(X0, x);
    Y0 = std::min(Y0, y);
    X1 = std::max(X1, x);
    Y1 = std::max(Y1, y);
}

std::vector<PixelRect> PanelLayerRects(std::span<const std::uint8_t> counts, int width,
                                       int maxLayers) {
    std::vector<PixelRect> layers;
    if (width <= 0 || maxLayers <= 0) {
        return layers;
    }
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // With maxLayers 3, a pixel with 5 fragments goes into layers 0, 1 and 2, and a pixel with
        // 0 fragments goes into none.
        const int depth = std::min<int>(counts[i], maxLayers);
        if (depth > std::ssize(layers)) {
            layers.resize(depth);
        }
        const int x = static_cast<int>(i % width);
        const int y = static_cast<int>(i / width);
        for (int k = 0; k < depth; ++k) {
            layers[k].Add(x, y);
        }
    }
    return layers;
}

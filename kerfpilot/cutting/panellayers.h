#pragma once
// Where the layers of a panel's picture lie. A panel that blends each of its fragments with what
// the pixel already shows is kept as layers: layer k holds the k-th fragment of every pixel, so
// that drawing the layers in order with the panel's blend repeats what the panel's own drawing
// does on any background. Counted per pixel, the fragments tell which pixels each layer covers.

#include <cstdint>
#include <span>
#include <vector>

// Pixels from (X0, Y0) to (X1, Y1), both included; empty until a pixel is added.
struct PixelRect {
    int X0 = 0;
    int Y0 = 0;
    int X1 = -1;
    int Y1 = -1;

    bool Empty() const { return X1 < X0 || Y1 < Y0; }
    int Width() const { return Empty() ? 0 : X1 - X0 + 1; }
    int Height() const { return Empty() ? 0 : Y1 - Y0 + 1; }
    void Add(int x, int y);
    bool operator==(const PixelRect&) const = default;
};

// From the fragment count of every pixel (rows of width, from the bottom), the rectangle of each
// layer: layer k covers the pixels with more than k fragments. At most maxLayers, the last of
// which also takes every deeper fragment; none for a picture without fragments.
std::vector<PixelRect> PanelLayerRects(std::span<const std::uint8_t> counts, int width,
                                       int maxLayers);

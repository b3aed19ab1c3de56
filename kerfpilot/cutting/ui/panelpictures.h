#pragma once
// The machine scene's two panels kept as pictures of the view's own pixels. Their glyphs cost
// most of a frame, yet what they show changes only when the run reaches another cut: a frame
// draws the kept picture, and the contents are drawn again, off screen, only when they differ
// from the kept ones. The off-screen drawing has the view's size, matrices and rasterisation,
// so the picture holds the very pixels the view would have drawn.

#include <GL/gl.h>

#include <array>
#include <vector>

#include "kerfpilot/cutting/panellayers.h"
#include "kerfpilot/cutting/sceneshapes.h"

class GlOutlineFont;

// The blend factors with which a panel's contents meet what lies under them.
struct PanelBlend {
    GLenum Source = GL_ONE;
    GLenum Destination = GL_ZERO;
    bool operator==(const PanelBlend&) const = default;
};

class PanelPictures {
public:
    static constexpr int kPanelCount = 2;

    PanelPictures() = default;
    PanelPictures(const PanelPictures&) = delete;
    PanelPictures& operator=(const PanelPictures&) = delete;

    // For a view of this size, with its context current. Without off-screen drawing in the
    // context the panels are drawn directly every frame.
    void Create(int width, int height);
    // With the same context current; the pictures are gone after it.
    void Release();

    // Draws a panel's contents at the current matrices and viewport with its blend, as
    // DrawShapes would draw them there; texts only with a font.
    void Draw(int panel, ShapeList shapes, PanelBlend blend, GlOutlineFont* font);

    bool Offscreen() const { return framebuffer_ != 0; }
    // How often the panel's contents were drawn anew into its picture.
    int Redraws(int panel) const { return pictures_.at(panel).Redraws; }

private:
    struct Layer {
        GLuint Texture = 0;
        PixelRect Rect;
    };
    struct Picture {
        bool Kept = false;
        ShapeList Shapes;
        PanelBlend Blend;
        bool WithFont = false;
        std::vector<Layer> Layers;
        int Redraws = 0;
    };

    bool Holds(const Picture& picture, const ShapeList& shapes, PanelBlend blend,
               const GlOutlineFont* font) const;
    void Redraw(Picture& picture, ShapeList shapes, PanelBlend blend, GlOutlineFont* font);
    void DrawFragments(const ShapeList& shapes, GlOutlineFont* font, int layer, bool last);
    std::vector<PixelRect> CountedLayerRects(int maxLayers);
    void KeepLayer(Layer& layer, const PixelRect& rect);
    void Show(const Picture& picture) const;
    void DeleteLayers(Picture& picture);

    int width_ = 0;
    int height_ = 0;
    GLuint framebuffer_ = 0;
    std::array<GLuint, 2> renderbuffers_{};
    std::array<Picture, kPanelCount> pictures_;
};

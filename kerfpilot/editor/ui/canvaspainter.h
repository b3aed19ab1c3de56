#pragma once
// Draws the picture of a pattern into the current GL context at display speed: the lines and
// boards in vertex arrays, every text as one textured quad per glyph from a glyph atlas made for
// the current zoom. Items keep their order through the depth buffer, each item a little nearer
// than the one before. The drawn pattern is kept in a texture, so that a mouse move draws it
// back and puts only the tools' marks and the crosshair over it.

#include <GL/gl.h>

#include <string_view>
#include <vector>

#include "kerfpilot/editor/patterndrawing.h"
#include "platform/gl/glyphatlas.h"

class CanvasPainter {
public:
    explicit CanvasPainter(std::string_view faceName);
    // Frees its textures: the context it drew into must be current.
    ~CanvasPainter();
    CanvasPainter(const CanvasPainter&) = delete;
    CanvasPainter& operator=(const CanvasPainter&) = delete;

    bool HasFont() const { return atlas_.Usable(); }
    // The advance of a text in ems of the font, every character counted.
    double TextAdvance(std::string_view utf8);

    // Whether a pattern drawn at the view's size and zoom is kept.
    bool Keeps(const CanvasView& view) const;
    // Whether the last whole drawing had these items at this size and zoom: then DrawOverKept
    // shows the same picture.
    bool Keeps(const PatternPicture& picture, const CanvasView& view) const;
    // The whole picture, into the back buffer of a canvas of the view's size.
    void Draw(const PatternPicture& picture, const CanvasView& view);
    // The kept pattern with the marks and crosshair over it.
    void DrawOverKept(const std::vector<DrawItem>& marks, const std::vector<DrawLine>& crosshair,
                      const CanvasView& view);
    // After a change of size the kept picture is gone.
    void Forget() { keptItems_.clear(); }

private:
    struct ColouredVertex {
        float X, Y, R, G, B;
    };
    struct TexturedVertex {
        float X, Y, S, T, R, G, B;
    };
    enum class Kind { Fills, Lines, StippledLines, CrosshairLines, Glyphs };
    // Vertices of one kind, following items of other kinds and followed by them.
    struct Run {
        Kind Of;
        std::size_t First, Count;
    };
    // The vertices of a list of items.
    struct Batch {
        std::vector<ColouredVertex> Fills;          // quads
        std::vector<ColouredVertex> Lines;          // solid
        std::vector<ColouredVertex> StippledLines;  // the preview cut's stipple
        std::vector<ColouredVertex> CrosshairLines;
        std::vector<TexturedVertex> Glyphs;  // quads
        std::vector<Run> Runs;               // in drawing order

        std::vector<ColouredVertex>& Coloured(Kind kind) {
            return kind == Kind::Fills           ? Fills
                   : kind == Kind::Lines         ? Lines
                   : kind == Kind::StippledLines ? StippledLines
                                                 : CrosshairLines;
        }
    };
    class BatchBuilder;

    void PrepareFrame(const CanvasView& view);
    void DrawBatch(const std::vector<DrawItem>& items, const std::vector<DrawLine>& crosshair,
                   const CanvasView& view);
    void DrawGlyphs(const Run& run);
    void KeepPicture(const CanvasView& view);
    void DrawKeptPicture(const CanvasView& view);

    gl::GlyphAtlas atlas_;
    double atlasZoom_ = 0.0;
    int atlasHeight_ = 0;
    Batch batch_;  // reused, so that its storage stays
    std::vector<DrawItem> keptItems_;
    double keptZoom_ = 0.0;
    int keptWidth_ = 0, keptHeight_ = 0;
    GLuint keptTexture_ = 0;
    int keptTextureWidth_ = 0, keptTextureHeight_ = 0;
};

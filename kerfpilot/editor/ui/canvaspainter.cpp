/*
 * Draws a pattern picture with fixed-function OpenGL. BatchBuilder turns every draw item from
 * canvas box units into pixel vertices. It files them into one array per kind, and a list of runs
 * keeps the drawing order. DrawBatch replays those runs through vertex arrays and switches to the
 * glyph atlas texture for text runs. Draw paints the whole picture, copies the back buffer into a
 * kept texture, records the items, zoom and size it drew, then adds the marks and crosshair.
 * DrawOverKept lays that texture back as one quad and draws only marks and crosshair, so it needs
 * Keeps to hold first. Both start with PrepareFrame, which sets a pixel projection and clears the
 * atlas when zoom or height change.
 */
#include "kerfpilot/editor/ui/canvaspainter.h"

#include <algorithm>
#include <cmath>

#include "platform/text/encoding.h"

namespace {

// Every character of a wide text; else each byte as the character of that code.
std::u32string Characters(std::string_view utf8, bool wide) {
    // Without the wide flag each byte becomes the code point of its value, 0 to 255. With it, the
    // UTF-8 text goes through UTF-16 and surrogate pairs are joined.
    std::u32string characters;
    if (!wide) {
        for (const char byte : utf8) {
            characters.push_back(static_cast<unsigned char>(byte));
        }
        return characters;
    }
    const std::u16string units = text::Utf8ToUtf16(utf8);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // A high surrogate followed by another unit is joined with it. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate at the end is kept as
        // it is.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size()) {
            characters.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            characters.push_back(unit);
        }
    }
    return characters;
}

// This is the smallest power of two not below size, and sizes of 1 or less give 1. For example,
// 600 gives 1024.
int PowerOfTwoAtLeast(int size) {
    int power = 1;
    while (power < size) {
        power *= 2;
    }
    return power;
}

}  // namespace

// Turns items in canvas box units into vertices in pixels of the canvas, origin at its lower
// left, in runs that keep the items' order.
class CanvasPainter::BatchBuilder {
public:
    // One canvas unit is Height/2 × Zoom pixels, the same scale ToPixel uses. For example, height
    // 600 at zoom 1 gives 300. Clearing the vectors keeps their storage for the next batch.
    BatchBuilder(Batch& batch, gl::GlyphAtlas& atlas, const CanvasView& view)
        : batch_(batch),
          atlas_(atlas),
          view_(view),
          pixelsPerUnit_(view.Height() / 2.0 * view.Zoom()) {
        batch_.Fills.clear();
        batch_.Lines.clear();
        batch_.StippledLines.clear();
        batch_.CrosshairLines.clear();
        batch_.Glyphs.clear();
        batch_.Runs.clear();
    }

    void Add(const DrawItem& item) {
        std::visit([this](const auto& primitive) { AddItem(primitive); }, item);
    }

private:
    struct Pixel {
        double X, Y;
    };
    Pixel ToPixel(CanvasPoint point) const {
        // At zoom 1, Y from -1 to 1 spans the canvas height. For example, height 600 maps Y 0 to
        // pixel 300. X is shifted by the aspect, so X = -Aspect/Zoom lands on pixel 0.
        return {(point.X * view_.Zoom() + view_.Aspect()) * view_.Height() / 2.0,
                (point.Y * view_.Zoom() + 1.0) * view_.Height() / 2.0};
    }
    ColouredVertex Vertex(Pixel at, const Rgb& colour) const {
        return {static_cast<float>(at.X), static_cast<float>(at.Y), colour.R, colour.G, colour.B};
    }
    // Counts vertices to come into the run of their kind that ends the batch.
    void Extend(Kind kind, std::size_t first, std::size_t count) {
        // Consecutive items of one kind share a run, so one glDrawArrays draws them all. First
        // indexes that kind's own array. For example, line, line, fill, line gives Lines(0,4),
        // Fills(0,4) and Lines(4,2).
        if (batch_.Runs.empty() || batch_.Runs.back().Of != kind) {
            batch_.Runs.push_back({kind, first, 0});
        }
        batch_.Runs.back().Count += count;
    }
    void AddLine(Kind kind, Pixel from, Pixel to, const Rgb& colour) {
        std::vector<ColouredVertex>& lines = batch_.Coloured(kind);
        // Extend takes the size before the push, which is the index of this line's first vertex.
        Extend(kind, lines.size(), 2);
        lines.push_back(Vertex(from, colour));
        lines.push_back(Vertex(to, colour));
    }

    void AddItem(const DrawQuad& quad) {
        if (quad.Filled) {
            Extend(Kind::Fills, batch_.Fills.size(), quad.Corners.size());
            for (const CanvasPoint& corner : quad.Corners) {
                batch_.Fills.push_back(Vertex(ToPixel(corner), quad.Colour));
            }
            return;
        }
        // An outline joins each corner to the next and the last back to the first through the
        // modulo, so n corners make n segments of 2 vertices each.
        for (std::size_t i = 0; i < quad.Corners.size(); ++i) {
            AddLine(Kind::Lines, ToPixel(quad.Corners[i]),
                    ToPixel(quad.Corners[(i + 1) % quad.Corners.size()]), quad.Colour);
        }
    }
    void AddItem(const DrawLine& line) {
        // Any stipple that is neither 0 nor the preview's goes into the crosshair kind, and it is
        // drawn with kCrosshairStipple, not its own pattern.
        const Kind kind = line.Stipple == 0                 ? Kind::Lines
                          : line.Stipple == kPreviewStipple ? Kind::StippledLines
                                                            : Kind::CrosshairLines;
        AddLine(kind, ToPixel(line.From), ToPixel(line.To), line.Colour);
    }
    void AddItem(const DrawText& text) {
        // Without a usable atlas, text adds nothing to the batch.
        if (!atlas_.Usable()) {
            return;
        }
        // The font's em in pixels, turned for a width value as the text is turned before it is
        // scaled to the canvas.
        const double em = pixelsPerUnit_ * text.Scale * kFontScale;
        gl::GlyphTransform toPixels{em * kTextScaleX, 0.0, 0.0, em * kTextScaleY};
        if (text.Rotated) {
            toPixels = {0.0, -em * kTextScaleX, em * kTextScaleY, 0.0};
        }
        const std::u32string characters = Characters(text.Text, text.Wide);
        const Pixel origin = ToPixel(text.At);
        // Text wholly off the canvas adds no vertices and no run, and it is never laid out.
        if (!OnCanvas(origin, atlas_.Advance(characters), toPixels)) {
            return;
        }
        // These buffers are reused for every text, so they are cleared here and keep their
        // storage.
        quads_.clear();
        segments_.clear();
        atlas_.LayOut(characters, origin.X, origin.Y, toPixels, quads_, segments_);
        // Each glyph is one GL_QUADS quad of 4 vertices.
        Extend(Kind::Glyphs, batch_.Glyphs.size(), 4 * quads_.size());
        for (const gl::GlyphAtlas::Quad& quad : quads_) {
            const auto corner = [&](float x, float y, float s, float t) {
                batch_.Glyphs.push_back({x, y, s, t, text.Colour.R, text.Colour.G, text.Colour.B});
            };
            // The corners go round the quad in order, as GL_QUADS needs.
            corner(quad.X0, quad.Y0, quad.S0, quad.T0);
            corner(quad.X1, quad.Y0, quad.S1, quad.T0);
            corner(quad.X1, quad.Y1, quad.S1, quad.T1);
            corner(quad.X0, quad.Y1, quad.S0, quad.T1);
        }
        // The atlas already gives these segments in pixels, so they skip ToPixel. They form a
        // Lines run after the glyph run.
        for (const gl::GlyphAtlas::Segment& segment : segments_) {
            AddLine(Kind::Lines, {segment.X0, segment.Y0}, {segment.X1, segment.Y1}, text.Colour);
        }
    }

    // Whether any of the text can reach the canvas: the box of its baseline, grown by an em
    // each way.
    bool OnCanvas(Pixel origin, double advance, const gl::GlyphTransform& toPixels) const {
        // The end of the baseline is the origin moved by the advance along the transform's first
        // column.
        const double endX = origin.X + toPixels.XX * advance;
        const double endY = origin.Y + toPixels.YX * advance;
        // The sum of all four magnitudes bounds an em in any turn of the text. Any overlap of the
        // grown box with 0..Width by 0..Height counts as on the canvas.
        const double margin = std::abs(toPixels.XX) + std::abs(toPixels.XY) +
                              std::abs(toPixels.YX) + std::abs(toPixels.YY);
        return std::max(origin.X, endX) + margin >= 0 &&
               std::min(origin.X, endX) - margin <= view_.Width() &&
               std::max(origin.Y, endY) + margin >= 0 &&
               std::min(origin.Y, endY) - margin <= view_.Height();
    }

    Batch& batch_;
    gl::GlyphAtlas& atlas_;
    const CanvasView& view_;
    const double pixelsPerUnit_;
    std::vector<gl::GlyphAtlas::Quad> quads_;
    std::vector<gl::GlyphAtlas::Segment> segments_;
};

CanvasPainter::CanvasPainter(std::string_view faceName) : atlas_(faceName) {}

CanvasPainter::~CanvasPainter() {
    // 0 means KeepPicture never made a texture.
    if (keptTexture_ != 0) {
        glDeleteTextures(1, &keptTexture_);
    }
}

double CanvasPainter::TextAdvance(std::string_view utf8) {
    // The text is always read as UTF-8 here, whatever a DrawText's Wide flag says.
    return atlas_.Advance(Characters(utf8, true));
}

bool CanvasPainter::Keeps(const CanvasView& view) const {
    // An empty keptItems_ means nothing is kept; both Draw of an empty picture and Forget leave it
    // so. The zoom must match exactly.
    return !keptItems_.empty() && keptZoom_ == view.Zoom() && keptWidth_ == view.Width() &&
           keptHeight_ == view.Height();
}

bool CanvasPainter::Keeps(const PatternPicture& picture, const CanvasView& view) const {
    // The whole item list is compared element by element against the kept copy.
    return Keeps(view) && keptItems_ == picture.Items;
}

void CanvasPainter::PrepareFrame(const CanvasView& view) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Pixel space with its origin at the lower left, matching ToPixel, with one unit per pixel.
    glOrtho(0.0, view.Width(), 0.0, view.Height(), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // State that DrawBatch, DrawGlyphs or DrawKeptPicture enable, and any other left on, is reset
    // so every frame starts alike.
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // The glyphs are drawn for one zoom and one canvas size.
    if (atlasZoom_ != view.Zoom() || atlasHeight_ != view.Height()) {
        atlas_.Clear();
        atlasZoom_ = view.Zoom();
        atlasHeight_ = view.Height();
    }
}

void CanvasPainter::Draw(const PatternPicture& picture, const CanvasView& view) {
    PrepareFrame(view);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The kept items are cleared before the early return, so an empty picture leaves nothing kept
    // and Keeps answers false.
    keptItems_.clear();
    if (picture.Items.empty()) {
        return;
    }
    // Only the pattern's items go here, with no crosshair, so the copy taken next holds the
    // pattern alone.
    DrawBatch(picture.Items, {}, view);
    KeepPicture(view);
    keptItems_ = picture.Items;
    keptZoom_ = view.Zoom();
    keptWidth_ = view.Width();
    keptHeight_ = view.Height();
    // The marks and crosshair come after the copy, so they never enter the kept texture.
    DrawBatch(picture.Marks, picture.Crosshair, view);
}

void CanvasPainter::DrawOverKept(const std::vector<DrawItem>& marks,
                                 const std::vector<DrawLine>& crosshair, const CanvasView& view) {
    PrepareFrame(view);
    // The textured quad covers the whole canvas, which stands in for a clear. The texture must
    // have been made at this size, which Keeps(view) checks.
    DrawKeptPicture(view);
    DrawBatch(marks, crosshair, view);
}

void CanvasPainter::DrawBatch(const std::vector<DrawItem>& items,
                              const std::vector<DrawLine>& crosshair, const CanvasView& view) {
    // The builder clears batch_, so each call draws only its own items.
    BatchBuilder builder(batch_, atlas_, view);
    for (const DrawItem& item : items) {
        builder.Add(item);
    }
    // The crosshair goes in last, so it lies over everything, and its stipple picks its kind.
    for (const DrawLine& line : crosshair) {
        builder.Add(line);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (const Run& run : batch_.Runs) {
        if (run.Of == Kind::Glyphs) {
            DrawGlyphs(run);
            continue;
        }
        // The pointers start at the run's first vertex, which is why glDrawArrays counts from 0.
        const ColouredVertex& first = batch_.Coloured(run.Of)[run.First];
        glVertexPointer(2, GL_FLOAT, sizeof(ColouredVertex), &first.X);
        glColorPointer(3, GL_FLOAT, sizeof(ColouredVertex), &first.R);
        const bool stippled = run.Of == Kind::StippledLines || run.Of == Kind::CrosshairLines;
        if (stippled) {
            glEnable(GL_LINE_STIPPLE);
            glLineStipple(1, run.Of == Kind::StippledLines ? kPreviewStipple : kCrosshairStipple);
        }
        // Fills are drawn as quads of four vertices; every other coloured kind is drawn as lines
        // of two.
        glDrawArrays(run.Of == Kind::Fills ? GL_QUADS : GL_LINES, 0,
                     static_cast<GLsizei>(run.Count));
        if (stippled) {
            glDisable(GL_LINE_STIPPLE);
        }
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void CanvasPainter::DrawGlyphs(const Run& run) {
    glEnable(GL_TEXTURE_2D);
    atlas_.Bind();
    // MODULATE multiplies the texture by the vertex colour, so each glyph takes its text's colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Only the glyphs' lit texels draw.
    glEnable(GL_ALPHA_TEST);
    // Texels with alpha above 0.5 pass and the rest are dropped; there is no blending, so the
    // edges stay hard.
    glAlphaFunc(GL_GREATER, 0.5f);
    // The vertex and colour arrays stay enabled from DrawBatch; only the texture coordinates are
    // switched on here.
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const TexturedVertex& first = batch_.Glyphs[run.First];
    glVertexPointer(2, GL_FLOAT, sizeof(TexturedVertex), &first.X);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TexturedVertex), &first.S);
    glColorPointer(3, GL_FLOAT, sizeof(TexturedVertex), &first.R);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(run.Count));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
}

void CanvasPainter::KeepPicture(const CanvasView& view) {
    // The texture is made once and reused for every later picture.
    if (keptTexture_ == 0) {
        glGenTextures(1, &keptTexture_);
    }
    glBindTexture(GL_TEXTURE_2D, keptTexture_);
    // For example, an 800 × 600 canvas needs a 1024 × 1024 texture. It is allocated again, without
    // content, only when these sizes change, with nearest filtering so texels map one to one.
    const int width = PowerOfTwoAtLeast(view.Width());
    const int height = PowerOfTwoAtLeast(view.Height());
    if (width != keptTextureWidth_ || height != keptTextureHeight_) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     nullptr);
        keptTextureWidth_ = width;
        keptTextureHeight_ = height;
    }
    glReadBuffer(GL_BACK);
    // This copies the lower-left Width × Height of the back buffer to the texture's corner at (0,
    // 0).
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, view.Width(), view.Height());
}

void CanvasPainter::DrawKeptPicture(const CanvasView& view) {
    glBindTexture(GL_TEXTURE_2D, keptTexture_);
    glEnable(GL_TEXTURE_2D);
    // REPLACE shows the texels unchanged, whatever the current colour is.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const auto width = static_cast<float>(view.Width());
    const auto height = static_cast<float>(view.Height());
    // These are the share of the texture the canvas covers. For example, 800/1024 gives 0.78125
    // and 600/1024 gives 0.5859375.
    const float s = width / static_cast<float>(keptTextureWidth_);
    const float t = height / static_cast<float>(keptTextureHeight_);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(s, 0);
    glVertex2f(width, 0);
    glTexCoord2f(s, t);
    glVertex2f(width, height);
    glTexCoord2f(0, t);
    glVertex2f(0, height);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

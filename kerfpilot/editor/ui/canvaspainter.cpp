#include "kerfpilot/editor/ui/canvaspainter.h"

#include <algorithm>
#include <cmath>

#include "platform/text/encoding.h"

namespace {

// Items stand between these depths, the first farthest.
constexpr double kNearest = 0.9;

// Every character of a wide text; else each byte as the character of that code.
std::u32string Characters(std::string_view utf8, bool wide) {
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
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size()) {
            characters.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            characters.push_back(unit);
        }
    }
    return characters;
}

int PowerOfTwoAtLeast(int size) {
    int power = 1;
    while (power < size) {
        power *= 2;
    }
    return power;
}

}  // namespace

// Turns items in canvas box units into vertices in pixels of the canvas, origin at its lower
// left, each item at its own depth.
class CanvasPainter::BatchBuilder {
public:
    BatchBuilder(Batch& batch, gl::GlyphAtlas& atlas, const CanvasView& view, std::size_t count)
        : batch_(batch),
          atlas_(atlas),
          view_(view),
          pixelsPerUnit_(view.Height() / 2.0 * view.Zoom()),
          depthStep_(2 * kNearest / static_cast<double>(count + 1)) {
        batch_.Fills.clear();
        batch_.Lines.clear();
        batch_.StippledLines.clear();
        batch_.CrosshairLines.clear();
        batch_.Glyphs.clear();
    }

    void Add(const DrawItem& item) {
        z_ = static_cast<float>(-kNearest + depthStep_ * static_cast<double>(++index_));
        std::visit([this](const auto& primitive) { AddItem(primitive); }, item);
    }

private:
    struct Pixel {
        double X, Y;
    };
    Pixel ToPixel(CanvasPoint point) const {
        return {(point.X * view_.Zoom() + view_.Aspect()) * view_.Height() / 2.0,
                (point.Y * view_.Zoom() + 1.0) * view_.Height() / 2.0};
    }
    ColouredVertex Vertex(Pixel at, const Rgb& colour) const {
        return {
            static_cast<float>(at.X), static_cast<float>(at.Y), z_, colour.R, colour.G, colour.B};
    }
    void AddLine(std::vector<ColouredVertex>& lines, Pixel from, Pixel to, const Rgb& colour) {
        lines.push_back(Vertex(from, colour));
        lines.push_back(Vertex(to, colour));
    }

    void AddItem(const DrawQuad& quad) {
        if (quad.Filled) {
            for (const CanvasPoint& corner : quad.Corners) {
                batch_.Fills.push_back(Vertex(ToPixel(corner), quad.Colour));
            }
            return;
        }
        for (std::size_t i = 0; i < quad.Corners.size(); ++i) {
            AddLine(batch_.Lines, ToPixel(quad.Corners[i]),
                    ToPixel(quad.Corners[(i + 1) % quad.Corners.size()]), quad.Colour);
        }
    }
    void AddItem(const DrawLine& line) {
        auto& lines = line.Stipple == 0                 ? batch_.Lines
                      : line.Stipple == kPreviewStipple ? batch_.StippledLines
                                                        : batch_.CrosshairLines;
        AddLine(lines, ToPixel(line.From), ToPixel(line.To), line.Colour);
    }
    void AddItem(const DrawText& text) {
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
        if (!OnCanvas(origin, atlas_.Advance(characters), toPixels)) {
            return;
        }
        quads_.clear();
        segments_.clear();
        atlas_.LayOut(characters, origin.X, origin.Y, toPixels, quads_, segments_);
        for (const gl::GlyphAtlas::Quad& quad : quads_) {
            const auto corner = [&](float x, float y, float s, float t) {
                batch_.Glyphs.push_back(
                    {x, y, z_, s, t, text.Colour.R, text.Colour.G, text.Colour.B});
            };
            corner(quad.X0, quad.Y0, quad.S0, quad.T0);
            corner(quad.X1, quad.Y0, quad.S1, quad.T0);
            corner(quad.X1, quad.Y1, quad.S1, quad.T1);
            corner(quad.X0, quad.Y1, quad.S0, quad.T1);
        }
        for (const gl::GlyphAtlas::Segment& segment : segments_) {
            AddLine(batch_.Lines, {segment.X0, segment.Y0}, {segment.X1, segment.Y1}, text.Colour);
        }
    }

    // Whether any of the text can reach the canvas: the box of its baseline, grown by an em
    // each way.
    bool OnCanvas(Pixel origin, double advance, const gl::GlyphTransform& toPixels) const {
        const double endX = origin.X + toPixels.XX * advance;
        const double endY = origin.Y + toPixels.YX * advance;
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
    const double depthStep_;
    std::size_t index_ = 0;
    float z_ = 0.0f;
    std::vector<gl::GlyphAtlas::Quad> quads_;
    std::vector<gl::GlyphAtlas::Segment> segments_;
};

CanvasPainter::CanvasPainter(std::string_view faceName) : atlas_(faceName) {}

CanvasPainter::~CanvasPainter() {
    if (keptTexture_ != 0) {
        glDeleteTextures(1, &keptTexture_);
    }
}

double CanvasPainter::TextAdvance(std::string_view utf8) {
    return atlas_.Advance(Characters(utf8, true));
}

bool CanvasPainter::Keeps(const CanvasView& view) const {
    return !keptItems_.empty() && keptZoom_ == view.Zoom() && keptWidth_ == view.Width() &&
           keptHeight_ == view.Height();
}

bool CanvasPainter::Keeps(const PatternPicture& picture, const CanvasView& view) const {
    return Keeps(view) && keptItems_ == picture.Items;
}

void CanvasPainter::PrepareFrame(const CanvasView& view) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, view.Width(), 0.0, view.Height(), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    keptItems_.clear();
    if (picture.Items.empty()) {
        return;
    }
    DrawBatch(picture.Items, {}, view);
    KeepPicture(view);
    keptItems_ = picture.Items;
    keptZoom_ = view.Zoom();
    keptWidth_ = view.Width();
    keptHeight_ = view.Height();
    DrawBatch(picture.Marks, picture.Crosshair, view);
}

void CanvasPainter::DrawOverKept(const std::vector<DrawItem>& marks,
                                 const std::vector<DrawLine>& crosshair, const CanvasView& view) {
    PrepareFrame(view);
    DrawKeptPicture(view);
    DrawBatch(marks, crosshair, view);
}

void CanvasPainter::DrawBatch(const std::vector<DrawItem>& items,
                              const std::vector<DrawLine>& crosshair, const CanvasView& view) {
    BatchBuilder builder(batch_, atlas_, view, items.size() + crosshair.size());
    for (const DrawItem& item : items) {
        builder.Add(item);
    }
    for (const DrawLine& line : crosshair) {
        builder.Add(line);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const auto draw = [](const std::vector<ColouredVertex>& vertices, GLenum mode) {
        if (vertices.empty()) {
            return;
        }
        glVertexPointer(3, GL_FLOAT, sizeof(ColouredVertex), &vertices[0].X);
        glColorPointer(3, GL_FLOAT, sizeof(ColouredVertex), &vertices[0].R);
        glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    };
    draw(batch_.Fills, GL_QUADS);
    draw(batch_.Lines, GL_LINES);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, kPreviewStipple);
    draw(batch_.StippledLines, GL_LINES);
    glLineStipple(1, kCrosshairStipple);
    draw(batch_.CrosshairLines, GL_LINES);
    glDisable(GL_LINE_STIPPLE);
    if (!batch_.Glyphs.empty()) {
        glEnable(GL_TEXTURE_2D);
        atlas_.Bind();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // Only the glyphs' lit texels draw, and only they take a depth.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const TexturedVertex& first = batch_.Glyphs[0];
        glVertexPointer(3, GL_FLOAT, sizeof(TexturedVertex), &first.X);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TexturedVertex), &first.S);
        glColorPointer(3, GL_FLOAT, sizeof(TexturedVertex), &first.R);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch_.Glyphs.size()));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DEPTH_TEST);
}

void CanvasPainter::KeepPicture(const CanvasView& view) {
    if (keptTexture_ == 0) {
        glGenTextures(1, &keptTexture_);
    }
    glBindTexture(GL_TEXTURE_2D, keptTexture_);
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
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, view.Width(), view.Height());
}

void CanvasPainter::DrawKeptPicture(const CanvasView& view) {
    glBindTexture(GL_TEXTURE_2D, keptTexture_);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const auto width = static_cast<float>(view.Width());
    const auto height = static_cast<float>(view.Height());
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

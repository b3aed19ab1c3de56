// The framebuffer calls are GL 3.0; Mesa's library exports them.
#define GL_GLEXT_PROTOTYPES
#include "kerfpilot/cutting/ui/panelpictures.h"

#include <cstdlib>

#include "kerfpilot/cutting/ui/sceneglshapes.h"

namespace {

// Deeper fragments than this go into the last layer: there a pixel shows its last fragment
// blended with what the layers before left, which differs from the panel's own drawing only
// where more lines than this cross one pixel.
constexpr int kMaxLayers = 4;
constexpr GLint kAllStencilBits = 0xFF;

bool FramebuffersAvailable() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version != nullptr && std::atoi(version) >= 3;
}

// A panel that replaces what lies under it shows only the last fragment of each pixel.
bool Opaque(PanelBlend blend) {
    return blend == PanelBlend{GL_ONE, GL_ZERO};
}

void TexturedRect(const PixelRect& r) {
    const GLint x1 = r.X1 + 1;
    const GLint y1 = r.Y1 + 1;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(r.X0, r.Y0);
    glTexCoord2f(1, 0);
    glVertex2i(x1, r.Y0);
    glTexCoord2f(1, 1);
    glVertex2i(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2i(r.X0, y1);
    glEnd();
}

}  // namespace

void PanelPictures::Create(int width, int height) {
    Release();
    if (width <= 0 || height <= 0 || !FramebuffersAvailable()) {
        return;
    }
    width_ = width;
    height_ = height;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(2, renderbuffers_.data());
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              renderbuffers_[0]);
    // The stencil counts the fragments of each pixel.
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              renderbuffers_[1]);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Release();
    }
}

void PanelPictures::Release() {
    for (Picture& picture : pictures_) {
        DeleteLayers(picture);
        picture = {};
    }
    if (framebuffer_ != 0) {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(2, renderbuffers_.data());
    }
    framebuffer_ = 0;
    renderbuffers_ = {};
    width_ = height_ = 0;
}

void PanelPictures::Draw(int panel, ShapeList shapes, PanelBlend blend, GlOutlineFont* font) {
    if (!Offscreen()) {
        glBlendFunc(blend.Source, blend.Destination);
        DrawShapes(shapes, font);
        return;
    }
    Picture& picture = pictures_.at(panel);
    if (!Holds(picture, shapes, blend, font)) {
        Redraw(picture, std::move(shapes), blend, font);
    }
    Show(picture);
}

bool PanelPictures::Holds(const Picture& picture, const ShapeList& shapes, PanelBlend blend,
                          const GlOutlineFont* font) const {
    return picture.Kept && picture.Blend == blend && picture.WithFont == (font != nullptr) &&
           picture.Shapes == shapes;
}

void PanelPictures::Redraw(Picture& picture, ShapeList shapes, PanelBlend blend,
                           GlOutlineFont* font) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // The fragments as they come; the blend is applied when the picture is shown.
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glClearColor(0, 0, 0, 0);
    const int maxLayers = Opaque(blend) ? 1 : kMaxLayers;
    DrawFragments(shapes, font, 0, maxLayers == 1);
    const std::vector<PixelRect> rects = CountedLayerRects(maxLayers);
    DeleteLayers(picture);
    picture.Layers.resize(rects.size());
    for (int k = 0; k < std::ssize(rects); ++k) {
        if (k > 0) {
            DrawFragments(shapes, font, k, k + 1 == maxLayers);
        }
        KeepLayer(picture.Layers[k], rects[k]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
    picture.Kept = true;
    picture.Shapes = std::move(shapes);
    picture.Blend = blend;
    picture.WithFont = font != nullptr;
    ++picture.Redraws;
}

// Draws the layer's fragment of each pixel, the layer-th one (from 0), and in the last layer
// every one from there on, the last of them staying; the stencil counts them all.
void PanelPictures::DrawFragments(const ShapeList& shapes, GlOutlineFont* font, int layer,
                                  bool last) {
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glStencilFunc(last ? GL_LEQUAL : GL_EQUAL, layer, kAllStencilBits);
    glStencilOp(GL_INCR, GL_INCR, GL_INCR);
    DrawShapes(shapes, font);
}

std::vector<PixelRect> PanelPictures::CountedLayerRects(int maxLayers) {
    std::vector<std::uint8_t> counts(static_cast<std::size_t>(width_) * height_);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, counts.data());
    glPopClientAttrib();
    return PanelLayerRects(counts, width_, maxLayers);
}

void PanelPictures::KeepLayer(Layer& layer, const PixelRect& rect) {
    glPushAttrib(GL_TEXTURE_BIT);
    glGenTextures(1, &layer.Texture);
    glBindTexture(GL_TEXTURE_2D, layer.Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rect.X0, rect.Y0, rect.Width(), rect.Height(), 0);
    glPopAttrib();
    layer.Rect = rect;
}

// Each layer texel on its own pixel, blended as the panel blends its drawing.
void PanelPictures::Show(const Picture& picture) const {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width_, 0, height_, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_POLYGON_BIT);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Pixels the contents did not reach keep what lies under them.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_BLEND);
    glBlendFunc(picture.Blend.Source, picture.Blend.Destination);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (const Layer& layer : picture.Layers) {
        glBindTexture(GL_TEXTURE_2D, layer.Texture);
        TexturedRect(layer.Rect);
    }
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void PanelPictures::DeleteLayers(Picture& picture) {
    for (Layer& layer : picture.Layers) {
        glDeleteTextures(1, &layer.Texture);
    }
    picture.Layers.clear();
}

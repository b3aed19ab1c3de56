#pragma once
// The machine scene as drawn into a GL context: the fixed viewport and projection, the machine's
// model lists, the panels' pictures and the texts' font it keeps in that context, and a frame of
// the scene. Every call needs that context current. It knows no window, so the same frames can
// be drawn where no window shows them.

#include <GL/gl.h>

#include <array>
#include <memory>

#include "kerfpilot/cutting/scenecamera.h"
#include "kerfpilot/cutting/sceneconstants.h"
#include "kerfpilot/cutting/ui/panelpictures.h"

class GlOutlineFont;
class SceneSource;

class SceneDrawing {
public:
    static constexpr int kListSlots = 30;

    explicit SceneDrawing(const SceneConstants& constants);
    // Whatever it holds in the context must have been released with it current.
    ~SceneDrawing();
    SceneDrawing(const SceneDrawing&) = delete;
    SceneDrawing& operator=(const SceneDrawing&) = delete;

    // For a view of this size: the viewport and projection, the depth test, the model lists and,
    // when kept, the panels' pictures. A font set earlier is kept.
    void Setup(int width, int height, bool keepPanelPictures);
    // Without a font every text is left out.
    void SetFont(std::unique_ptr<GlOutlineFont> font);
    // The state a shown view draws in: viewport, projection, depth test and lights.
    void ApplyShownState();
    // One frame of the source's machine and panels, finished.
    void Draw(const SceneSource& source, const SceneCamera& camera);
    // The lists, pictures and font, gone from the context.
    void Release();

    const GlOutlineFont* Font() const { return font_.get(); }
    const std::array<int, kListSlots>& Slots() const { return slots_; }
    const PanelPictures& Panels() const { return panels_; }
    int ViewportWidth() const { return viewportWidth_; }
    int ViewportHeight() const { return viewportHeight_; }

private:
    void LoadViewAndClearColour();
    void DeleteModelLists();
    void BuildModelLists();
    void DrawMachine(const SceneSource& source, const SceneCamera& camera);
    void DrawPanels(const SceneSource& source);

    const SceneConstants& constants_;
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
    std::unique_ptr<GlOutlineFont> font_;
    std::array<int, kListSlots> slots_;
    PanelPictures panels_;
};

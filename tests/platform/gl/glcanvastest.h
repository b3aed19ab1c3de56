#pragma once
// A shown GL canvas whose context is current, set up so that one unit is one pixel with the
// origin at the bottom left, and the picture drawn into it read back.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>

#include <memory>
#include <vector>

// The lit pixels of a drawing, rows from the bottom.
class LitPixels {
public:
    struct Box {
        int Left = 0, Bottom = 0, Right = -1, Top = -1;  // inclusive; empty when Right < Left
        int Width() const { return Right - Left + 1; }
        int Height() const { return Top - Bottom + 1; }
    };

    LitPixels(int width, int height, std::vector<bool> lit);

    int Count() const;
    bool IsLit(int x, int y) const { return At(x, y); }
    Box Bounds() const { return BoundsOfColumns(0, width_ - 1); }
    // Each run of columns with lit pixels, separated by empty columns, left to right.
    std::vector<Box> ColumnRuns() const;
    bool operator==(const LitPixels&) const = default;

private:
    bool At(int x, int y) const { return lit_[y * width_ + x]; }
    bool ColumnLit(int x) const;
    Box BoundsOfColumns(int left, int right) const;

    int width_;
    int height_;
    std::vector<bool> lit_;
};

class GlCanvasTest : public testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;

    void SetUp() override;
    void TearDown() override;

    wxGLCanvas* Canvas() const { return canvas_; }
    // A black picture and an identity modelview matrix, drawing in white.
    void Clear();
    LitPixels Read() const;

private:
    wxFrame* frame_ = nullptr;
    wxGLCanvas* canvas_ = nullptr;
    std::unique_ptr<wxGLContext> context_;
};

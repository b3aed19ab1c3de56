#pragma once
// A label layout: the label's size in millimetres, where the editor shows it, and its items in
// drawing order.

#include <vector>

#include "labelsmith/labelitem.h"

class CPrintTemplate {
public:
    static constexpr float kDefaultWidthMm = 60.0f;
    static constexpr float kDefaultHeightMm = 40.0f;

    float Width = kDefaultWidthMm;
    float Height = kDefaultHeightMm;
    int Current = -1;
    std::vector<CLabelItem> Items;
    bool Modified = false;
    LabelRect LabelRectangle;

    void SetSize(float width, float height);
    CLabelItem* Reset();
    CLabelItem* GetCurItem();
    CLabelItem* SelectItem(int index);
    CLabelItem* RemoveCurItem();
    int HitTest(LabelPoint point) const;
    CLabelItem& AddItem(const CLabelItem& item);
    // Moves the label to a new pixel rectangle and rescales the items with it. Item edges are
    // kept exact between rescales, so that shrinking and restoring a window gives the same
    // layout back. An empty rectangle on either side moves nothing.
    void SetLabelRect(const LabelRect& rect);
    // The item moved so that its coordinates are relative to the label's top-left corner.
    CLabelItem ToLabelOrigin(CLabelItem item) const;
};

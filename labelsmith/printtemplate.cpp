/*
 * Keeps a label template: its size in millimetres, its items, the index of the current item, the
 * label rectangle in pixels and a Modified flag that every editing call sets. Current may hold any
 * number; GetCurItem turns it into an item or null. SetLabelRect rescales every item
 * proportionally when the label rect changes between two non-empty rects.
 */
#include "labelsmith/printtemplate.h"

namespace {

bool IsIndexOf(int index, const std::vector<CLabelItem>& items) {
    return index >= 0 && index < static_cast<int>(items.size());
}

}  // namespace

void CPrintTemplate::SetSize(float width, float height) {
    Width = width;
    Height = height;
}

CLabelItem* CPrintTemplate::Reset() {
    Width = kDefaultWidthMm;
    Height = kDefaultHeightMm;
    Items.clear();
    Current = -1;
    LabelRectangle = {};
    Modified = true;
    return nullptr;
}

CLabelItem* CPrintTemplate::GetCurItem() {
    return IsIndexOf(Current, Items) ? &Items[Current] : nullptr;
}

// Any index is stored; GetCurItem returns null when it names no item.
CLabelItem* CPrintTemplate::SelectItem(int index) {
    Current = index;
    return GetCurItem();
}

CLabelItem* CPrintTemplate::RemoveCurItem() {
    if (IsIndexOf(Current, Items)) {
        Items.erase(Items.begin() + Current);
        Modified = true;
    }
    Current = -1;
    return nullptr;
}

// Items are tried in list order, and the first non-rectangle hit wins. A rectangle is returned,
// the last one hit, only when nothing else lies under the point.
int CPrintTemplate::HitTest(LabelPoint point) const {
    int lastRectangle = -1;
    for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
        if (!Items[i].PtInItem(point)) {
            continue;
        }
        if (Items[i].Kind != ItemKind::Rectangle) {
            return i;
        }
        lastRectangle = i;
    }
    return lastRectangle;
}

CLabelItem& CPrintTemplate::AddItem(const CLabelItem& item) {
    Items.push_back(item);
    Items.back().ComputeGrips();
    Current = static_cast<int>(Items.size()) - 1;
    Modified = true;
    // The reference lives in Items, so a later AddItem or erase can invalidate it.
    return Items.back();
}

void CPrintTemplate::SetLabelRect(const LabelRect& rect) {
    if (rect == LabelRectangle || rect.IsEmpty()) {
        return;
    }
    const LabelRect old = LabelRectangle;
    LabelRectangle = rect;
    // The first rect set on an empty one is only stored, since there is no old size to scale from.
    if (Items.empty() || old.IsEmpty()) {
        return;
    }
    // Example: old width 100 and new width 200 give ax 2, so an item's left edge 10 pixels in
    // lands 20 in.
    const double ax = double(rect.Width()) / old.Width();
    const double ay = double(rect.Height()) / old.Height();
    for (CLabelItem& item : Items) {
        const ExactRect from = item.GetExactRect();
        item.SetExactRect(
            {rect.Left + ax * (from.Left - old.Left), rect.Top + ay * (from.Top - old.Top),
             rect.Left + ax * (from.Right - old.Left), rect.Top + ay * (from.Bottom - old.Top)});
    }
    Modified = true;
}

CLabelItem CPrintTemplate::ToLabelOrigin(CLabelItem item) const {
    // Shifted by the label rect's top-left corner, so the item's position becomes relative to the
    // label.
    item.MoveTo(item.Rect.Left - LabelRectangle.Left, item.Rect.Top - LabelRectangle.Top);
    return item;
}

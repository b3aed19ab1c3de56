#pragma once
// A bare item of a kind and rect, as the tests lay out their labels.

#include "labelsmith/labelitem.h"

inline CLabelItem Item(ItemKind kind, LabelRect rect) {
    CLabelItem item;
    item.Kind = kind;
    item.Rect = rect;
    return item;
}

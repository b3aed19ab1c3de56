#pragma once
// A bare item of a kind and rect, as the tests lay out their labels.

#include "labelsmith/labelitem.h"

inline CLabelItem Item(ItemKind kind, LabelRect rect) {
    CLabelItem item;
    item.Kind = kind;
    item.Rect = rect;
    return item;
}

// A barcode of a symbology bound to a data field, its digits shown.
inline CLabelItem BoundBarcode(LabelRect rect, int fieldIndex, int symbology) {
    CLabelItem barcode = Item(ItemKind::Barcode, rect);
    barcode.FieldIndex = fieldIndex;
    barcode.Symbology = symbology;
    barcode.DigitsFlag = kBarcodeDigitsShown;
    return barcode;
}

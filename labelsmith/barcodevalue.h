#pragma once
// What a barcode item's value prints as in its symbology, and which values a symbology takes.

#include <string>
#include <string_view>

#include "platform/postek/barcodesymbol.h"

// The data sent to the label printer for an item's value: the EAN-13 symbologies take its
// digits, padded with '0' to 13, the 13th replaced by the check digit (an add-on's digits
// follow; twelve digits and an add-on get their check digit put between); the others take the
// value as it stands.
std::string PrintedBarcodeData(int symbology, std::string_view value);

// True when the value prints as itself in the symbology: EAN and UPC take their digits with or
// without a right check digit, Code 128 subset C an even number of digits, and every symbology
// only what its symbol can hold.
bool BarcodeValueFits(int symbology, std::string_view value);

// What the symbology takes, as the barcode dialog says when it refuses a value.
std::string BarcodeValueRule(int symbology);

// The symbol of the item's value as every target draws it, `module` pixels a narrow bar and
// `height` pixels high; false when the value cannot be drawn in the symbology.
bool LayOutItemBarcode(int symbology, std::string_view value, double module, int height,
                       bool humanReadable, postek::BarcodeSymbol& symbol);

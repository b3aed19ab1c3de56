#pragma once
// The station's label template: the layout read from printtmpl.ini when the document is
// created, kept for the whole run.

#include <filesystem>
#include <string>
#include <vector>

#include "labelsmith/fieldlist.h"
#include "labelsmith/printtemplate.h"

class LabelTemplateHolder {
public:
    LabelTemplateHolder() = default;
    LabelTemplateHolder(float width, float height);

    // Reads a label format file; on success appends the printer's barcode type codes to
    // printerCodes. A missing file, a wrong magic or a file that ends inside its header changes
    // nothing. A file whose names and values differ in count is still loaded, without fields.
    // A damaged file, whose items do not fit its label, loads nothing and gives false.
    bool Read(const std::filesystem::path& file, std::vector<std::string>& printerCodes);

    const std::vector<std::string>& FieldNames() const { return Fields.Names; }
    const std::vector<std::string>& FieldValues() const { return Fields.Values; }
    // The fields that the template's texts and barcodes print, in item order (a field printed
    // twice is named twice); none when no template is loaded.
    std::vector<std::string> PrintedFieldNames() const;

    int Loaded = 0;
    CPrintTemplate Template;
    FieldList Fields;
};

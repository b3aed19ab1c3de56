/*
 * Loads the station's label layout from a label format file into Template and Fields, and gives
 * the data fields that layout prints. Read sets Loaded only after a complete, fitting layout has
 * been applied, and PrintedFieldNames returns nothing until then.
 */
#include "kerfpilot/shell/labeltemplateholder.h"

#include "kerfpilot/base/refusedfiles.h"
#include "labelsmith/labelformatfile.h"
#include "labelsmith/postekprinting.h"

LabelTemplateHolder::LabelTemplateHolder(float width, float height) {
    Template.SetSize(width, height);
}

bool LabelTemplateHolder::Read(const std::filesystem::path& file,
                               std::vector<std::string>& printerCodes) {
    const label_format::ReadResult result = label_format::Read(file);
    if (result.Status == label_format::ReadStatus::CannotOpen) {
        ReportRefusedSiteFile(file, result.Error);
    }
    // Every failed read leaves the holder unchanged and still gives true, including one already
    // reported as unopenable; only a damaged layout gives false.
    if (result.Status != label_format::ReadStatus::Ok) {
        return true;
    }
    const label_format::Contents& layout = result.Layout;
    if (!layout.HeaderComplete) {
        return true;
    }
    if (!label_format::ItemsFitTheLabel(layout)) {
        return false;
    }
    label_format::Apply(layout, Template, Fields);
    Loaded = 1;
    const std::vector<std::string> codes = BuildPrinterCodeTable();
    printerCodes.insert(printerCodes.end(), codes.begin(), codes.end());
    return true;
}

std::vector<std::string> LabelTemplateHolder::PrintedFieldNames() const {
    std::vector<std::string> fields;
    if (!Loaded) {
        return fields;
    }
    const auto& names = FieldNames();
    for (const CLabelItem& item : Template.Items) {
        const bool printed = item.Kind == ItemKind::DynamicText || item.Kind == ItemKind::Barcode;
        // Only text and barcode items count, and only when their field index lies within
        // FieldNames; an index of -1 or one past the end is skipped.
        if (printed && item.FieldIndex >= 0 && item.FieldIndex < std::ssize(names)) {
            fields.push_back(names[item.FieldIndex]);
        }
    }
    return fields;
}

#pragma once
// The label format file ("LABELFMT"): the layout, its data fields and its items. One reader
// serves the editor and the station.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "labelsmith/fieldlist.h"
#include "labelsmith/labelitem.h"
#include "labelsmith/printtemplate.h"

namespace label_format {

constexpr std::size_t kMagicSize = 16;
constexpr std::size_t kLineBlockUnits = 2048;
constexpr std::size_t kHeaderSize = 8236;

// What a file holds, as stored.
struct Contents {
    std::string NamesLine;
    std::string ValuesLine;
    float Width = CPrintTemplate::kDefaultWidthMm;
    float Height = CPrintTemplate::kDefaultHeightMm;
    LabelRect LabelRectangle;
    std::vector<CLabelItem> Items;
    // False when the file ended inside its header or before its last item record; what came
    // before is kept either way.
    bool HeaderComplete = false;
    bool ItemsComplete = false;
};

enum class ReadStatus { Ok, CannotOpen, BadMagic };

// What the editor shows (caption "错误") when a file cannot be opened or is not a layout.
constexpr const char* kCannotOpenMessage = "\n文件打开失败！             \n\n";
constexpr const char* kBadFormatMessage = "\n文件格式非法！             \n\n";
constexpr const char* kErrorCaption = "错误";

struct ReadResult {
    ReadStatus Status = ReadStatus::CannotOpen;
    Contents Layout;
    std::error_code Error;  // why it could not be opened
};

// A label size the editor accepts: 0 < mm <= 1000 (NaN is none).
constexpr float kMaxLabelSizeMm = 1000.0f;
bool IsValidLabelSize(float mm);
// Every item lies within one label size of the label and is no larger than the label (so no
// text is taller than the label); without a label rect, within 10,000 pixels of the origin.
// Damaged files fail this, whose huge items no drawing can render.
bool ItemsFitTheLabel(const Contents& contents);
// How many data fields the items take: one past the highest field of a dynamic text or barcode.
std::size_t FieldsUsed(const std::vector<CLabelItem>& items);
// Whole: the header and every counted record are present, the size is valid, the label rect is
// one a screen can hold, and every item is of a known kind, fits and finds its data field.
// Damaged files fail this, whose items would be drawn as nothing or as a speck.
bool IsWhole(const Contents& contents);

bool HasMagic(std::string_view bytes);
Contents Decode(std::string_view bytes);  // bytes past the magic, which the caller checked
ReadResult Read(const std::filesystem::path& path);

// Puts the read layout into a template and field list: size, label rect and the items through
// AddItem (the last one current); returns whether the field counts matched.
bool Apply(const Contents& contents, CPrintTemplate& layout, FieldList& fields);

std::string Encode(const CPrintTemplate& layout, const FieldList& fields);
// Writes beside the file, then renames; a failed write leaves the old file as it was.
bool Write(const std::filesystem::path& path, const CPrintTemplate& layout,
           const FieldList& fields);

}  // namespace label_format

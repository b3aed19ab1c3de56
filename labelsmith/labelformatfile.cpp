#include "labelsmith/labelformatfile.h"

#include <fstream>
#include <iterator>

#include "platform/text/files.h"
#include "labelsmith/recordbytes.h"
#include "platform/text/encoding.h"

namespace label_format {
namespace {

constexpr std::u16string_view kMagic = u"LABELFMT";

std::string MagicBytes() {
    label::RecordWriter out;
    out.PutUtf16Block(kMagic, kMagic.size());
    return out.Bytes();
}

}  // namespace

bool HasMagic(std::string_view bytes) {
    return bytes.substr(0, kMagicSize) == MagicBytes();
}

Contents Decode(std::string_view bytes) {
    Contents contents;
    label::RecordReader in(bytes);
    std::u16string names;
    std::u16string values;
    std::int32_t count = 0;
    contents.HeaderComplete =
        in.Skip(kMagicSize) && in.GetUtf16Block(names, kLineBlockUnits) &&
        in.GetUtf16Block(values, kLineBlockUnits) && in.GetFloat(contents.Width) &&
        in.GetFloat(contents.Height) && in.GetInt32(contents.LabelRectangle.Left) &&
        in.GetInt32(contents.LabelRectangle.Top) && in.GetInt32(contents.LabelRectangle.Right) &&
        in.GetInt32(contents.LabelRectangle.Bottom) && in.GetInt32(count);
    contents.NamesLine = text::Utf16ToUtf8(names);
    contents.ValuesLine = text::Utf16ToUtf8(values);
    if (!contents.HeaderComplete) {
        return contents;
    }
    // The count is trusted no further than the records the file holds.
    for (std::int32_t i = 0; i < count; ++i) {
        auto item = CLabelItem::DecodeRecord(bytes.substr(in.Position()));
        if (!item) {
            return contents;
        }
        contents.Items.push_back(std::move(*item));
        in.Skip(CLabelItem::kRecordSize);
    }
    contents.ItemsComplete = true;
    return contents;
}

ReadResult Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {ReadStatus::CannotOpen, {}};
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!HasMagic(bytes)) {
        return {ReadStatus::BadMagic, {}};
    }
    return {ReadStatus::Ok, Decode(bytes)};
}

bool Apply(const Contents& contents, CPrintTemplate& layout, FieldList& fields) {
    const bool countsMatch = fields.SetLines(contents.NamesLine, contents.ValuesLine);
    layout.SetSize(contents.Width, contents.Height);
    layout.LabelRectangle = contents.LabelRectangle;
    for (const CLabelItem& item : contents.Items) {
        layout.AddItem(item);
    }
    return countsMatch;
}

std::string Encode(const CPrintTemplate& layout, const FieldList& fields) {
    label::RecordWriter out;
    out.PutBytes(MagicBytes());
    out.PutUtf16Block(Utf16Bounded(fields.NamesLine, kLineBlockUnits - 1), kLineBlockUnits);
    out.PutUtf16Block(Utf16Bounded(fields.ValuesLine, kLineBlockUnits - 1), kLineBlockUnits);
    out.PutFloat(layout.Width);
    out.PutFloat(layout.Height);
    out.PutInt32(layout.LabelRectangle.Left);
    out.PutInt32(layout.LabelRectangle.Top);
    out.PutInt32(layout.LabelRectangle.Right);
    out.PutInt32(layout.LabelRectangle.Bottom);
    out.PutInt32(static_cast<std::int32_t>(layout.Items.size()));
    for (const CLabelItem& item : layout.Items) {
        out.PutBytes(item.EncodeRecord());
    }
    return out.Bytes();
}

bool Write(const std::filesystem::path& path, const CPrintTemplate& layout,
           const FieldList& fields) {
    return files::ReplaceFile(path, Encode(layout, fields));
}

}  // namespace label_format

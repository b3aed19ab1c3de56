/*
 * Reads and writes the label format file. Its order is a magic, two UTF-16 line blocks of field
 * names and values, the label size in millimetres, the label rect, an item count, and then that
 * many fixed-size item records. Read checks the magic before Decode parses the bytes into
 * Contents. Contents keeps whatever was read, with flags for a cut-off header or item list.
 * IsWhole judges those contents, and Apply moves them into a template and field list. Encode
 * writes the fields in the order Decode reads them.
 */
#include "labelsmith/labelformatfile.h"

#include <algorithm>
#include <cerrno>

#include "platform/text/bytecodec.h"
#include "platform/text/files.h"

namespace label_format {
namespace {

constexpr std::u16string_view kMagic = u"LABELFMT";
// Beyond any screen the editor's window is on.
constexpr int kScreenPixels = 10000;

// Serialised the same way for writing and for the comparison in HasMagic, so both use one byte
// form of kMagic.
std::string MagicBytes() {
    std::string bytes;
    text::ByteWriter(bytes).PutUtf16Units(kMagic);
    return bytes;
}

// Checked on the stored rect: a damaged rect more than 10000 pixels wide or tall makes IsWhole
// fail.
bool LabelRectFitsAScreen(const LabelRect& label) {
    return label.Width() <= kScreenPixels && label.Height() <= kScreenPixels;
}

bool AllKindsKnown(const std::vector<CLabelItem>& items) {
    return std::none_of(items.begin(), items.end(),
                        [](const CLabelItem& item) { return item.Kind == ItemKind::Unset; });
}

}  // namespace

bool IsValidLabelSize(float mm) {
    return mm > 0 && mm <= kMaxLabelSizeMm;
}

bool ItemsFitTheLabel(const Contents& contents) {
    if (contents.Items.empty()) {
        return true;
    }
    // Without a label rect (a foreign file) the items stay where they are: on a screen.
    const LabelRect label = contents.LabelRectangle.IsEmpty()
                                ? LabelRect{-kScreenPixels, -kScreenPixels, 0, 0}
                                : contents.LabelRectangle;
    // In 64 bits: a damaged rect's edges lie anywhere in the int32 range.
    const std::int64_t width = label.Width();
    const std::int64_t height = label.Height();
    // Example, label Left 0 and width 100: an item's edges must lie within -100..200 and be at
    // most 100 apart, so 150..200 passes and -101..-50 fails. For a foreign file start is -10000
    // and size 10000, so edges may lie from -20000 to 10000.
    auto within = [](std::int64_t low, std::int64_t high, std::int64_t start, std::int64_t size) {
        return high - low <= size && low >= start - size && high <= start + 2 * size;
    };
    return std::all_of(contents.Items.begin(), contents.Items.end(), [&](const CLabelItem& item) {
        const LabelRect& r = item.Rect;
        return within(std::min<std::int64_t>(r.Left, r.Right),
                      std::max<std::int64_t>(r.Left, r.Right), label.Left, width) &&
               within(std::min<std::int64_t>(r.Top, r.Bottom),
                      std::max<std::int64_t>(r.Top, r.Bottom), label.Top, height);
    });
}

// Only dynamic texts and barcodes with an index of 0 or more count, and the highest index decides:
// indexes 0 and 2 give 3.
std::size_t FieldsUsed(const std::vector<CLabelItem>& items) {
    std::size_t used = 0;
    for (const CLabelItem& item : items) {
        if ((item.Kind == ItemKind::DynamicText || item.Kind == ItemKind::Barcode) &&
            item.FieldIndex >= 0) {
            used = std::max(used, static_cast<std::size_t>(item.FieldIndex) + 1);
        }
    }
    return used;
}

// The checks stop at the first failure; the last needs at least as many names in the names line,
// as SplitFields splits it, as FieldsUsed.
bool IsWhole(const Contents& contents) {
    return contents.HeaderComplete && contents.ItemsComplete && IsValidLabelSize(contents.Width) &&
           IsValidLabelSize(contents.Height) && LabelRectFitsAScreen(contents.LabelRectangle) &&
           AllKindsKnown(contents.Items) && ItemsFitTheLabel(contents) &&
           FieldsUsed(contents.Items) <= SplitFields(contents.NamesLine).size();
}

bool HasMagic(std::string_view bytes) {
    return bytes.substr(0, kMagicSize) == MagicBytes();
}

Contents Decode(std::string_view bytes) {
    Contents contents;
    text::ByteReader in(bytes);
    // A field past the end keeps its default, so what came before the end stays as read.
    auto keepWhole = [&in](auto& field, auto value) {
        // The argument is evaluated before the body, so Ok here tells whether that very read
        // succeeded.
        if (in.Ok()) {
            field = value;
        }
    };
    in.Skip(kMagicSize);
    contents.NamesLine = in.GetUtf16Field(kLineBlockUnits);
    contents.ValuesLine = in.GetUtf16Field(kLineBlockUnits);
    keepWhole(contents.Width, in.GetFloat());
    keepWhole(contents.Height, in.GetFloat());
    keepWhole(contents.LabelRectangle.Left, in.GetInt32());
    keepWhole(contents.LabelRectangle.Top, in.GetInt32());
    keepWhole(contents.LabelRectangle.Right, in.GetInt32());
    keepWhole(contents.LabelRectangle.Bottom, in.GetInt32());
    // Bounded once all four edges are read, so a damaged file's edges stay within
    // kMaxLabelCoordinate before any check or drawing.
    contents.LabelRectangle = contents.LabelRectangle.Bounded();
    const std::int32_t count = in.GetInt32();
    contents.HeaderComplete = in.Ok();
    // A short header or a negative count ends here with no items, and ItemsComplete stays false.
    if (!contents.HeaderComplete || count < 0) {
        return contents;
    }
    // The count is trusted no further than the records the file holds.
    for (std::int32_t i = 0; i < count; ++i) {
        // DecodeRecord refuses fewer than kRecordSize remaining bytes, so a count larger than the
        // file stops after the last whole record with ItemsComplete false.
        auto item = CLabelItem::DecodeRecord(bytes.substr(in.Position()));
        if (!item) {
            return contents;
        }
        contents.Items.push_back(std::move(*item));
        // DecodeRecord reads its own view, so the reader's position moves on only here.
        in.Skip(CLabelItem::kRecordSize);
    }
    contents.ItemsComplete = true;
    return contents;
}

ReadResult Read(const std::filesystem::path& path) {
    // A layout is a few kilobytes; a folder, a FIFO or a huge file is none.
    std::string bytes;
    if (!files::ReadWholeFile(path, bytes, files::kMaxSiteFileBytes)) {
        // The error code takes the errno left by the failed read.
        return {ReadStatus::CannotOpen, {}, std::error_code(errno, std::generic_category())};
    }
    if (!HasMagic(bytes)) {
        return {ReadStatus::BadMagic, {}, {}};
    }
    return {ReadStatus::Ok, Decode(bytes), {}};
}

bool Apply(const Contents& contents, CPrintTemplate& layout, FieldList& fields) {
    // The lines are set even when the counts differ, and everything else is still applied; the
    // result only reports the mismatch.
    const bool countsMatch = fields.SetLines(contents.NamesLine, contents.ValuesLine);
    layout.SetSize(contents.Width, contents.Height);
    layout.LabelRectangle = contents.LabelRectangle;
    for (const CLabelItem& item : contents.Items) {
        layout.AddItem(item);
    }
    return countsMatch;
}

std::string Encode(const CPrintTemplate& layout, const FieldList& fields) {
    std::string bytes;
    text::ByteWriter out(bytes);
    out.PutBytes(MagicBytes());
    out.PutUtf16Field(fields.NamesLine, kLineBlockUnits);
    out.PutUtf16Field(fields.ValuesLine, kLineBlockUnits);
    out.PutFloat(layout.Width);
    out.PutFloat(layout.Height);
    out.PutInt32(layout.LabelRectangle.Left);
    out.PutInt32(layout.LabelRectangle.Top);
    out.PutInt32(layout.LabelRectangle.Right);
    out.PutInt32(layout.LabelRectangle.Bottom);
    // The count comes from the items themselves, so it matches the records that follow.
    out.PutInt32(static_cast<std::int32_t>(layout.Items.size()));
    for (const CLabelItem& item : layout.Items) {
        out.PutBytes(item.EncodeRecord());
    }
    return bytes;
}

bool Write(const std::filesystem::path& path, const CPrintTemplate& layout,
           const FieldList& fields) {
    return files::ReplaceFile(path, Encode(layout, fields));
}

}  // namespace label_format

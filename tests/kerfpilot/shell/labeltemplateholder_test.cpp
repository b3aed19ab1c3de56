/*
 * Tests how LabelTemplateHolder reads a label template file back into memory. TemplateFile encodes
 * a layout and a field list with label_format::Encode. Station writes those bytes as printtmpl.ini
 * in a temporary app folder and has the holder read that path. Each test then checks Loaded, the
 * field lines, the items and the printer codes. Later tests overwrite or cut bytes at fixed
 * offsets of the encoded file to show how a missing terminator, an overflowing item count or a
 * damaged record changes the result.
 */
#include "kerfpilot/shell/labeltemplateholder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kerfpilot/base/refusedfiles.h"
#include "labelsmith/labelformatfile.h"
#include "tests/support/tempappfolder.h"

namespace {

// Builds an encoded 70 x 50 template with `items` dynamic-text items. Item i is bound to field i
// and moved i units right, so the records differ. Names and values are comma-separated lines
// passed to FieldList::SetLines.
std::string TemplateFile(const std::string& names, const std::string& values, int items) {
    CPrintTemplate layout;
    layout.SetSize(70.0f, 50.0f);
    layout.LabelRectangle = {10, 10, 710, 510};
    for (int i = 0; i < items; ++i) {
        CLabelItem item;
        item.Kind = ItemKind::DynamicText;
        item.Rect = {20 + i, 20, 200, 60};
        item.FieldIndex = i;
        layout.AddItem(item);
    }
    FieldList fields;
    fields.SetLines(names, values);
    return label_format::Encode(layout, fields);
}

// Pairs a holder with the printer-code list that Read fills, so each case starts from an empty
// holder and an empty list.
struct Station {
    LabelTemplateHolder Holder;
    std::vector<std::string> PrinterCodes;

    // Always writes under the fixed name printtmpl.ini, so a second Read in the same folder
    // replaces the bytes the first one saw.
    void Read(const TempAppFolder& folder, const std::string& bytes) {
        folder.WriteFile("printtmpl.ini", bytes);
        Holder.Read(folder.Path() / "printtmpl.ini", PrinterCodes);
    }
};

TEST(LabelTemplateHolder, ReadsFieldsItemsAndThePrinterCodes) {
    TempAppFolder folder;
    Station station;
    station.Read(folder, TemplateFile("编号,,长度", "A1,x,2440", 2));
    EXPECT_EQ(station.Holder.Loaded, 1);
    // The empty name between the two commas comes back as "NONE" in FieldNames, while NamesLine
    // keeps the raw line with the empty slot.
    EXPECT_EQ(station.Holder.FieldNames(), (std::vector<std::string>{"编号", "NONE", "长度"}));
    EXPECT_EQ(station.Holder.FieldValues().size(), 3u);
    EXPECT_EQ(station.Holder.Fields.NamesLine, "编号,,长度");
    const CPrintTemplate& layout = station.Holder.Template;
    EXPECT_EQ(layout.Width, 70.0f);
    EXPECT_EQ(layout.LabelRectangle, (LabelRect{10, 10, 710, 510}));
    ASSERT_EQ(layout.Items.size(), 2u);
    EXPECT_EQ(layout.Items[1].FieldIndex, 1);
    EXPECT_EQ(layout.Items[1].Grips[0], (LabelRect{16, 15, 21, 20}));
    // Current ends at 1, the index of the last of the two items added.
    EXPECT_EQ(layout.Current, 1);
    // The 22 printer codes appear only after a template loads; the refusing cases below leave the
    // list empty.
    ASSERT_EQ(station.PrinterCodes.size(), 22u);
    EXPECT_EQ(station.PrinterCodes.front(), "2U");
    EXPECT_EQ(station.PrinterCodes.back(), "1E");
}

TEST(LabelTemplateHolder, NoFileOrAWrongMagicLoadsNothing) {
    TempAppFolder folder;
    Station missing;
    missing.Holder.Read(folder.Path() / "printtmpl.ini", missing.PrinterCodes);
    EXPECT_EQ(missing.Holder.Loaded, 0);
    EXPECT_TRUE(missing.PrinterCodes.empty());

    std::string bytes = TemplateFile("a", "1", 1);
    // Replacing the first byte breaks the magic at the start of the file.
    bytes[0] = 'l';
    Station wrong;
    wrong.Read(folder, bytes);
    EXPECT_EQ(wrong.Holder.Loaded, 0);
    EXPECT_TRUE(wrong.Holder.Template.Items.empty());
    EXPECT_TRUE(wrong.PrinterCodes.empty());

    Station cut;
    // Cut to 8230 bytes, the file ends just short of the bytes the count test overwrites at 8232.
    // Nothing loads, and NamesLine stays empty although the names block lies inside the cut.
    cut.Read(folder, TemplateFile("a", "1", 1).substr(0, 8230));
    EXPECT_EQ(cut.Holder.Loaded, 0);
    EXPECT_EQ(cut.Holder.Fields.NamesLine, "");
}

// A folder or a FIFO by the template's name is no template, and the run's log names it.
TEST(LabelTemplateHolder, AFolderOrAFifoInItsPlaceLoadsNothingAndIsReported) {
    TempAppFolder folder;
    std::vector<std::string> reported;
    // Collects every refused-file line into `reported` until the matching Stop call, which uses
    // the same pointer as its key.
    ListenToRefusedSiteFiles(&reported, [&](const std::string& line) { reported.push_back(line); });
    const auto file = folder.Path() / "printtmpl.ini";
    std::filesystem::create_directory(file);
    Station inFolder;
    inFolder.Holder.Read(file, inFolder.PrinterCodes);
    // The folder must be removed first, or mkfifo fails on the taken path and the ASSERT stops the
    // test.
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    Station inFifo;
    inFifo.Holder.Read(file, inFifo.PrinterCodes);
    StopListeningToRefusedSiteFiles(&reported);
    // Summing the two flags checks both with one line; either one being 1 fails it.
    EXPECT_EQ(inFolder.Holder.Loaded + inFifo.Holder.Loaded, 0);
    EXPECT_EQ(
        reported,
        (std::vector<std::string>{
            "文件无法读取，按缺少处理：" + file.string() + "，原因：目标是一个文件夹",
            "文件无法读取，按缺少处理：" + file.string() + "，原因：不是普通文件（管道或设备）"}));
}

TEST(LabelTemplateHolder, DifferentCountsKeepTheItemsWithoutFields) {
    TempAppFolder folder;
    Station station;
    station.Read(folder, TemplateFile("a,b", "1", 1));
    EXPECT_EQ(station.Holder.Loaded, 1);
    // Two names against one value do not pair up, so both field lists come back empty, yet the
    // single item still loads and Loaded is 1.
    EXPECT_TRUE(station.Holder.FieldNames().empty());
    EXPECT_TRUE(station.Holder.FieldValues().empty());
    EXPECT_EQ(station.Holder.Template.Items.size(), 1u);
}

TEST(LabelTemplateHolder, ANamesBlockWithoutTerminatorIsTakenWhole) {
    TempAppFolder folder;
    std::string bytes = TemplateFile("", "", 0);
    // Writes 'n' into every second byte from offset 16 to 4111, 2048 bytes in all, so the names
    // block has no terminator. All 2048 characters become NamesLine, and the layout that follows
    // still reads, as Width 70 shows.
    for (std::size_t i = 16; i < 4112; i += 2) {
        bytes[i] = 'n';
    }
    Station station;
    station.Read(folder, bytes);
    EXPECT_EQ(station.Holder.Fields.NamesLine, std::string(2048, 'n'));
    EXPECT_EQ(station.Holder.Template.Width, 70.0f);
}

TEST(LabelTemplateHolder, AnItemCountBeyondTheFileEndsTheList) {
    TempAppFolder folder;
    std::string bytes = TemplateFile("a", "1", 3);
    // Bytes 8232 and 8235 set to 0x7f make the stored item count huge. Dropping the last 10 bytes
    // cuts the third record short, so the list stops at two items and the template still counts as
    // loaded.
    bytes[8232] = '\x7f';
    bytes[8235] = '\x7f';  // a huge count
    bytes.resize(bytes.size() - 10);
    Station station;
    station.Read(folder, bytes);
    EXPECT_EQ(station.Holder.Loaded, 1);
    EXPECT_EQ(station.Holder.Template.Items.size(), 2u);
}

TEST(LabelTemplateHolder, ATemplateWithoutItemsIsLoaded) {
    TempAppFolder folder;
    Station station;
    station.Read(folder, TemplateFile("a", "1", 0));
    EXPECT_EQ(station.Holder.Loaded, 1);
    EXPECT_TRUE(station.Holder.Template.Items.empty());
    EXPECT_EQ(station.Holder.Template.Height, 50.0f);
    EXPECT_EQ(station.Holder.FieldNames(), std::vector<std::string>{"a"});
}

TEST(LabelTemplateHolder, TextsAndBarcodesNameThePrintedFields) {
    LabelTemplateHolder holder;
    holder.Fields.SetLines("A,,B", "1,2,3");
    // Trace of the eight items: only DynamicText and Barcode items count. Field 0 gives A, 1 gives
    // NONE for the empty middle name, 2 gives B, and 0 gives A again. Fields 3 and -1 are out of
    // range and dropped, and the StaticText and Rectangle items are ignored.
    const std::pair<ItemKind, int> items[] = {
        {ItemKind::DynamicText, 0}, {ItemKind::StaticText, 2}, {ItemKind::Barcode, 1},
        {ItemKind::DynamicText, 3}, {ItemKind::Rectangle, 0},  {ItemKind::DynamicText, -1},
        {ItemKind::Barcode, 2},     {ItemKind::DynamicText, 0}};
    for (const auto& [kind, field] : items) {
        CLabelItem item;
        item.Kind = kind;
        item.FieldIndex = field;
        holder.Template.AddItem(item);
    }
    // While Loaded is 0 the list is empty, even with fields and items present.
    EXPECT_TRUE(holder.PrintedFieldNames().empty());
    holder.Loaded = 1;
    EXPECT_EQ(holder.PrintedFieldNames(), (std::vector<std::string>{"A", "NONE", "B", "A"}));
}

}  // namespace

TEST(LabelTemplateHolder, ADamagedTemplateLoadsNothingAndSaysSo) {
    TempAppFolder folder;
    std::string bytes = TemplateFile("a", "1", 1);
    // Decodes the first item record after the header, makes it 600000 units tall, and re-encodes
    // it as the only record. Read then returns false and leaves the items and the codes empty. One
    // bad record fails the whole template, unlike the count that merely runs past the end of the
    // file.
    CLabelItem tall = *CLabelItem::DecodeRecord(bytes.substr(label_format::kHeaderSize));
    tall.Rect.Bottom = tall.Rect.Top + 600000;
    bytes = bytes.substr(0, label_format::kHeaderSize) + tall.EncodeRecord();
    folder.WriteFile("printtmpl.ini", bytes);
    Station station;
    EXPECT_FALSE(station.Holder.Read(folder.Path() / "printtmpl.ini", station.PrinterCodes));
    EXPECT_EQ(station.Holder.Loaded, 0);
    EXPECT_TRUE(station.Holder.Template.Items.empty());
    EXPECT_TRUE(station.PrinterCodes.empty());
}

// The label format file, as the editor opens it and as the station reads printtmpl.ini. Rule: a
// layout that reads whole encodes to bytes that read and encode to the same bytes.

#include "kerfpilot/shell/labeltemplateholder.h"
#include "labelsmith/labelformatfile.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [input, path] = TakeInput(data, size, "printtmpl.ini");
    LabelTemplateHolder holder;
    std::vector<std::string> printerCodes;
    holder.Read(path, printerCodes);

    const label_format::ReadResult read = label_format::Read(path);
    Require(ReadBytes(path) == input, "reading a layout leaves its file as it was");
    if (read.Status != label_format::ReadStatus::Ok || !read.Layout.HeaderComplete ||
        !read.Layout.ItemsComplete) {
        return 0;
    }
    CPrintTemplate layout;
    FieldList fields;
    label_format::Apply(read.Layout, layout, fields);
    const std::string encoded = label_format::Encode(layout, fields);
    const label_format::ReadResult again = label_format::Read(WriteInput("again.fmt", encoded));
    Require(again.Status == label_format::ReadStatus::Ok, "an encoded layout reads back");
    CPrintTemplate layoutAgain;
    FieldList fieldsAgain;
    label_format::Apply(again.Layout, layoutAgain, fieldsAgain);
    Require(label_format::Encode(layoutAgain, fieldsAgain) == encoded,
            "a layout reads back to the same bytes");
    return 0;
}

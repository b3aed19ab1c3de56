#include "labelsmith/sampledatafile.h"

#include "kerfpilot/base/stdiofileex.h"
#include "labelsmith/labelformatfile.h"
#include "platform/text/encoding.h"

namespace {

// The line and its terminator must fit a line block of the label format file.
bool FitsLineBlock(const std::string& line) {
    return text::Utf16Length(line) < label_format::kLineBlockUnits;
}

}  // namespace

SampleDataResult ReadSampleDataFile(const std::filesystem::path& path, FieldList& fields) {
    fields.Names.clear();
    fields.Values.clear();
    CStdioFileEx file;
    if (!file.Open(path, CStdioFileEx::kModeRead | CStdioFileEx::kTypeText)) {
        return SampleDataResult::CannotOpen;
    }
    std::string namesLine;
    std::string valuesLine;
    if (file.ReadString(namesLine)) {
        file.ReadString(valuesLine);
    }
    if (!FitsLineBlock(namesLine)) {
        return SampleDataResult::NamesTooLong;
    }
    if (!FitsLineBlock(valuesLine)) {
        return SampleDataResult::ValuesTooLong;
    }
    return fields.SetLines(std::move(namesLine), std::move(valuesLine))
               ? SampleDataResult::Loaded
               : SampleDataResult::CountMismatch;
}

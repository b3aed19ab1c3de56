#include "labelsmith/sampledatafile.h"

#include "kerfpilot/base/stdiofileex.h"
#include "labelsmith/labelformatfile.h"
#include "platform/text/encoding.h"
#include "platform/text/files.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The line and its terminator must fit a line block of the label format file.
bool FitsLineBlock(const std::string& line) {
    return text::Utf16Length(line) < label_format::kLineBlockUnits;
}

// Sample data comes from spreadsheets that save in GBK or in UTF-8, with or without the mark:
// an 8-bit file is read by the rule of the cutting lists.
void ReadEightBitAsItsCodePage(const std::filesystem::path& path, CStdioFileEx& file) {
    std::string bytes;
    if (!file.IsUnicodeText() && files::ReadWholeFile(path, bytes, files::kMaxSiteFileBytes)) {
        file.SetCodePage(text::DetectUtf8OrAnsi(bytes));
    }
}

}  // namespace

SampleDataResult ReadSampleDataFile(const std::filesystem::path& path, FieldList& fields,
                                    std::error_code* error) {
    fields.Names.clear();
    fields.Values.clear();
    CStdioFileEx file;
    // Sample data is two lines: a folder, a FIFO, a device or a huge file is none, and reading
    // one would hold the editor.
    if (!file.Open(path, CStdioFileEx::kModeRead | CStdioFileEx::kTypeText, error,
                   files::kMaxSiteFileBytes)) {
        return SampleDataResult::CannotOpen;
    }
    ReadEightBitAsItsCodePage(path, file);
    std::string namesLine;
    std::string valuesLine;
    if (file.ReadString(namesLine)) {
        file.ReadString(valuesLine);
    }
    if (file.FileCodePage() == text::kCodePageUtf8 && namesLine.starts_with(kUtf8ByteOrderMark)) {
        namesLine.erase(0, kUtf8ByteOrderMark.size());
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

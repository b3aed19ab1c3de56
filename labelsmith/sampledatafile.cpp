#include "labelsmith/sampledatafile.h"

#include "kerfpilot/base/stdiofileex.h"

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
    return fields.SetLines(std::move(namesLine), std::move(valuesLine))
               ? SampleDataResult::Loaded
               : SampleDataResult::CountMismatch;
}

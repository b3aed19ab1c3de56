// The cutting-list import on any list, nested on a 2440 x 1220 sheet. Rules: every pattern file
// it writes reads back as a sound pattern file, and the rows it leaves follow the list's header.

#include "kerfpilot/editor/cuttinglistimport.h"
#include "kerfpilot/editor/cuttinglistrows.h"
#include "kerfpilot/pattern/patternfile.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

class FuzzPort : public CuttingListImportPort {
public:
    std::optional<ImportColumnChoice> ChooseColumns(const std::string&) override {
        return ImportColumnChoice{{1, 2, 3, 4, 5}, false};
    }
    std::optional<ImportSheetChoice> ChooseSheet(const std::string&) override {
        return ImportSheetChoice{2440.0, 1220.0, 4.8, 10.0};
    }
    std::string Message(int, std::string_view builtIn) const override {
        return std::string(builtIn);
    }
    void PrintLines(const std::vector<std::string>&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DefaultSettings defaults;
    static CKerfpilotDoc document(defaults);
    const auto [input, path] = TakeInput(data, size, "list.csv");
    const std::filesystem::path plan = FuzzFolder() / "NCData" / "PLAN";
    std::filesystem::create_directories(plan);
    document.AppFolder = FuzzFolder();
    FuzzPort port;
    const CuttingListImportResult result = ImportCuttingList(document, plan, path, port);
    for (const std::filesystem::path& file : result.PatternFiles) {
        PatternFileContent content;
        std::string error;
        Require(DecodePatternFile(ReadBytes(file), content, error),
                "every pattern file the import writes reads back");
    }
    if (!result.LeftFile.empty()) {
        Require(ParseCuttingList(ReadBytes(result.LeftFile)).HeaderBytes ==
                    ParseCuttingList(input).HeaderBytes,
                "the left file starts with the list's header");
    }
    return 0;
}

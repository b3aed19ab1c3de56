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
    std::optional<ImportColumnChoice> ChooseColumns(const std::string&,
                                                    const ImportColumnCheck&) override {
        return ImportColumnChoice{{1, 2, 3, 4, 5}, false};
    }
    std::optional<ImportSheetChoice> ChooseSheet(const std::string&, double) override {
        return ImportSheetChoice{2440.0, 1220.0, 4.8, 10.0};
    }
    std::string Message(int, std::string_view builtIn) const override {
        return std::string(builtIn);
    }
    void PrintLines(const std::vector<std::string>&) override {}
};

// The header's bytes; a mark that leads it counts as the file's byte-order mark once it stands
// first in the left file.
std::string_view HeaderOf(const CuttingListText& list) {
    std::string_view header = list.HeaderBytes;
    if (header.starts_with("\xEF\xBB\xBF")) {
        header.remove_prefix(3);
    }
    return header;
}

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
        const CuttingListText left = ParseCuttingList(ReadBytes(result.LeftFile));
        Require(HeaderOf(left) == HeaderOf(ParseCuttingList(input)),
                "the left file starts with the list's header");
    }
    return 0;
}

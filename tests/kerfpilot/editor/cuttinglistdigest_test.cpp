// A large cutting list imported into a plan that already holds some of the names the import
// makes: the files, their names and their bytes must stay exactly as the import has always
// written them (the digest below was taken from that import), and the left file holds the list's
// own lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kerfpilot/editor/cuttinglistimport.h"
#include "kerfpilot/shell/kerfpilotdoc.h"
#include "tests/support/scopedtemporaryfolder.h"
#include "tests/support/tempappfolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 2000;
constexpr int kExpectedSheets = 1334;
constexpr int kWalnutRows18 = 429;  // every walnut row of 18 mm
constexpr std::uint64_t kExpectedDigest = 4773656673276293264ULL;

class ListPort : public CuttingListImportPort {
public:
    std::optional<ImportColumnChoice> ChooseColumns(const std::string&,
                                                    const ImportColumnCheck&) override {
        return ImportColumnChoice{{2, 3, 4, 5, 6}, false};
    }
    std::optional<ImportSheetChoice> ChooseSheet(const std::string&, double) override {
        return ImportSheetChoice{2440.0, 1220.0, 4.8, 10.0};
    }
    std::string Message(int, std::string_view builtIn) const override {
        return std::string(builtIn);
    }
    void PrintLines(const std::vector<std::string>&) override {}
};

// The same list on every run: a fixed linear congruential sequence, not a library's.
class Sequence {
public:
    int Next(int low, int high) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t state_ = 20261214;
};

// Four materials in mixed case (names are upper-cased) with a size that repeats now and then
// and rows now and then too large for the sheet.
std::string MakeList() {
    constexpr const char* kMaterials[] = {"oak", "Pine", "walnut", "MDF"};
    Sequence random;
    std::string list = "name,length,width,quantity,material,thickness\r\n";
    for (int i = 0; i < kRows; ++i) {
        const bool repeated = random.Next(0, 9) == 0;
        const int length = repeated ? 600 : random.Next(100, 2500);
        const int width = repeated ? 400 : random.Next(50, 1250);
        list += "P" + std::to_string(i) + "," + std::to_string(length) + "," +
                std::to_string(width) + "," + std::to_string(random.Next(1, 5)) + "," +
                kMaterials[i % 4] + "," + (i % 7 == 0 ? "25" : "18") + "\r\n";
    }
    return list;
}

void AddBytes(std::uint64_t& digest, std::string_view bytes) {
    for (const char c : bytes) {  // FNV-1a
        digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
}

TEST(CuttingListDigest, ALargeListImportsToTheSameFilesAndBytes) {
    TempAppFolder folder;
    ScopedTemporaryFolder temporary{folder.Path() / "tmp"};
    DefaultSettings defaults;
    CKerfpilotDoc document{defaults};
    document.AppFolder = folder.Path();
    CLabelItem name;  // labels print the row's name
    name.Kind = ItemKind::DynamicText;
    name.FieldIndex = 0;
    document.LabelTemplate.Template.Items.push_back(name);
    const fs::path plan = folder.Path() / "NCData" / "P1";
    // Names taken before the import, in any case; a folder takes no pattern name.
    folder.WriteFile("NCData/P1/OAK_H18_002.NCP", "x");
    folder.WriteFile("NCData/P1/pine_h18_001.ncp", "x");
    folder.WriteFile("NCData/P1/MDF_H18_003.txt", "x");
    fs::create_directories(plan / "WALNUT_H18_001.NCP");
    const fs::path list = folder.WriteFile("list.csv", MakeList());

    ListPort port;
    const CuttingListImportResult result = ImportCuttingList(document, plan, list, port);

    std::uint64_t digest = 14695981039346656037ULL;
    std::string listing;
    for (const fs::path& file : result.PatternFiles) {
        const std::string bytes = ReadFileBytes(file);
        listing += file.filename().string() + " " + std::to_string(bytes.size()) + "\n";
        AddBytes(digest, file.filename().string());
        AddBytes(digest, bytes);
    }
    EXPECT_EQ(digest, kExpectedDigest) << listing;
    EXPECT_EQ(result.Sheets, kExpectedSheets);

    // The rows too large for the sheet, and those of the walnut group, whose first file name is
    // taken by a folder, as the list holds them and in its order.
    const std::string listBytes = ReadFileBytes(list);
    const std::string left = ReadFileBytes(result.LeftFile);
    ASSERT_TRUE(left.starts_with("name,length,width,quantity,material,thickness\r\n\r\n"));
    std::size_t inList = 0;
    int walnutRows = 0;
    for (std::size_t at = left.find("\r\n\r\n") + 4; at < left.size();) {
        const std::size_t end = left.find("\r\n", at) + 2;
        const std::string line = left.substr(at, end - at);
        inList = listBytes.find("\n" + line, inList);
        ASSERT_NE(inList, std::string::npos) << line;
        walnutRows += line.find(",walnut,18\r") != std::string::npos;
        at = end;
    }
    EXPECT_EQ(walnutRows, kWalnutRows18);
}

}  // namespace

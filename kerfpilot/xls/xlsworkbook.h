#pragma once
// An .xls workbook: a compound file whose stream "Workbook" holds BIFF8 records, and its sheets as
// grids of cells. Opening turns the records into grids (cell values only); saving rebuilds the
// sheet records and the shared strings from the grids.
//
// Every name operation has an 8-bit (UTF-8) and a UTF-16 form. Sheet names are compared across
// the two, so that no two sheets carry the same name.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerfpilot/xls/biffglobals.h"
#include "kerfpilot/xls/biffsheet.h"
#include "kerfpilot/xls/storagefile.h"
#include "kerfpilot/xls/xlssheet.h"

class CXlsWorkbook : public CStorageFile {
public:
    CXlsWorkbook();
    explicit CXlsWorkbook(std::u16string_view fileName);
    ~CXlsWorkbook() override;

    // A workbook in memory with `sheetCount` empty sheets (at least one) named "Sheet1", ...
    void CreateNew(int sheetCount);
    // Reads the file without ever changing it. False when the file is no compound file or its
    // workbook stream does not check, which refuses it whole; a file without a workbook stream
    // opens with no sheets.
    bool Open(std::string_view fileName);
    bool Open(std::u16string_view fileName);
    // Writes a copy beside the file and puts it in the file's place, with the file's permission
    // bits, so that a failed save leaves the file byte for byte as it was.
    bool Save();
    bool SaveAs(std::string_view fileName);
    bool SaveAs(std::u16string_view fileName);

    int SheetCount() const { return static_cast<int>(sheets.size()); }
    CXlsSheet* SheetAt(int index);
    CXlsSheet* SheetAt(std::string_view name);
    CXlsSheet* SheetAt(std::u16string_view name);
    // The first free name "Sheet<n>", n from SheetCount() + 1; index -1 appends.
    CXlsSheet* AddSheet(int index = -1);
    // Null when the name is taken, longer than 255 characters, or the index is out of range.
    CXlsSheet* AddSheet(std::string_view name, int index = -1);
    CXlsSheet* AddSheet(std::u16string_view name, int index = -1);
    bool RemoveSheet(int index);
    bool RemoveSheet(std::string_view name);
    bool RemoveSheet(std::u16string_view name);
    // False when the name is held in the other width.
    bool GetSheetName(int index, std::string& name) const;
    bool GetSheetName(int index, std::u16string& name) const;
    bool RenameSheet(int index, std::string_view newName);
    bool RenameSheet(int index, std::u16string_view newName);
    bool RenameSheet(std::string_view oldName, std::string_view newName);
    bool RenameSheet(std::u16string_view oldName, std::u16string_view newName);

    CBiffGlobals globals;
    std::vector<CBiffSheet> biffSheets;

private:
    // A sheet name in the width of the text given; none when it is too long.
    static std::optional<CBiffShortString> SheetName(std::string_view utf8);
    static std::optional<CBiffShortString> SheetName(std::u16string_view utf16);
    int FindSheet(const std::u16string& name) const;
    CXlsSheet* AddNamedSheet(const std::optional<CBiffShortString>& name, int index);
    bool RenameAt(int index, const std::optional<CBiffShortString>& name);
    void RenumberSheetsFrom(int index);

    void ClearContent();
    bool ParseStream(const std::vector<char>& stream);
    void KeepBoundSheetsInStep();
    void BuildGrids();
    std::vector<char> BuildStream();
    bool WriteBeside(const std::filesystem::path& target, bool copyExisting);

    std::vector<std::unique_ptr<CXlsSheet>> sheets;
    std::filesystem::path filePath;
};

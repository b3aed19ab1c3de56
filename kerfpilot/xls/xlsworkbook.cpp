/*
 * Holds a workbook as global records, a BIFF record set for each sheet and a CXlsSheet grid for
 * each sheet. These sit at the same positions in globals.boundSheets, biffSheets and sheets. Open
 * reads the workbook stream through the CStorageFile base, parses it into records and builds the
 * grids from them. Saving goes the other way: BuildStream rebuilds every sheet's records from its
 * grid before the stream is written. Adding, removing and renaming change the three lists together
 * and renumber the later sheets, so each sheet's index stays its position.
 */
#include "kerfpilot/xls/xlsworkbook.h"

#include <string>
#include <system_error>

#include "platform/text/encoding.h"
#include "platform/text/files.h"

namespace {

constexpr std::string_view kWorkbookStream = "\\Workbook";
// Record counts for a new workbook's default fonts, XFs and styles.
constexpr int kNewFonts = 4;
constexpr int kNewXfs = 21;
constexpr int kNewStyles = 6;
constexpr int kOpenRead = CStorageBlockFile::kModeRead;
constexpr int kOpenReadWrite = CStorageBlockFile::kModeRead | CStorageBlockFile::kModeWrite;

// The check that ends a save: the file written, read back from the disk, is a sound compound
// file whose workbook stream is the one written.
bool ReadsBack(const std::filesystem::path& path, const std::vector<char>& stream) {
    // Opens the written file separately, read-only. Returns false when it won't open, lacks the
    // stream or differs in any byte.
    CStorageFile file;
    std::vector<char> read;
    return file.Open(path.string(), kOpenRead) &&
           file.ReadStream(kWorkbookStream, read) == CStorageFile::kSuccess && read == stream;
}

}  // namespace

CXlsWorkbook::CXlsWorkbook() = default;

CXlsWorkbook::CXlsWorkbook(std::u16string_view fileName) {
    Open(fileName);
}

CXlsWorkbook::~CXlsWorkbook() {
    Close();
}

void CXlsWorkbook::CreateNew(int sheetCount) {
    // One sheet is built from empty records and AddSheet appends the rest with free names, so a
    // sheetCount of 0 or 1 still gives one sheet.
    globals = CBiffGlobals();
    globals.fonts.resize(kNewFonts);
    globals.xfs.resize(kNewXfs);
    globals.styles.resize(kNewStyles);
    globals.boundSheets.resize(1);
    biffSheets.assign(1, CBiffSheet());
    BuildGrids();
    for (int i = 1; i < sheetCount; ++i) {
        AddSheet();
    }
}

void CXlsWorkbook::ClearContent() {
    globals = CBiffGlobals();
    biffSheets.clear();
    sheets.clear();
}

bool CXlsWorkbook::Open(std::u16string_view fileName) {
    return Open(text::Utf16ToUtf8(fileName));
}

bool CXlsWorkbook::Open(std::string_view fileName) {
    Close();
    ClearContent();
    // Read only: opening never changes the file, whether it is kept or refused.
    if (!CStorageFile::Open(fileName, kOpenRead)) {
        return false;
    }
    std::vector<char> stream;
    // A compound file without a workbook stream is accepted, and the empty stream is parsed as it
    // is. Any other read failure closes the file.
    const int read = ReadStream(kWorkbookStream, stream);
    if (read != kSuccess && read != kNoSuchEntry) {
        Close();
        return false;
    }
    // A parse failure also clears whatever ParseStream read, so no half-read workbook remains.
    if (!ParseStream(stream)) {
        Close();
        ClearContent();
        return false;
    }
    filePath = std::filesystem::path(fileName);
    BuildGrids();
    return true;
}

// Substreams follow one another, each opened by a BOF; parsing ends at the first one that is
// neither the globals nor a worksheet (a chart, a macro sheet ...). A workbook whose structure
// does not check is refused whole, never opened in part: a substream without its EOF, or a
// BOUNDSHEET whose offset does not hold its sheet's BOF.
bool CXlsWorkbook::ParseStream(const std::vector<char>& stream) {
    const BiffBytes bytes(stream);
    std::size_t position = 0;
    std::vector<std::size_t> sheetStarts;
    while (PeekRecordCode(bytes, position) == biff::kBof) {
        CBiffBof bof;
        // The BOF is read first only to learn the substream type. The whole substream is then read
        // from the same position, which returns its size; 0 means failure.
        std::size_t size = bof.Read(bytes.subspan(position));
        if (size == 0) {
            return false;
        }
        if (bof.substreamType == biff::kSubstreamGlobals) {
            size = globals.Read(bytes.subspan(position));
        } else if (bof.substreamType == biff::kSubstreamWorksheet) {
            sheetStarts.push_back(position);
            size = biffSheets.emplace_back().Read(bytes.subspan(position));
        } else {
            break;
        }
        if (size == 0) {
            return false;
        }
        position += size;
    }
    // Each BOUNDSHEET must point at a BOF, and for the sheets read the i-th must point at the i-th
    // worksheet's start.
    for (std::size_t i = 0; i < globals.boundSheets.size(); ++i) {
        const std::uint32_t start = globals.boundSheets[i].bofPosition;
        if (PeekRecordCode(bytes, start) != biff::kBof ||
            (i < sheetStarts.size() && start != sheetStarts[i])) {
            return false;
        }
    }
    KeepBoundSheetsInStep();
    return true;
}

// One BOUNDSHEET per sheet read, in order: the sheets after a chart or macro sheet are not read,
// and a sheet without a BOUNDSHEET gets a free name.
void CXlsWorkbook::KeepBoundSheetsInStep() {
    // For example, with names "Sheet1" and "Data" and three sheets read, Sheet1 is taken, so
    // "Sheet2" is added. FindSheet also sees the names added so far, so no two match.
    std::vector<CBiffBoundSheet>& names = globals.boundSheets;
    if (names.size() > biffSheets.size()) {
        names.resize(biffSheets.size());
    }
    for (int n = 1; names.size() < biffSheets.size(); ++n) {
        const std::string name = "Sheet" + std::to_string(n);
        if (FindSheet(text::Utf8ToUtf16(name)) < 0) {
            names.emplace_back().name.SetText(name);
        }
    }
}

void CXlsWorkbook::BuildGrids() {
    // Replaces every grid; each new CXlsSheet reads the BIFF sheet at its own index.
    sheets.clear();
    for (std::size_t i = 0; i < biffSheets.size(); ++i) {
        sheets.push_back(std::make_unique<CXlsSheet>(*this, static_cast<int>(i)));
    }
}

std::vector<char> CXlsWorkbook::BuildStream() {
    // Every sheet's records are rebuilt from its grid and the string table is refilled from
    // scratch. They must be built before globals.RecordSize, since the SST they fill is a member
    // of globals.
    biffSheets.assign(sheets.size(), CBiffSheet());
    CXlsStringTable strings(globals.sst);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        sheets[i]->BuildRecords(biffSheets[i], strings, i == 0);
    }
    // Sheet i's BOF follows the globals and the sheets before it. AssignPositions returns the end
    // of sheet i, which is where the next sheet starts; after the last sheet it is the stream's
    // length. The offsets are set before globals.Write writes them.
    std::uint32_t position = globals.RecordSize();
    for (std::size_t i = 0; i < biffSheets.size(); ++i) {
        globals.boundSheets[i].bofPosition = position;
        position = biffSheets[i].AssignPositions(position);
    }
    std::vector<char> stream(position, 0);
    std::size_t written = globals.Write(stream.data());
    for (CBiffSheet& sheet : biffSheets) {
        written += sheet.Write(stream.data() + written);
    }
    return stream;
}

bool CXlsWorkbook::Save() {
    if (!IsOpen()) {
        return false;
    }
    return WriteBeside(filePath, true);
}

bool CXlsWorkbook::SaveAs(std::u16string_view fileName) {
    return SaveAs(text::Utf16ToUtf8(fileName));
}

bool CXlsWorkbook::SaveAs(std::string_view fileName) {
    // The current file is closed first, so a failed SaveAs leaves the workbook without an open
    // file.
    Close();
    return WriteBeside(std::filesystem::path(fileName), false);
}

// The new stream goes into a compound file beside the target: a copy of it for a save, a new one
// for a save under another name. Only a complete file, every write of it checked, synced at its
// close and read back, takes the target's place, with the target's permission bits.
bool CXlsWorkbook::WriteBeside(const std::filesystem::path& target, bool copyExisting) {
    const std::vector<char> stream = BuildStream();
    const std::filesystem::path beside = files::TemporaryPathBeside(target);
    std::error_code error;
    CStorageFile file;
    bool written = false;
    if (copyExisting) {
        // copy_file fails, with error set, if beside already exists.
        written = std::filesystem::copy_file(target, beside, error);
        // The copy is ours to write whatever the target's mode; the rename gives that back.
        if (written) {
            std::filesystem::permissions(
                beside, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                error);
        }
        // A file that opened without a workbook stream gets one.
        written = written && !error && file.Open(beside.string(), kOpenReadWrite);
        // kNameExists means the copy already holds the stream, which is then overwritten.
        const int made = written ? file.MakeStream(kWorkbookStream) : kSuccess;
        written = written && (made == kSuccess || made == kNameExists);
    } else {
        written = file.Create(beside.string()) && file.MakeStream(kWorkbookStream) == kSuccess;
    }
    written = written && file.WriteStream(kWorkbookStream, stream,
                                          static_cast<std::int32_t>(stream.size())) == kSuccess;
    // Close runs even after a failure so the handle is released; the read-back happens only once
    // the close has succeeded.
    written = file.Close() && written && ReadsBack(beside, stream);
    // The workbook's own handle on the target is closed before the rename replaces the target.
    Close();
    written = written && files::RenameOver(beside, target);
    if (!written) {
        std::filesystem::remove(beside, error);
    }
    // After a failed Save the target is untouched and is reopened as before. After a failed SaveAs
    // the workbook stays closed with its old path.
    if (written || copyExisting) {
        filePath = target;
        CStorageFile::Open(target.string(), kOpenRead);
    }
    return written;
}

// ---- sheets ----

std::optional<CBiffShortString> CXlsWorkbook::SheetName(std::string_view utf8) {
    // The length is counted in UTF-16 code units. A name over CBiffShortString::kMaxChars gives
    // nullopt, which callers treat as refused.
    if (text::Utf16Length(utf8) > CBiffShortString::kMaxChars) {
        return std::nullopt;
    }
    CBiffShortString name;
    name.SetText(utf8);
    return name;
}

std::optional<CBiffShortString> CXlsWorkbook::SheetName(std::u16string_view utf16) {
    if (utf16.size() > CBiffShortString::kMaxChars) {
        return std::nullopt;
    }
    CBiffShortString name;
    name.SetWideText(utf16);
    return name;
}

// Names compare as UTF-16, exactly and case-sensitively, so a name stored narrow matches the same
// text given wide.
int CXlsWorkbook::FindSheet(const std::u16string& name) const {
    for (std::size_t i = 0; i < globals.boundSheets.size(); ++i) {
        if (globals.boundSheets[i].name.Utf16() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

CXlsSheet* CXlsWorkbook::SheetAt(int index) {
    return index >= 0 && index < SheetCount() ? sheets[static_cast<std::size_t>(index)].get()
                                              : nullptr;
}

CXlsSheet* CXlsWorkbook::SheetAt(std::string_view name) {
    return SheetAt(FindSheet(text::Utf8ToUtf16(name)));
}

CXlsSheet* CXlsWorkbook::SheetAt(std::u16string_view name) {
    return SheetAt(FindSheet(std::u16string(name)));
}

CXlsSheet* CXlsWorkbook::AddSheet(int index) {
    if (index < -1 || index > SheetCount()) {
        return nullptr;
    }
    // Tries SheetN from SheetCount() + 1 upward; index was checked above, so only a taken name
    // makes an attempt fail.
    for (int n = SheetCount() + 1;; ++n) {
        if (CXlsSheet* sheet = AddSheet("Sheet" + std::to_string(n), index)) {
            return sheet;
        }
    }
}

CXlsSheet* CXlsWorkbook::AddSheet(std::string_view name, int index) {
    return AddNamedSheet(SheetName(name), index);
}

CXlsSheet* CXlsWorkbook::AddSheet(std::u16string_view name, int index) {
    return AddNamedSheet(SheetName(name), index);
}

CXlsSheet* CXlsWorkbook::AddNamedSheet(const std::optional<CBiffShortString>& name, int index) {
    if (!name || FindSheet(name->Utf16()) >= 0 || index < -1 || index > SheetCount()) {
        return nullptr;
    }
    const auto position = static_cast<std::size_t>(index == -1 ? SheetCount() : index);
    CBiffBoundSheet boundSheet;
    boundSheet.name = *name;
    globals.boundSheets.insert(globals.boundSheets.begin() + position, boundSheet);
    CBiffSheet records;
    records.window2.optionFlags &= static_cast<std::uint16_t>(~CBiffWindow2::kSelected);
    // The records must be in place before the CXlsSheet is built, since its constructor reads
    // biffSheets at its index; a new sheet is never selected.
    biffSheets.insert(biffSheets.begin() + position, records);
    sheets.insert(sheets.begin() + position,
                  std::make_unique<CXlsSheet>(*this, static_cast<int>(position)));
    RenumberSheetsFrom(static_cast<int>(position) + 1);
    return sheets[position].get();
}

bool CXlsWorkbook::RemoveSheet(int index) {
    if (index < 0 || index >= SheetCount()) {
        return false;
    }
    globals.boundSheets.erase(globals.boundSheets.begin() + index);
    biffSheets.erase(biffSheets.begin() + index);
    sheets.erase(sheets.begin() + index);
    RenumberSheetsFrom(index);
    return true;
}

bool CXlsWorkbook::RemoveSheet(std::string_view name) {
    return RemoveSheet(FindSheet(text::Utf8ToUtf16(name)));
}

bool CXlsWorkbook::RemoveSheet(std::u16string_view name) {
    return RemoveSheet(FindSheet(std::u16string(name)));
}

void CXlsWorkbook::RenumberSheetsFrom(int index) {
    for (int i = index; i < SheetCount(); ++i) {
        sheets[static_cast<std::size_t>(i)]->SetIndex(i);
    }
}

bool CXlsWorkbook::GetSheetName(int index, std::string& name) const {
    if (index < 0 || index >= SheetCount()) {
        return false;
    }
    const CBiffShortString& held = globals.boundSheets[static_cast<std::size_t>(index)].name;
    // This overload returns only names stored narrow; the wide one returns only wide names.
    if (held.IsWide()) {
        return false;
    }
    name = held.text;
    return true;
}

bool CXlsWorkbook::GetSheetName(int index, std::u16string& name) const {
    if (index < 0 || index >= SheetCount()) {
        return false;
    }
    const CBiffShortString& held = globals.boundSheets[static_cast<std::size_t>(index)].name;
    if (!held.IsWide()) {
        return false;
    }
    name = held.wideText;
    return true;
}

bool CXlsWorkbook::RenameAt(int index, const std::optional<CBiffShortString>& name) {
    // A name any sheet holds is refused, the renamed sheet's own name included, so renaming a
    // sheet to its current name returns false.
    if (index < 0 || index >= SheetCount() || !name || FindSheet(name->Utf16()) >= 0) {
        return false;
    }
    globals.boundSheets[static_cast<std::size_t>(index)].name = *name;
    return true;
}

bool CXlsWorkbook::RenameSheet(int index, std::string_view newName) {
    return RenameAt(index, SheetName(newName));
}

bool CXlsWorkbook::RenameSheet(int index, std::u16string_view newName) {
    return RenameAt(index, SheetName(newName));
}

bool CXlsWorkbook::RenameSheet(std::string_view oldName, std::string_view newName) {
    return RenameAt(FindSheet(text::Utf8ToUtf16(oldName)), SheetName(newName));
}

bool CXlsWorkbook::RenameSheet(std::u16string_view oldName, std::u16string_view newName) {
    return RenameAt(FindSheet(std::u16string(oldName)), SheetName(newName));
}

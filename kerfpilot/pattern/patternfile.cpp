/*
 * Reads, writes, creates and lists pattern files and checks the values they hold.
 * EncodePatternFile and DecodePatternFile lay out the same fields in the same order: magic, sheet
 * values, remaining count, utilisation, boards, trim, material, then layers. A read decodes into a
 * separate PatternFileContent and touches the model only once the whole file has been accepted.
 * ReadPatternCounts and WriteRemainingCount touch only the first kPatternCountsEnd bytes, so the
 * counts must stay at their fixed offsets. ListPatternFiles uses the name check and the counts
 * read to pick a plan folder's patterns.
 */
#include "kerfpilot/pattern/patternfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/text/bytecodec.h"
#include "platform/text/files.h"
#include "platform/text/strings.h"

namespace {

constexpr double kNewPatternThickness = 14.0;
constexpr char kNewPatternMaterial[] = "NONE";

// Header values are checked first, then each layer in turn; the loop ends at the first non-empty
// error, so only one reason is reported.
std::string CheckSheetValues(const PatternFileContent& content) {
    std::string error = CheckHeaderValues(content);
    for (std::size_t i = 0; i < content.Layers.size() && error.empty(); ++i)
        error = CheckLayerValues(content.Layers[i], static_cast<int>(i));
    return error;
}

}  // namespace

// The values the cutting groups and the label output compute with; the boards' own values are
// checked as they are read.
std::string CheckHeaderValues(const PatternFileContent& content) {
    std::string error;
    // Each field is checked only while no error has been found, so the reason names the first
    // field in this order that is out of range.
    for (const auto& [field, value] : {std::pair{"板材长度", content.SheetLength},
                                       {"板材宽度", content.SheetWidth},
                                       {"厚度", content.Thickness},
                                       {"锯片宽度", content.Kerf},
                                       {"裁边值", content.Trim}}) {
        if (error.empty())
            error = CheckMillimetres(field, value);
    }
    for (const auto& [field, value] :
         {std::pair{"重复数量", content.PlannedCount}, {"未加工数量", content.RemainingCount}}) {
        if (error.empty())
            error = CheckCount(field, value);
    }
    return error;
}

std::string CheckLayerValues(const LayerRecord& layer, int index) {
    // The index goes into the reason so a bad layer can be found, e.g. index 2 names layer 2.
    return CheckCount("图层" + std::to_string(index) + "的包含板数", layer.SheetCount);
}

std::string EncodePatternFile(PatternModel& model) {
    // The model itself is changed before encoding, so what it holds after a save is what the bytes
    // hold: no pending preview cut, a material one UTF-16 unit short of its field, and LayerCount
    // equal to the layers written.
    model.ClearPreviewCut();
    model.Material = text::TruncateToUtf16Units(model.Material, kMaterialUnits - 1);
    model.LayerCount = static_cast<std::int32_t>(model.Layers.size());
    // The layer block size depends on the finished-part count, which DecodePatternFile derives
    // from the decoded boards in the same way.
    const int partCount = CountFinishedParts(model.Boards);
    std::string bytes;
    // Only a capacity hint; the writer grows the string as needed.
    bytes.reserve(128 + kBoardRecordSize * model.Boards.size() +
                  model.Layers.size() * LayerBlockSize(partCount));
    text::ByteWriter writer(bytes);
    writer.PutInt32(kPatternFileMagic);
    EncodeSheetValues(model, writer);
    // RemainingCount follows the sheet values, so it lands at kRemainingCountOffset (40) only
    // while the sheet values end at that offset, with PlannedCount at 36; WriteRemainingCount and
    // ReadPatternCounts rely on this.
    writer.PutInt32(model.RemainingCount);
    writer.PutFloat(model.Utilisation);
    writer.PutInt32(static_cast<std::int32_t>(model.Boards.size()));
    EncodeBoards(model.Boards, writer);
    writer.PutDouble(model.Trim);
    writer.PutUtf16Field(model.Material, kMaterialUnits);
    writer.PutInt32(model.LayerCount);
    EncodeLayers(model.Layers, partCount, writer);
    return bytes;
}

bool DecodePatternFile(std::string_view bytes, PatternFileContent& content, std::string& error) {
    text::ByteReader reader(bytes);
    // Ok is tested after the read, so a buffer shorter than four bytes is also refused here.
    if (reader.GetInt32() != kPatternFileMagic || !reader.Ok()) {
        error = "不是图案文件（缺少文件标识）";
        return false;
    }
    DecodeSheetValues(reader, content);
    content.RemainingCount = reader.GetInt32();
    content.Utilisation = reader.GetFloat();
    const std::int32_t boardCount = reader.GetInt32();
    if (!reader.Ok()) {
        error = "文件头不完整";
        return false;
    }
    // A file needs at least one board, which LoadPatternFileContent relies on when it makes the
    // last board current.
    if (boardCount < 1) {
        error = "图案中没有子板";
        return false;
    }
    if (!DecodeBoards(reader, boardCount, content.Boards, error))
        return false;
    content.Trim = reader.GetDouble();
    content.Material = reader.GetUtf16Field(kMaterialUnits);
    // Reads after a failed read only leave the reader not Ok, so one check after trim, material
    // and layer count covers all three.
    const std::int32_t layerCount = reader.GetInt32();
    if (!reader.Ok()) {
        error = "文件在图层数据之前结束";
        return false;
    }
    if (!DecodeLayers(reader, layerCount, CountFinishedParts(content.Boards), content.Layers,
                      error))
        return false;
    // Nothing follows the layers: more bytes mean the counts do not describe this file.
    if (reader.Remaining() != 0) {
        error = "各项数量与文件长度不符";
        return false;
    }
    // Range checks run only after the whole structure has decoded.
    error = CheckSheetValues(content);
    return error.empty();
}

void LoadPatternFileContent(PatternFileContent&& content, PatternModel& model) {
    model.RemainingCount = content.RemainingCount;
    model.Trim = content.Trim;
    model.Material = std::move(content.Material);
    // The board count is at least one after a successful decode, so the current index is never
    // negative.
    content.CurrentBoard = static_cast<std::int32_t>(content.Boards.size()) - 1;
    // RemainingCount, Trim and Material are taken first, Material by move, because the rest of the
    // content is moved into the snapshot after them.
    model.LoadSnapshot(std::move(content));
}

PatternNames NamesFromPatternPath(const std::filesystem::path& path) {
    const std::string fileName = path.filename().string();
    // With no '.' in the name, rfind gives npos and the whole file name is the pattern name.
    return PatternNames{path.parent_path().filename().string(),
                        fileName.substr(0, fileName.rfind('.'))};
}

int ReadPatternFile(const std::filesystem::path& path, PatternModel& model, std::string* error) {
    std::string bytes;
    PatternFileContent content;
    std::string reason;
    if (!files::ReadWholeFile(path, bytes))
        reason = "无法打开";
    else if (!DecodePatternFile(bytes, content, reason) && reason.empty())
        reason = "已损坏";
    if (!reason.empty()) {
        if (error)
            *error = "图案文件 " + path.string() + "：" + reason;
        return 0;
    }

    // The model is cleared only now, so a failed read leaves it as it was.
    model.Clear();
    model.ResetUndo();
    LoadPatternFileContent(std::move(content), model);
    // Clear and loading leave the model marked modified; a freshly read file is not.
    model.Modified = 0;
    // The loaded file becomes the first undo state, after ResetUndo has dropped the old ones.
    model.PushUndoState();
    return 1;
}

int WritePatternFile(const std::filesystem::path& path, PatternModel& model,
                     std::error_code* error) {
    // An unmodified model is not written and counts as success.
    if (!model.Modified)
        return 1;
    if (!files::ReplaceFile(path, EncodePatternFile(model))) {
        if (error)
            error->assign(errno, std::generic_category());
        return 0;
    }
    model.Modified = 0;
    return 1;
}

int CreatePatternFile(const std::filesystem::path& path, PatternModel& model,
                      const DefaultSettings& defaults) {
    // Created without truncating: the old content is replaced only by a complete new file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    // Only whether the file can be created or opened is tested; the descriptor is closed at once
    // and the content comes from the write below.
    if (fd < 0)
        return 0;
    ::close(fd);
    model.Clear();
    // With full set to 1, Init lays a bare sheet of the default size, plans one sheet and marks
    // the model modified, so the following write always has something to write.
    model.Init(defaults.DefaultBoardLength, defaults.DefaultBoardWidth, defaults.BladeThickness,
               kNewPatternThickness, 0, kNewPatternMaterial, 1, 1);
    // Its result is not passed on; a failed write leaves Modified set.
    WritePatternFile(path, model);
    return 1;
}

bool HasPatternExtension(const std::filesystem::path& path) {
    const std::string fileName = path.filename().string();
    const auto dot = fileName.rfind('.');
    // Only the part from the last '.' is upper-cased and searched, e.g. "door.ncp" gives ".NCP"; a
    // name without '.' is refused.
    return dot != std::string::npos &&
           text::UpperAscii(fileName.substr(dot)).find("NCP") != std::string::npos;
}

std::optional<PatternCounts> ReadPatternCounts(const std::filesystem::path& path) {
    // A FIFO or folder under a pattern's name must not stall a listing: it is no pattern.
    const int fd = files::OpenRegularFile(path, files::kNoSizeLimit);
    if (fd < 0)
        return std::nullopt;
    std::string header;
    const bool read = files::ReadAt(fd, 0, kPatternCountsEnd, header);
    ::close(fd);
    // A file shorter than kPatternCountsEnd fails the read, so both counts are present whenever
    // the magic matches.
    if (!read || text::Uint32At(header, 0) != static_cast<std::uint32_t>(kPatternFileMagic))
        return std::nullopt;
    return PatternCounts{static_cast<std::int32_t>(text::Uint32At(header, kPlannedCountOffset)),
                         static_cast<std::int32_t>(text::Uint32At(header, kRemainingCountOffset))};
}

bool WriteRemainingCount(const std::filesystem::path& path, std::int32_t remaining,
                         std::error_code* error) {
    // errno is captured at the failing call, before close can change it.
    const auto keepError = [error] {
        if (error)
            *error = std::error_code(errno, std::generic_category());
    };
    // O_NONBLOCK keeps the open from waiting on a FIFO, which fstat then refuses as not regular.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        keepError();
        return false;
    }
    struct stat status {};
    std::string header;
    bool written = false;
    // A file that is not regular, is too short or lacks the magic yields false without an error
    // code and is not written.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        files::ReadAt(fd, 0, kPatternCountsEnd, header) &&
        text::Uint32At(header, 0) == static_cast<std::uint32_t>(kPatternFileMagic)) {
        std::string count;
        text::ByteWriter(count).PutInt32(remaining);
        // Only the four count bytes at kRemainingCountOffset change; the rest of the file is left
        // as it is.
        written = ::pwrite(fd, count.data(), count.size(), kRemainingCountOffset) == 4;
        if (!written)
            keepError();
    }
    ::close(fd);
    return written;
}

std::vector<PatternFileEntry> ListPatternFiles(const std::filesystem::path& planFolder) {
    std::vector<PatternFileEntry> patterns;
    std::error_code error;
    // A folder that cannot be listed leaves the iterator at its end, giving an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(planFolder, error)) {
        const std::filesystem::path& path = entry.path();
        // The cheap name check comes first, so only candidate files are opened and read.
        if (!HasPatternExtension(path))
            continue;
        if (const auto counts = ReadPatternCounts(path))
            patterns.push_back({path, NamesFromPatternPath(path).PatternName, *counts});
    }
    // Directory order is not fixed, so the list is sorted by file name ignoring letter case.
    std::sort(patterns.begin(), patterns.end(), [](const auto& a, const auto& b) {
        return text::LessWithoutCase(a.Path.filename().string(), b.Path.filename().string());
    });
    return patterns;
}

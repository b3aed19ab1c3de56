// The undo/redo store: whole states appended to one file in the user's own temporary folder,
// found again through their offsets. The file lives as long as the model that owns it.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kerfpilot/base/appfolder.h"
#include "kerfpilot/pattern/patternmodel.h"
#include "platform/text/bytecodec.h"
#include "platform/text/files.h"

namespace {

// Names the store may take, its own first: what holds one name cannot hold them all.
constexpr int kStoreNames = 8;

enum class StoreOpening { Opened, OtherOwner, NameBlocked };

// What holds the name in the user's own folder (a link, a FIFO, a folder, a file that is another
// user's or has further names) can only have been put there by the user: it gives way when it can
// go without anything it leads to or holds being touched. A folder goes only when empty.
bool GiveWay(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT;
    return (S_ISDIR(status.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0;
}

// Opens the store at this name for this model alone: the lock is taken before anything is
// truncated, so a second model never empties the owner's history. Only a regular file of the
// user's with no other name is taken over: emptying a file of several names would empty the
// user's file elsewhere.
StoreOpening OpenStoreAt(const std::filesystem::path& path, int& fd) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid()) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                fd = -1;
                return StoreOpening::OtherOwner;
            }
            if (status.st_nlink == 1 && ::ftruncate(fd, 0) == 0)
                return StoreOpening::Opened;
        }
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!GiveWay(path))
            break;
    }
    return StoreOpening::NameBlocked;
}

// The store at its own name, or beside what holds that name; -1 when another model owns it.
int OpenOwnedStore(const std::filesystem::path& folder, std::filesystem::path& path) {
    for (int alternative = 0; alternative < kStoreNames; ++alternative) {
        path = folder / UndoStoreName(AppFolder(), alternative);
        int fd = -1;
        if (OpenStoreAt(path, fd) != StoreOpening::NameBlocked)
            return fd;
    }
    return -1;
}

// The store goes with its owner, unless its name has meanwhile passed to another file.
void RemoveStore(int fd, const std::filesystem::path& path) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlink(path.c_str());
}

}  // namespace

void EncodeSheetValues(const PatternModel& model, text::ByteWriter& writer) {
    writer.PutDouble(model.SheetLength);
    writer.PutDouble(model.SheetWidth);
    writer.PutDouble(model.Thickness);
    writer.PutDouble(model.Kerf);
    writer.PutInt32(model.PlannedCount);
}

void DecodeSheetValues(text::ByteReader& reader, PatternSnapshot& snapshot) {
    snapshot.SheetLength = reader.GetDouble();
    snapshot.SheetWidth = reader.GetDouble();
    snapshot.Thickness = reader.GetDouble();
    snapshot.Kerf = reader.GetDouble();
    snapshot.PlannedCount = reader.GetInt32();
}

std::string EncodeSnapshot(PatternModel& model) {
    model.LayerCount = static_cast<std::int32_t>(model.Layers.size());
    const int partCount = CountFinishedParts(model.Boards);
    std::string bytes;
    bytes.reserve(52 + kBoardRecordSize * model.Boards.size() +
                  model.Layers.size() * LayerBlockSize(partCount));
    text::ByteWriter writer(bytes);
    EncodeSheetValues(model, writer);
    writer.PutFloat(model.Utilisation);
    writer.PutInt32(static_cast<std::int32_t>(model.Boards.size()));
    EncodeBoards(model.Boards, writer);
    writer.PutInt32(model.CurrentBoard);
    writer.PutInt32(model.LayerCount);
    EncodeLayers(model.Layers, partCount, writer);
    return bytes;
}

bool DecodeSnapshot(std::string_view bytes, PatternSnapshot& snapshot) {
    text::ByteReader reader(bytes);
    DecodeSheetValues(reader, snapshot);
    snapshot.Utilisation = reader.GetFloat();
    std::string error;
    if (!DecodeBoards(reader, reader.GetInt32(), snapshot.Boards, error))
        return false;
    snapshot.CurrentBoard = reader.GetInt32();
    const std::int32_t layerCount = reader.GetInt32();
    return reader.Ok() &&
           DecodeLayers(reader, layerCount, CountFinishedParts(snapshot.Boards), snapshot.Layers,
                        error) &&
           reader.Ok();
}

PatternModel::~PatternModel() {
    if (UndoFile >= 0) {
        RemoveStore(UndoFile, UndoPath);
        ::close(UndoFile);
    }
}

int PatternModel::OpenUndoFile() {
    if (UndoFile >= 0)
        ::close(UndoFile);
    const std::filesystem::path folder = StationTemporaryFolder();
    UndoPath.clear();
    UndoFile = folder.empty() ? -1 : OpenOwnedStore(folder, UndoPath);
    UndoOpen = UndoFile >= 0 ? 1 : 0;
    UndoIndex = -1;
    UndoCount = 0;
    UndoOffsets.clear();
    UndoState = 0;
    return UndoOpen;
}

int PatternModel::ResetUndo() {
    if (UndoOpen) {
        UndoIndex = -1;
        UndoCount = 0;
        UndoOffsets.clear();
        UndoState = 0;
    }
    return UndoRedoState();
}

int PatternModel::UndoRedoState() {
    const bool consistent = UndoOpen && !UndoOffsets.empty() && UndoCount > 1 &&
                            UndoCount == std::ssize(UndoOffsets) && UndoIndex >= 0 &&
                            UndoIndex < UndoCount;
    if (!consistent)
        UndoState = 0;
    else if (UndoIndex == UndoCount - 1)
        UndoState = 1;
    else if (UndoIndex == 0)
        UndoState = 2;
    else
        UndoState = 3;
    return UndoState;
}

int PatternModel::PushUndoState() {
    if (UndoIndex >= UndoCount)
        return 0;
    if (UndoOpen) {
        if (UndoIndex < 0) {
            UndoOffsets.clear();
        } else if (UndoIndex < UndoCount - 1) {
            // States ahead of the current one were left by undo: a new edit discards them. A
            // failed cut only leaves unused bytes before the new state.
            [[maybe_unused]] const int cut = ::ftruncate(UndoFile, UndoOffsets[UndoIndex + 1]);
            UndoOffsets.resize(UndoIndex + 1);
        }
        const off_t end = ::lseek(UndoFile, 0, SEEK_END);
        if (end >= 0 && WriteState())
            UndoOffsets.push_back(end);
        UndoCount = static_cast<std::int32_t>(UndoOffsets.size());
        UndoIndex = UndoCount - 1;
    }
    return UndoRedoState();
}

int PatternModel::WriteState() {
    if (!UndoOpen)
        return 0;
    const off_t start = ::lseek(UndoFile, 0, SEEK_CUR);
    if (start < 0)
        return 0;
    if (!files::WriteAll(UndoFile, EncodeSnapshot(*this))) {
        // A half-written state would be read back as the next one's start.
        if (::ftruncate(UndoFile, start) != 0 || ::lseek(UndoFile, start, SEEK_SET) < 0)
            UndoOpen = 0;
        return 0;
    }
    return UndoOpen;
}

int PatternModel::StepUndo(int step) {
    const int target = UndoIndex + step;
    if (target < 0 || target >= std::ssize(UndoOffsets))
        return 0;
    const std::int64_t start = UndoOffsets[target];
    std::int64_t end = 0;
    if (target + 1 < UndoCount) {
        end = UndoOffsets[target + 1];
    } else {
        struct stat status {};
        if (::fstat(UndoFile, &status) != 0)
            return 0;
        end = status.st_size;
    }
    std::string bytes;
    PatternSnapshot snapshot;
    if (end < start ||
        !files::ReadAt(UndoFile, start, static_cast<std::size_t>(end - start), bytes) ||
        !DecodeSnapshot(bytes, snapshot))
        return 0;  // the pattern stays as it is rather than being lost to a damaged state

    UndoIndex = target;
    Clear();
    LoadSnapshot(std::move(snapshot));
    return UndoRedoState();
}

void PatternModel::LoadSnapshot(PatternSnapshot&& snapshot) {
    SheetLength = snapshot.SheetLength;
    SheetWidth = snapshot.SheetWidth;
    Thickness = snapshot.Thickness;
    Kerf = snapshot.Kerf;
    PlannedCount = snapshot.PlannedCount;
    Utilisation = snapshot.Utilisation;
    Boards = std::move(snapshot.Boards);
    SyncBoardCount();
    CurrentBoard = snapshot.CurrentBoard;
    Layers = std::move(snapshot.Layers);
    LayerCount = static_cast<std::int32_t>(Layers.size());
}

int PatternModel::Undo() {
    if (UndoState != 1 && UndoState != 3)
        return 0;
    return StepUndo(-1);
}

int PatternModel::Redo() {
    if (UndoState != 2 && UndoState != 3)
        return 0;
    return StepUndo(+1);
}

/*
 * Keeps the import's column choice between runs as a fixed-size file in the application folder's
 * ini directory, one int32 per column. Loading falls back to an all-zero map whenever the file is
 * absent or not exactly that size, and RequiredColumnsNotChosen names the three columns without
 * which no row can be nested.
 */
#include "kerfpilot/editor/importcolumnmap.h"

#include <string>
#include <system_error>

#include "platform/text/bytecodec.h"
#include "platform/text/files.h"

namespace {

// Four bytes per column, 20 in all; a file of any other size leaves the defaults.
constexpr std::uintmax_t kMapBytes = 4 * kListColumnCount;

}  // namespace

std::filesystem::path ColumnMapPath(const std::filesystem::path& appFolder) {
    return appFolder / "ini" / "init_import_list.dat";
}

ImportColumnMap LoadColumnMap(const std::filesystem::path& appFolder) {
    const std::filesystem::path path = ColumnMapPath(appFolder);
    std::error_code error;
    std::string bytes;
    ImportColumnMap map{};
    // The size is checked both on disk and after reading, so a file that changes in between still
    // never fills only part of the map.
    if (!std::filesystem::is_regular_file(path, error) ||
        std::filesystem::file_size(path, error) != kMapBytes ||
        !files::ReadWholeFile(path, bytes) || bytes.size() != kMapBytes) {
        return map;
    }
    text::ByteReader reader(bytes);
    for (std::int32_t& column : map) {
        column = reader.GetInt32();
    }
    return map;
}

bool SaveColumnMap(const std::filesystem::path& appFolder, const ImportColumnMap& map) {
    std::string bytes;
    text::ByteWriter writer(bytes);
    for (const std::int32_t column : map) {
        writer.PutInt32(column);
    }
    return files::ReplaceFile(ColumnMapPath(appFolder), bytes);
}

std::vector<ListColumn> RequiredColumnsNotChosen(const ImportColumnMap& map) {
    std::vector<ListColumn> missing;
    for (const ListColumn column : {kLengthColumn, kWidthColumn, kQuantityColumn}) {
        // A negative number counts as unchosen, just like 0.
        if (map[column] <= 0) {
            missing.push_back(column);
        }
    }
    return missing;
}

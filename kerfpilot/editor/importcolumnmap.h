#pragma once
// Which columns of a cutting list hold a board's length, width, quantity, material and
// thickness: 1-based column numbers, 0 for none, kept between imports in
// ini/init_import_list.dat (five little-endian int32, 20 bytes).

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

enum ListColumn { kLengthColumn, kWidthColumn, kQuantityColumn, kMaterialColumn, kThicknessColumn };
constexpr int kListColumnCount = 5;

using ImportColumnMap = std::array<std::int32_t, kListColumnCount>;

std::filesystem::path ColumnMapPath(const std::filesystem::path& appFolder);
// The stored numbers; all 0 when the file is missing or not exactly 20 bytes.
ImportColumnMap LoadColumnMap(const std::filesystem::path& appFolder);
// False when the file cannot be written; an existing file then stays as it was.
bool SaveColumnMap(const std::filesystem::path& appFolder, const ImportColumnMap& map);

// The columns an import cannot do without (length, width, quantity) that have no number: every
// row of the list would be left out for them.
std::vector<ListColumn> RequiredColumnsNotChosen(const ImportColumnMap& map);

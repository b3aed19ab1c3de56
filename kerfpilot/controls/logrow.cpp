#include "kerfpilot/controls/logrow.h"

namespace {

constexpr char kSpace = ' ';

// The token at position, past any spaces before it; position moves past it.
std::string_view NextToken(std::string_view line, std::size_t& position) {
    position = line.find_first_not_of(kSpace, position);
    if (position == std::string_view::npos) {
        position = line.size();
        return {};
    }
    const auto end = std::min(line.find(kSpace, position), line.size());
    const auto token = line.substr(position, end - position);
    position = end;
    return token;
}

}  // namespace

std::vector<std::string> SplitLogRow(std::string_view line) {
    std::vector<std::string> cells;
    std::size_t position = 0;
    for (int field = 0; field < 2; ++field) {
        const auto token = NextToken(line, position);
        if (token.empty()) {
            return cells;
        }
        cells.emplace_back(token);
    }
    if (position < line.size()) {
        cells.emplace_back(line.substr(position + 1));
    }
    return cells;
}

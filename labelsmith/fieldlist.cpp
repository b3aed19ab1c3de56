/*
 * Splits a names line and a values line into field lists, and keeps the lists only when both hold
 * the same number of fields.
 */
#include "labelsmith/fieldlist.h"

std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t position = 0;
    // Each comma met at the cursor adds a NONE and an empty line gives no fields; for example
    // ",a,,b," gives NONE, a, NONE, b.
    while (position < line.size()) {
        if (line[position] == ',') {
            fields.emplace_back("NONE");
            ++position;
            continue;
        }
        const std::size_t comma = line.find(',', position);
        const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
        fields.emplace_back(line.substr(position, end - position));
        position = end + 1;
    }
    return fields;
}

void FieldList::Clear() {
    *this = FieldList{};
}

bool FieldList::SetLines(std::string namesLine, std::string valuesLine) {
    NamesLine = std::move(namesLine);
    ValuesLine = std::move(valuesLine);
    Names = SplitFields(NamesLine);
    Values = SplitFields(ValuesLine);
    if (Names.size() == Values.size()) {
        return true;
    }
    Names.clear();
    Values.clear();
    return false;
}

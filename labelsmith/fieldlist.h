#pragma once
// A label's data fields: a line of comma-separated names and a line of sample values.

#include <string>
#include <string_view>
#include <vector>

// Splits a comma list: an empty field becomes "NONE", a trailing comma adds no field.
std::vector<std::string> SplitFields(std::string_view line);

struct FieldList {
    std::string NamesLine;
    std::string ValuesLine;
    std::vector<std::string> Names;
    std::vector<std::string> Values;

    void Clear();
    // Takes both lines and splits them; when the counts differ both lists end empty (the lines
    // keep what was given). Returns whether the counts matched.
    bool SetLines(std::string namesLine, std::string valuesLine);
};

#pragma once
// The CSV sample data file: line 1 the field names, line 2 the sample values.

#include <filesystem>

#include "labelsmith/fieldlist.h"

enum class SampleDataResult {
    Loaded,
    CannotOpen,     // the lists are left empty; nothing to tell the user
    CountMismatch,  // names and values differ in count; both lists are left empty
    // A line the label format file cannot hold; both lists are left empty.
    NamesTooLong,
    ValuesTooLong,
};

SampleDataResult ReadSampleDataFile(const std::filesystem::path& path, FieldList& fields);

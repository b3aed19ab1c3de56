#pragma once
// The CSV sample data file: line 1 the field names, line 2 the sample values.

#include <filesystem>
#include <system_error>

#include "labelsmith/fieldlist.h"

enum class SampleDataResult {
    Loaded,
    CannotOpen,     // no regular file of at most files::kMaxSiteFileBytes; the lists are left empty
    CountMismatch,  // names and values differ in count; both lists are left empty
    // A line the label format file cannot hold; both lists are left empty.
    NamesTooLong,
    ValuesTooLong,
};

// A file that cannot be opened sets error, when given, to why.
SampleDataResult ReadSampleDataFile(const std::filesystem::path& path, FieldList& fields,
                                    std::error_code* error = nullptr);

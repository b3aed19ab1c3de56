#include "tests/support/scopedtemporaryfolder.h"

#include <stdlib.h>

ScopedTemporaryFolder::ScopedTemporaryFolder(const std::filesystem::path& folder) {
    if (const char* previous = getenv("TMPDIR")) {
        previous_ = previous;
    }
    std::filesystem::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
}

ScopedTemporaryFolder::~ScopedTemporaryFolder() {
    if (previous_) {
        setenv("TMPDIR", previous_->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

/*
 * Saves TMPDIR and XDG_RUNTIME_DIR, points TMPDIR at the folder (creating it if missing) and
 * unsets XDG_RUNTIME_DIR, then puts both back as they were when the object is destroyed.
 */
#include "tests/support/scopedtemporaryfolder.h"

#include <stdlib.h>

namespace {

// nullopt marks a variable that was unset, so Restore unsets it rather than setting it.
std::optional<std::string> Variable(const char* name) {
    const char* value = getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

}  // namespace

ScopedTemporaryFolder::ScopedTemporaryFolder(const std::filesystem::path& folder)
    : previous_(Variable("TMPDIR")), previousRuntime_(Variable("XDG_RUNTIME_DIR")) {
    std::filesystem::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
}

ScopedTemporaryFolder::~ScopedTemporaryFolder() {
    Restore("TMPDIR", previous_);
    Restore("XDG_RUNTIME_DIR", previousRuntime_);
}

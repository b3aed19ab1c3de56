/*
 * Sets read-and-enter modes on the folder and each folder below it; a root process then switches
 * its effective user to kNobody so the modes hold. The destructor takes root back first, then
 * restores owner write.
 */
#include "tests/support/readonlyfolder.h"

#include <unistd.h>

#include <stdexcept>

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
    using std::filesystem::perms;
    SetFolderModes(perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                   perms::others_read | perms::others_exec);
    if (geteuid() == 0) {
        if (seteuid(kNobody) != 0) {
            throw std::runtime_error("cannot leave root for a read-only folder");
        }
        droppedRoot_ = true;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Root comes back before the modes are restored, since they were changed before leaving root
    // and kNobody may not own the folders.
    if (droppedRoot_) {
        (void)!seteuid(0);
    }
    SetFolderModes(std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
}

void ReadOnlyFolder::SetFolderModes(std::filesystem::perms perms) const {
    std::error_code error;
    std::filesystem::permissions(folder_, perms, error);
    // Errors land in error and go unchecked, so a failure skips or ends the walk quietly rather
    // than throwing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, error)) {
        // Files keep their modes; without write on their folder they still cannot be created,
        // removed or renamed.
        if (entry.is_directory(error)) {
            std::filesystem::permissions(entry.path(), perms, error);
        }
    }
}

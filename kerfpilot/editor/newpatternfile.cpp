#include "kerfpilot/editor/newpatternfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/files.h"

std::optional<std::filesystem::path> WriteNewPatternFile(UniquePatternNames& names,
                                                         std::string& base, PatternModel& model,
                                                         std::filesystem::path& failedPath,
                                                         std::error_code& why) {
    const std::string name = names.Next(base);
    const std::filesystem::path path = names.Folder() / (name + ".NCP");
    // A new name has no earlier content to keep safe, so the bytes go straight into it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        why.assign(errno, std::generic_category());
        failedPath = path;
        return std::nullopt;
    }
    errno = 0;  // a write that takes no bytes sets none
    const bool written = files::WriteAll(fd, EncodePatternFile(model));
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        error = errno;
    }
    if (!written || error != 0) {
        ::unlink(path.c_str());
        why.assign(error, std::generic_category());
        failedPath = path;
        return std::nullopt;
    }
    names.Made(name);
    return path;
}

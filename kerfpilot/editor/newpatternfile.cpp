#include "kerfpilot/editor/newpatternfile.h"

#include <fcntl.h>
#include <unistd.h>

#include "kerfpilot/pattern/patternfile.h"
#include "platform/text/files.h"

std::optional<std::filesystem::path> WriteNewPatternFile(UniquePatternNames& names,
                                                         std::string& base, PatternModel& model,
                                                         std::filesystem::path& failedPath) {
    const std::string name = names.Next(base);
    const std::filesystem::path path = names.Folder() / (name + ".NCP");
    // A new name has no earlier content to keep safe, so the bytes go straight into it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        failedPath = path;
        return std::nullopt;
    }
    const bool written = files::WriteAll(fd, EncodePatternFile(model));
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        failedPath = path;
        return std::nullopt;
    }
    names.Made(name);
    return path;
}

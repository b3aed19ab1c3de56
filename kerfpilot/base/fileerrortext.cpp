/*
 * Turns a std::error_code into a short Chinese reason for the user, and from it builds either a
 * dialog text, with what, path and reason on separate lines, or a one-line log entry.
 */
#include "kerfpilot/base/fileerrortext.h"

#include <cerrno>

std::string FileErrorText(const std::error_code& error, FileAccess access) {
    // Values from other categories are not errno numbers, so they are not looked up in the table
    // below.
    if (error.category() != std::generic_category() && error.category() != std::system_category()) {
        return "未知原因";
    }
    switch (error.value()) {
        case 0:
            return "未知原因";
        case EACCES:
        case EPERM:
            // The same errno gets a read or a write wording, depending on the access the caller
            // reports.
            return access == FileAccess::Read ? "没有读取权限" : "没有写入权限";
        case ENOENT:
            return "文件或文件夹不存在";
        case EEXIST:
            return "同名文件或文件夹已存在";
        case ENOTEMPTY:
            return "文件夹不是空的";
        case ENOSPC:
            return "磁盘空间已满";
        case EROFS:
            return "磁盘为只读";
        case EBUSY:
        case ETXTBSY:
            return "文件正在使用中";
        case ENAMETOOLONG:
            return "名称太长";
        case ENOTDIR:
            return "路径中有一项不是文件夹";
        case EISDIR:
            return "目标是一个文件夹";
        case EXDEV:
            return "不能跨磁盘移动";
        case EIO:
            return "磁盘读写错误";
        case ESPIPE:
            return "不是普通文件（管道或设备）";
        case EFBIG:
            return "文件太大";
        default:
            // Errno values not listed here show their number, so the reason can still be traced.
            return "系统错误 " + std::to_string(error.value());
    }
}

std::string FileFailureText(const std::string& what, const std::filesystem::path& path,
                            const std::error_code& error, FileAccess access) {
    std::string text = what + '\n' + path.string();
    if (error) {
        text += "\n原因：" + FileErrorText(error, access);
    }
    return text;
}

std::string FileFailureLine(const std::string& what, const std::filesystem::path& path,
                            const std::error_code& error, FileAccess access) {
    // The path follows `what` with no separator; the reason is added only when `error` is set.
    std::string line = what + path.string();
    if (error) {
        line += "，原因：" + FileErrorText(error, access);
    }
    return line;
}

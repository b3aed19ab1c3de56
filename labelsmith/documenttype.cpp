/*
 * Registers the ".fmt" document type under a user data folder. DocumentTypeFolders names the
 * mime/packages and applications folders under it. RegisterDocumentType creates them and writes a
 * shared-MIME package there, plus a desktop entry whose Exec line comes from DesktopExec.
 */
#include "labelsmith/documenttype.h"

#include "platform/text/files.h"

std::string DesktopExec(const std::filesystem::path& program) {
    std::string quoted = "\"";
    for (const char c : program.string()) {
        // Each of these gets two backslashes, one taken off when the desktop file's string is read
        // and one by the Exec quoting: the path /opt/a$b is written as "/opt/a\\$b" %f.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += "\\\\";  // the escape itself escaped for the desktop file's string
        }
        if (c == '%') {
            quoted += '%';  // a literal percent, not a field code
        }
        quoted += c;
    }
    // The %f field code hands the opened file to the program as one argument.
    return quoted + "\" %f";
}

namespace {

std::filesystem::path MimePackages(const std::filesystem::path& dataHome) {
    return dataHome / "mime" / "packages";
}

std::filesystem::path DesktopEntries(const std::filesystem::path& dataHome) {
    return dataHome / "applications";
}

}  // namespace

std::vector<std::filesystem::path> DocumentTypeFolders(const std::filesystem::path& dataHome) {
    if (dataHome.empty()) {
        return {};
    }
    return {MimePackages(dataHome), DesktopEntries(dataHome)};
}

bool RegisterDocumentType(const std::filesystem::path& dataHome,
                          const std::filesystem::path& program) {
    if (dataHome.empty()) {
        return false;
    }
    const std::string mime = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type=")") + kDocumentMimeType +
                             R"(">
    <comment>Labelsmith Files</comment>
    <glob pattern="*.fmt"/>
  </mime-type>
</mime-info>
)";
    const std::string desktop = std::string(
                                    "[Desktop Entry]\nType=Application\nName=Labelsmith\n"
                                    "Comment=标签格式编辑软件\nExec=") +
                                DesktopExec(program) + "\nMimeType=" + kDocumentMimeType +
                                ";\nTerminal=false\n";
    std::error_code error;
    for (const std::filesystem::path& folder : DocumentTypeFolders(dataHome)) {
        // Failures to create a folder are ignored here; they show up as a failed ReplaceFile
        // below.
        std::filesystem::create_directories(folder, error);
    }
    // The desktop entry is written only after the MIME package has been written.
    return files::ReplaceFile(MimePackages(dataHome) / "labelsmith.xml", mime) &&
           files::ReplaceFile(DesktopEntries(dataHome) / "labelsmith.desktop", desktop);
}

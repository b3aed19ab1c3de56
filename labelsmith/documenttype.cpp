#include "labelsmith/documenttype.h"

#include "platform/text/files.h"

std::string DesktopExec(const std::filesystem::path& program) {
    std::string quoted = "\"";
    for (const char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += "\\\\";  // the escape itself escaped for the desktop file's string
        }
        if (c == '%') {
            quoted += '%';  // a literal percent, not a field code
        }
        quoted += c;
    }
    return quoted + "\" %f";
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
    std::filesystem::create_directories(dataHome / "mime" / "packages", error);
    std::filesystem::create_directories(dataHome / "applications", error);
    return files::ReplaceFile(dataHome / "mime" / "packages" / "labelsmith.xml", mime) &&
           files::ReplaceFile(dataHome / "applications" / "labelsmith.desktop", desktop);
}

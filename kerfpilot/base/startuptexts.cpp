/*
 * Each start-up text is a message of Load.txt taken by its position, with the built-in text as the
 * fallback. The log line lives in a function-local static shared by start-up and the document.
 */
#include "kerfpilot/base/startuptexts.h"

void StartupTexts::Load(const std::filesystem::path& appFolder) {
    table_.Read(appFolder, "Load");
}

std::string StartupTexts::AlreadyRunningText() const {
    return table_.Message(0, " 该进程已经启动 ");
}

std::string StartupTexts::AlreadyRunningCaption() const {
    return table_.Message(1, " 错误 ");
}

std::string StartupTexts::CreatingStatusText() const {
    return table_.Message(5, "创建程序...");
}

std::string StartupTexts::LogText() const {
    return table_.Message(12, "系统启动！");
}

std::string& StartupLogText() {
    static std::string text;
    return text;
}

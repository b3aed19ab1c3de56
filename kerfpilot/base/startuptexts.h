#pragma once
// The start-up texts of UI_Language/Load.txt. Only its messages count; message i replaces its
// built-in text only when the file gave more than i messages.

#include <filesystem>
#include <string>

#include "kerfpilot/base/languagetable.h"

class StartupTexts {
public:
    // A missing file leaves every built-in text.
    void Load(const std::filesystem::path& appFolder);
    void Clear() { table_.Clear(); }

    std::string AlreadyRunningText() const;     // text of the already-running box
    std::string AlreadyRunningCaption() const;  // its caption
    std::string CreatingStatusText() const;     // splash status while the document is created
    std::string LogText() const;                // first line of the run's log

private:
    LanguageTable table_;
};

// The first line of the run's log; start-up sets it, the document writes it.
std::string& StartupLogText();

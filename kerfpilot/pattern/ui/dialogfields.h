#pragma once
// What the station's settings dialogs share: the prompt for a field that does not read, and
// their texts from a UI-language file.

#include <wx/dialog.h>

#include <filesystem>
#include <string_view>

#include "kerfpilot/base/languagetable.h"

inline constexpr char kEnterInteger[] = "Please enter an integer.";

// The prompt in a box, then the field focused and selected for the correction.
void PromptField(wxWindow& dialog, int id, std::string_view prompt);

// Reads the dialog class's table from the file when it is empty and applies it: the control
// texts (ids 1 and 2 name OK and Cancel) and the caption.
void ApplyDialogTexts(wxDialog& dialog, SharedLanguageTable& texts,
                      const std::filesystem::path& appFolder, std::string_view fileName);

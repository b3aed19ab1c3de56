#pragma once
// The pattern settings dialog "图案设置" (dialog 171): the sheet's length, width, thickness,
// material, blade thickness (kerf), trim and quantity. OK checks every field and the sheet size;
// a new kerf becomes the station's blade thickness at once. The cutting-list import shows a
// reduced form in which material, thickness, quantity and grain stay fixed.

#include <wx/dialog.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/pattern/patternsettings.h"

class CSetPatternInfo : public wxDialog {
public:
    static constexpr int kLengthId = 1218;
    static constexpr int kWidthId = 1219;
    static constexpr int kThicknessId = 1029;
    static constexpr int kMaterialId = 1221;
    static constexpr int kKerfId = 1030;
    static constexpr int kKeepGrainId = 1217;
    static constexpr int kUtilisationId = 1046;
    static constexpr int kTrimId = 1256;
    static constexpr int kQuantityId = 1334;
    static constexpr int kDefaultsId = 1078;
    static constexpr int kRestoreId = 1330;
    static constexpr int kQuantityLabelId = 1047;

    explicit CSetPatternInfo(wxWindow* parent, DefaultSettings& defaults = StationDefaults());

    // The program folder: the language file and ini/init.dat lie below it.
    void SetBaseFolder(const std::filesystem::path& folder) { baseFolder_ = folder; }
    void SetValues(double length, double width, double kerf, double thickness, int keepGrain,
                   const std::string& material, double trim, float utilisation, int quantity,
                   int plannedCount);
    // Before the dialog is shown: the cutting-list import's form.
    void SetReduced(bool reduced) { values_.Reduced = reduced ? 1 : 0; }

    int ShowModal() override;
    // What OK accepted (or what the dialog was given).
    const PatternSettings& Values() const { return values_; }

    // The one text table of every such dialog, read at the first showing; the editor screens
    // free it when they go.
    static void FreeLanguageTexts();

    void OnOK();
    void OnDefault();
    void OnRestore();

private:
    void CreateControls();
    void InitDialog();
    void HideExtraControls();
    void LoadLanguageTexts();
    void ShowValues();
    // Every field into the values; false after telling the operator which field does not read.
    bool ReadFields();
    bool ReadNumber(int id, double& value, bool inTrimRange);
    std::string Message(std::size_t index, std::string_view builtIn) const;

    static SharedLanguageTable& Texts();

    DefaultSettings& defaults_;
    PatternSettings values_;
    std::filesystem::path baseFolder_;
};

#pragma once
// The property dialogs of the label editor and its about box. Each shows a model of
// labelsmith/propertymodels.h and writes it back on OK only.

#include <wx/dialog.h>

#include "labelsmith/propertymodels.h"

class wxComboBox;

// Dialog ids, which the tests look the windows up by.
namespace dialog_id {
constexpr int kSetLine = 135;
constexpr int kSetStatic = 136;
constexpr int kSetCode = 137;
constexpr int kSetLabel = 139;
constexpr int kAbout = 100;
}  // namespace dialog_id

class CDialogSetLine : public wxDialog {
public:
    CDialogSetLine(wxWindow* parent, LineDialogModel& model);

    // OK: reads the controls into the model; false (the dialog stays) for a refused value.
    bool TransferDataFromWindow() override;

private:
    LineDialogModel& model_;
};

class CDialogSetStatic : public wxDialog {
public:
    CDialogSetStatic(wxWindow* parent, TextDialogModel& model);

    // OK: reads the controls into the model; false (the dialog stays) for a refused value.
    bool TransferDataFromWindow() override;

private:
    TextDialogModel& model_;
};

class CDialogSetCode : public wxDialog {
public:
    CDialogSetCode(wxWindow* parent, BarcodeDialogModel& model);

    // OK: reads the controls into the model; false (the dialog stays) for a refused value.
    bool TransferDataFromWindow() override;

private:
    BarcodeDialogModel& model_;
};

class CDialogSetLabel : public wxDialog {
public:
    CDialogSetLabel(wxWindow* parent, LabelSizeModel& model);

    // OK: reads the controls into the model; false (the dialog stays) for a refused value.
    bool TransferDataFromWindow() override;

private:
    LabelSizeModel& model_;
};

class CLabelsmithAboutDialog : public wxDialog {
public:
    explicit CLabelsmithAboutDialog(wxWindow* parent);
};

// Control ids of the dialogs.
namespace control_id {
constexpr int kLineWidth = 1000;
constexpr int kLabelWidth = 1002;
constexpr int kText = 1003;
constexpr int kRotation0 = 1004;
constexpr int kTextRotation90 = 1005;
constexpr int kTextRotation180 = 1006;
constexpr int kTextRotation270 = 1007;
constexpr int kCentred = 1008;
constexpr int kLabelHeight = 1003;
constexpr int kPrintDigits = 1008;
constexpr int kSymbology = 1009;
constexpr int kCodeRotation90 = 1011;
constexpr int kCodeRotation180 = 1012;
constexpr int kCodeRotation270 = 1013;
constexpr int kField = 1014;
constexpr int kValue = 1015;
}  // namespace control_id

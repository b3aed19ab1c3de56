#pragma once
// The manual-layout screen "人工下料" (F5): the editor screen without nesting.

#include "kerfpilot/editor/ui/editorscreen.h"

class CFormViewF5 : public CEditorScreen {
public:
    CFormViewF5(wxWindow* parent, CKerfpilotDoc& document);

private:
    static int armedToolIndex_;
};

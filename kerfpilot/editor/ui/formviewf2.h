#pragma once
// The nesting screen "自动排料" (F2), shown at start-up: the editor screen with the pending-board
// list and its own nesting job, which follows the sheet of the open pattern.

#include "kerfpilot/editor/ui/editorscreen.h"
#include "kerfpilot/pattern/nestingjob.h"

class CFormViewF2 : public CEditorScreen {
public:
    CFormViewF2(wxWindow* parent, CKerfpilotDoc& document);

    void OnInitialUpdate() override;
    NestingJob& Nesting() { return nesting_; }
    void ResetNesting() override { nesting_.Reset(); }

private:
    void OnHeaderFilled() override;

    static StatusWords shownWords_;
    static int armedToolIndex_;
    NestingJob nesting_;
};

#pragma once
// The nesting screen "自动排料" (F2), shown at start-up: the editor screen with the pending-board
// list and its own nesting job, which follows the sheet of the open pattern.

#include <memory>

#include "kerfpilot/editor/ui/editorscreen.h"
#include "kerfpilot/pattern/nestingjob.h"
#include "platform/win/usermessage.h"

class CPendingListView;

class CFormViewF2 : public CEditorScreen {
public:
    CFormViewF2(wxWindow* parent, CKerfpilotDoc& document);
    ~CFormViewF2() override;

    void OnInitialUpdate() override;
    NestingJob& Nesting() { return nesting_; }
    void ResetNesting() override { nesting_.Reset(); }

    // An in-place edit of list 1090 ended: the job follows its rows. 1 for another list.
    win::LResult OnListCellChanged(win::WParam id, win::LParam edit);

private:
    void OnHeaderFilled() override;

    static int armedToolIndex_;
    NestingJob nesting_;
    std::unique_ptr<CPendingListView> pendingView_;
};

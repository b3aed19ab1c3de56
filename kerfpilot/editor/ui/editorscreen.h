#pragma once
// What the nesting screen F2 and the manual-layout screen F5 share: the header of the open
// pattern, the plan tree, the pattern buttons, the canvas with its tool buttons, the console and
// the status row, built from one control table that each screen varies.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "kerfpilot/base/languagetable.h"
#include "kerfpilot/editor/patterndrawing.h"
#include "kerfpilot/editor/patterneditor.h"
#include "kerfpilot/editor/patternheader.h"
#include "kerfpilot/shell/ui/statusscreen.h"

class CComboListCtrl;
class CConsoleBox;
class CPatternCanvas;
class CPlanTree;
class CPushButton;
class CScreenEditing;
class CTreeCtrlEnter;

// How one editor screen differs from the other.
struct EditorScreenVariant {
    station::ScreenId Id;
    std::string_view LanguageFile;  // "F2", "F5"
    int TreeId;
    int TreeHeight;  // dialog units
    std::array<int, 4> PatternButtonTops;
    bool HasPendingList;
    int FailedUpdateLed;
    // Indices of the screen file's messages.
    int FaultMessage;             // then no fault, work state
    int NormalState1994Message;   // -1: no second state word
    int RecoveryMessage;          // started, then stopped
    int FirstToolTipMessage;      // 32 tool tips
    int StatusLineMessage;        // then the line without a pattern
    int NoPatternMessage;         // then its caption
    int SettingsQuestionMessage;  // then its caption
    EditorVariant Editing;
};

class CEditorScreen : public CStatusScreen {
public:
    static constexpr int kConsoleId = 1028;
    static constexpr int kStatusLineId = 1246;
    static constexpr int kFirstToolButtonId = 1054;  // 13 of them
    static constexpr int kUndoButtonId = 1065;
    static constexpr int kRedoButtonId = 1066;
    static constexpr int kFirstPatternButtonId = 1023;  // new, clear, save, settings
    static constexpr int kPatternSettingsId = 1026;
    static constexpr int kPendingListId = 1090;
    static constexpr char kBuiltInPrompt[] = "命令: ";

    void OnInitialUpdate() override;
    // The frame's refresh on every switch to the screen.
    void RefreshPlanTree() override;
    // The console keeps the keyboard, so the screen answers its F-keys.
    void SetFocus() override;

    // Button 1026: the pattern settings dialog on the open pattern.
    void OnPatternSettings();
    void UpdatePatternHeader();
    // No pattern open any more: the header and the status line as without one.
    void ClearPatternHeader();
    // The status line for one board; the current one for index < 0. Returns 0.
    int PatternStatusLine(int index);
    // The canvas, the header's values and the UNDO and REDO buttons, after every change of the
    // pattern.
    void DrawPattern();
    // The nesting screen starts its nesting job afresh when the pattern is cleared.
    virtual void ResetNesting() {}

    CConsoleBox& Console() const { return *console_; }
    // None when the display offers no usable GL attributes.
    CPatternCanvas* Canvas() const { return canvas_; }
    CTreeCtrlEnter& PlanTree() const { return *tree_; }
    CPlanTree& Plans() const { return *planTree_; }
    CPushButton& ToolButton(int id) const { return *toolButtons_.at(id - kFirstToolButtonId); }
    CPushButton& PatternButton(int id) const {
        return *patternButtons_.at(id - kFirstPatternButtonId);
    }
    // None on the manual-layout screen.
    CComboListCtrl* PendingList() const { return pendingList_; }
    const PatternHeader& Header() const { return header_; }
    std::string StatusLineText() const;
    const ToolMarks& Marks() const;
    // The console commands and mouse tools; none before OnInitialUpdate.
    PatternEditor* Editor() const;
    const LanguageTable& Texts() const { return texts_; }

protected:
    // The latched tool is one per screen class.
    CEditorScreen(wxWindow* parent, CKerfpilotDoc& document, const EditorScreenVariant& variant,
                  int& armedToolIndex);
    ~CEditorScreen() override;

    // The nesting screen follows the header with its nesting job.
    virtual void OnHeaderFilled() {}
    const EditorScreenVariant& Variant() const { return variant_; }

private:
    void CreateControls();
    void CreateCanvas();
    void SetUpButtons();
    void SetUpTree();
    void LoadLanguageTexts();
    // Prompt and pending-list columns from the stop index of the control texts.
    void SetUpConsoleAndList(bool fileRead, std::size_t stopIndex);
    StatusRowTexts RowTexts() const;
    void AttachToolTips();
    std::string Message(int index, std::string_view builtIn) const;
    void ShowHeader();
    // The UNDO and REDO buttons follow the open pattern's history, whichever screen changed it.
    void ShowUndoAvailability();
    void ColourOpenPatternItem();

    const EditorScreenVariant variant_;
    LanguageTable texts_;
    PatternHeader header_;
    int& armedToolIndex_;
    std::unique_ptr<CScreenEditing> editing_;
    CConsoleBox* console_ = nullptr;
    CPatternCanvas* canvas_ = nullptr;
    CTreeCtrlEnter* tree_ = nullptr;
    std::unique_ptr<CPlanTree> planTree_;
    CComboListCtrl* pendingList_ = nullptr;
    std::array<CPushButton*, 13> toolButtons_{};
    std::array<CPushButton*, 4> patternButtons_{};
};

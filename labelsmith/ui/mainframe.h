#pragma once
// The editor's main window: menu, shortcuts, the tool bar, the drawing-tools bar (docked on the
// left only), the status bar and the view.

#include <wx/aui/aui.h>
#include <wx/filehistory.h>
#include <wx/frame.h>

#include <filesystem>
#include <vector>

#include "labelsmith/ui/labelsmithdoc.h"
#include "platform/win/dialogfit.h"

class CLabelsmithView;
class wxMenu;

namespace labelsmith {

class CMainFrame : public wxFrame {
public:
    static constexpr int kRecentFiles = 4;

    explicit CMainFrame(const wxSize& size = wxSize(1024, 768));
    ~CMainFrame() override;

    CLabelsmithView& View() { return *view_; }
    CLabelsmithDoc& Document() { return document_; }
    wxFileHistory& RecentFiles() { return recentFiles_; }
    bool DrawingToolsShown();

    // A file opened from outside the view (command line, drop, recent list): opened as File >
    // Open opens it; a label that opened joins the recent files.
    void OpenDocumentFile(const std::filesystem::path& file);
    // "<file name> - 标签格式编辑软件", or untitled without a file.
    void ShowTitleOf(const std::filesystem::path& file);
    // The message pane says how many items run off the label, or that all is ready.
    void ShowOffLabelItems(int items);

private:
    // Files opened or saved join the recent files; the folders they are in are those whose
    // left-over saves the next start removes.
    void AddToRecentFiles(const std::filesystem::path& file);
    // The recent files of the settings, less those no path could be (a hand may have put
    // anything there); the settings then keep only the rest.
    void LoadRecentFiles();
    void SaveRecentFiles();
    std::vector<std::filesystem::path> RecentFilePaths() const;
    void CreateMenu();
    void CreateBars();
    void RefreshRecentMenu();
    void ToggleDrawingTools();
    void OnCommand(wxCommandEvent& event);
    void OnUpdateUi(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);

    wxAuiManager dock_;
    CLabelsmithView* view_ = nullptr;
    CLabelsmithDoc document_;
    wxFileHistory recentFiles_;
    wxMenu* fileMenu_ = nullptr;
    // Every dialog, ours and the toolkit's (file, print, page setup), kept whole on the screen.
    win::KeepDialogsInScreen dialogsInScreen_;
};

}  // namespace labelsmith

// Message boxes shown for real: each with the icon of its kind, as GTK draws it.

#include "platform/win/questionbox.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/allowdialog.h"
#include "tests/support/shownwindows.h"

namespace {

// The icon the shown message box carries; empty when it carries none.
std::string ShownIcon() {
    // The result stays empty unless a shown message dialog is found; when several are shown, the
    // last one in the list decides.
    std::string icon;
    // The returned list is freed at the end with g_list_free, and its windows are not
    // unreferenced.
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry != nullptr; entry = entry->next) {
        GtkWidget* widget = GTK_WIDGET(entry->data);
        // Only a visible message dialog counts, so a hidden box left from an earlier case is
        // ignored.
        if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_visible(widget)) {
            continue;
        }
        // The getter is deprecated, so its warning is silenced around this single call.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* image = gtk_message_dialog_get_image(GTK_MESSAGE_DIALOG(widget));
        G_GNUC_END_IGNORE_DEPRECATIONS
        const gchar* name = nullptr;
        // An image that is not mapped is not drawn, so it counts as no icon and the result becomes
        // "".
        if (GTK_IS_IMAGE(image) && gtk_widget_get_mapped(image)) {
            gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
        }
        // The name belongs to the image, so it is copied into a std::string before the list is
        // freed.
        icon = name ? name : "";
    }
    g_list_free(windows);
    return icon;
}

TEST(MessageBoxes, EachShowsTheIconOfItsKind) {
    win::ShowMessageBoxIcons();
    struct Case {
        long style;
        const char* icon;
    };
    for (const Case& c : {Case{wxYES_NO | wxCANCEL | wxICON_QUESTION, "dialog-question"},
                          Case{wxYES_NO | wxICON_INFORMATION, "dialog-information"},
                          Case{wxOK | wxICON_WARNING, "dialog-warning"},
                          Case{wxOK | wxICON_ERROR, "dialog-error"}}) {
        // Only wxMessageDialog is allowed to show, and only while this iteration runs; the
        // destructor clears the permission.
        const AllowDialog real(
            [](wxDialog& dialog) { return dynamic_cast<wxMessageDialog*>(&dialog); });
        std::string shown;
        wxTimer answer;
        // The handler looks for the box by its title, reads its icon, and then sends Escape.
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (const ShownWindow& window : ShownTopLevelWindows()) {
                if (window.Title == "提示") {
                    shown = ShownIcon();
                    // Escape, the pointer over the box: there is no window manager to focus it.
                    wxUIActionSimulator keys;
                    // For example, a box at 100,200 that is 400 by 150 puts the pointer at
                    // 300,275.
                    keys.MouseMove(window.X + window.Width / 2, window.Y + window.Height / 2);
                    keys.Char(WXK_ESCAPE);
                }
            }
        });
        // The timer repeats every 300 ms, so an Escape that misses is tried again on the next
        // tick; it is stopped before it goes out of scope.
        answer.Start(300);
        if (c.style & wxYES_NO) {
            // The test expects Escape to yield wxID_CANCEL from AskQuestion, including for the
            // Yes/No box that has no Cancel button.
            EXPECT_EQ(win::AskQuestion(nullptr, wxString::FromUTF8("文件已改变，是否保存？"),
                                       wxString::FromUTF8("提示"), c.style),
                      wxID_CANCEL);
        } else {
            // Only the icon is checked, so the modal result is dropped.
            wxMessageDialog(nullptr, wxString::FromUTF8("标签未打印。"), wxString::FromUTF8("提示"),
                            c.style)
                .ShowModal();
        }
        answer.Stop();
        // shown stays empty if the box was never found or had no mapped image.
        EXPECT_EQ(shown, c.icon);
    }
}

// A name of 300 characters in a path, and a path of 4000 bytes: each box fits the 1024 x 768
// screen, its text broken across lines and shortened in the middle where it is too long.
TEST(MessageBoxes, FitTheScreenHoweverLongThePathsInThem) {
    win::ShowMessageBoxIcons();
    std::string deepPath;
    // Each segment is 201 bytes, so the loop stops at 20 segments, 4020 bytes.
    while (deepPath.size() < 4000) {
        deepPath += "/" + std::string(200, 'd');
    }
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"long-name", "标签格式文件无法打开：\n/home/操作员/标签/" + std::string(300, 'x') +
                          "/柜体侧板.ini\n原因：文件名太长"},
        {"long-path", "设置文件无法读取，最近的文件不会保存：\n" + deepPath +
                          "/Labelsmith.ini\n原因：文件名太长"},
    };
    for (const auto& c : cases) {
        const AllowDialog real(
            [](wxDialog& dialog) { return dynamic_cast<wxMessageDialog*>(&dialog); });
        std::optional<ShownWindow> shown;
        wxTimer answer;
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (const ShownWindow& window : ShownTopLevelWindows()) {
                if (window.Title == "长路径") {
                    shown = window;
                    // A screenshot is taken only when the variable is set and not empty.
                    if (const char* shots = std::getenv("KP_SCREENSHOT_DIR"); shots && *shots) {
                        SaveScreen(std::string(shots) + "/message-box-" + c.name + ".png");
                    }
                    wxUIActionSimulator keys;
                    keys.MouseMove(window.X + window.Width / 2, window.Y + window.Height / 2);
                    keys.Char(WXK_ESCAPE);
                }
            }
        });
        // This uses 500 ms, against 300 in the icon test.
        answer.Start(500);
        wxMessageDialog(nullptr, wxString::FromUTF8(c.text), wxString::FromUTF8("长路径"),
                        wxOK | wxICON_ERROR)
            .ShowModal();
        answer.Stop();
        // The test stops here if the box was never seen, naming the case.
        ASSERT_TRUE(shown.has_value()) << c.name;
        // On failure, the message gives the box's position and size.
        EXPECT_TRUE(shown->OnScreen()) << c.name << ": " << shown->X << "," << shown->Y << " "
                                       << shown->Width << "x" << shown->Height;
    }
}

}  // namespace

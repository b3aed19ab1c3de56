/*
 * Checks the station's start-up pieces: the check that only one station runs per program folder,
 * the splash window's status text, and the Chinese locale. OtherStation forks a child that takes
 * the instance lock in a folder and reports through a pipe, so its constructor returns only once
 * the lock is held. Its destructor kills and reaps the child. StartsAsOnlyStation runs
 * ConfirmSingleInstance with a fresh lock. The boxes that call shows are answered either by
 * wxTEST_DIALOG or, in one test, by simulated keyboard input on a real display. Screenshot copies
 * a window's area from the screen so the tests can check its pixels.
 */
#include "kerfpilot/shell/ui/kerfpilotapp.h"

#include <gtest/gtest.h>
#include <libintl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "kerfpilot/shell/ui/wndsplash.h"
#include "platform/text/encoding.h"
#include "platform/win/questionbox.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/allowdialog.h"
#include "tests/support/shownwindows.h"
#include "tests/support/tempappfolder.h"

namespace {

// Another process holding the station's lock in the folder, as a running station does.
class OtherStation {
public:
    explicit OtherStation(const std::filesystem::path& lockFolder) {
        int ready[2];
        // If the pipe cannot be made, no child is forked and pid_ stays -1, so the destructor has
        // nothing to kill.
        if (pipe(ready) != 0) {
            return;
        }
        pid_ = fork();
        // The child takes the lock, writes one byte to signal that it holds it, then sleeps in
        // pause() until the destructor's SIGTERM ends it. _exit skips the atexit handlers and the
        // test framework's teardown, which would otherwise run a second time in the child.
        if (pid_ == 0) {
            InstanceLock lock;
            lock.Take(lockFolder / kInstanceName);
            (void)!write(ready[1], "1", 1);
            pause();
            _exit(0);
        }
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        close(ready[0]);
        close(ready[1]);
    }
    ~OtherStation() {
        if (pid_ > 0) {
            // The child dies without unlocking and its lock file stays behind. The last check of
            // the next test shows that this alone does not block a new station.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

bool StartsAsOnlyStation(const std::filesystem::path& lockFolder, const StartupTexts& texts) {
    InstanceLock lock;
    return ConfirmSingleInstance(lock, lockFolder, texts);
}

// The box of a lock that cannot be taken: Chinese, naming the folder.
class ExpectLockNotice : public wxExpectModal<wxMessageDialog> {
public:
    explicit ExpectLockNotice(std::string folder)
        : wxExpectModal<wxMessageDialog>(wxID_OK), folder_(std::move(folder)) {}

protected:
    // After checking the message and the OK label, the base call gives wxID_OK back, which closes
    // the box.
    int OnInvoked(wxMessageDialog* dialog) const override {
        const std::string text = Utf8(dialog->GetMessage());
        EXPECT_TRUE(text.starts_with("无法在程序文件夹中建立运行锁")) << text;
        EXPECT_NE(text.find(folder_), std::string::npos) << text;
        EXPECT_NE(text.find("原因：文件或文件夹不存在"), std::string::npos) << text;
        EXPECT_EQ(Utf8(dialog->GetOKLabel()), "确定");
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    std::string folder_;
};

TEST(SingleInstance, ASecondStationShowsTheAlreadyRunningBoxAndEnds) {
    TempAppFolder folder;
    StartupTexts texts;
    // Loading from a folder with no UI_Language file keeps the built-in texts.
    texts.Load(folder.Path());  // no Load.txt: the built-in texts
    {
        OtherStation running(folder.Path());
        // Starting at true means the later false can only come from the call itself.
        bool started = true;
        wxTEST_DIALOG(started = StartsAsOnlyStation(folder.Path(), texts),
                      ExpectMessageBox(wxID_OK, " 该进程已经启动 ", " 错误 "));
        EXPECT_FALSE(started);

        // Texts 7000 and 7001 become the box's message and caption once the texts are loaded
        // again.
        folder.WriteFile("UI_Language/Load.txt",
                         text::Utf8ToCodePage("7000 程序已在运行\r\n7001 注意\r\n"));
        texts.Load(folder.Path());
        wxTEST_DIALOG(started = StartsAsOnlyStation(folder.Path(), texts),
                      ExpectMessageBox(wxID_OK, "程序已在运行", "注意"));
        EXPECT_FALSE(started);
    }
    // Once the other station has ended (killed, its lock left behind), no box.
    EXPECT_TRUE(StartsAsOnlyStation(folder.Path(), texts));
}

// Shown for real, on a screen without a window manager: the box stands in the middle and Enter
// closes it wherever the pointer is.
TEST(SingleInstance, TheAlreadyRunningBoxIsCentredAndEnterClosesIt) {
    win::ShowMessageBoxIcons();
    TempAppFolder folder;
    OtherStation running(folder.Path());
    // Only message dialogs may really show in this test; any other dialog still fails it.
    const AllowDialog real(
        [](wxDialog& dialog) { return dynamic_cast<wxMessageDialog*>(&dialog); });
    std::optional<ShownWindow> box;
    int ticks = 0;
    bool entered = false;
    wxUIActionSimulator input;
    // The pointer is put near the far corner of the 1024x768 screen, well away from the box, to
    // show that Enter does not depend on where the pointer is.
    input.MouseMove(1010, 750);
    wxTimer answer;
    // The timer fires every 300 ms while the modal box runs its own event loop inside
    // StartsAsOnlyStation.
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++ticks;
        // Enter is checked before the search below, so it is sent on the tick after the one that
        // first found the box.
        if (box && !entered) {  // a tick after it came up
            input.Char(WXK_RETURN);
            entered = true;
        }
        for (const ShownWindow& window : ShownTopLevelWindows()) {
            if (window.Title.find("错误") != std::string::npos) {
                box = window;
            }
        }
        // 50 ticks of 300 ms is 15 s. Answering every GTK message dialog directly lets
        // StartsAsOnlyStation return, so the tests that follow do not hang.
        if (ticks == 50) {  // still open after 15 s: closed for the tests that follow
            ADD_FAILURE() << "the box is still open";
            GList* windows = gtk_window_list_toplevels();
            for (GList* entry = windows; entry; entry = entry->next) {
                if (GTK_IS_MESSAGE_DIALOG(entry->data)) {
                    gtk_dialog_response(GTK_DIALOG(entry->data), GTK_RESPONSE_OK);
                }
            }
            g_list_free(windows);
        }
    });
    answer.Start(300);
    EXPECT_FALSE(StartsAsOnlyStation(folder.Path(), StartupTexts()));
    answer.Stop();
    ASSERT_TRUE(box);
    EXPECT_TRUE(entered);
    // On a 1024x768 screen the middle is (512, 384). Two pixels of slack allow for the halving of
    // odd sizes.
    EXPECT_NEAR(box->X + box->Width / 2, 512, 2) << box->X << " " << box->Width;
    EXPECT_NEAR(box->Y + box->Height / 2, 384, 2) << box->Y << " " << box->Height;
    EXPECT_LT(ticks, 50);
}

TEST(SingleInstance, StationsOnTwoFoldersRunSideBySide) {
    TempAppFolder first;
    TempAppFolder second;
    OtherStation running(first.Path());
    EXPECT_TRUE(StartsAsOnlyStation(second.Path(), StartupTexts()));
}

TEST(SingleInstance, WithoutAHomeTheLockStillWorksAndNoBoxShows) {
    TempAppFolder folder;
    // HOME is saved so the last line can restore it after the test points it at a missing folder
    // and then removes it.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", (folder.Path() / "no-such-home").c_str(), 1);
    EXPECT_TRUE(StartsAsOnlyStation(folder.Path(), StartupTexts()));
    unsetenv("HOME");
    EXPECT_TRUE(StartsAsOnlyStation(folder.Path(), StartupTexts()));
    setenv("HOME", home.c_str(), 1);
}

TEST(SingleInstance, ALockThatCannotBeTakenIsSaidInChineseAndTheStationRuns) {
    TempAppFolder folder;
    const auto missing = folder.Path() / "no-such-folder";
    bool started = false;
    wxTEST_DIALOG(started = StartsAsOnlyStation(missing, StartupTexts()),
                  ExpectLockNotice(missing.string()));
    EXPECT_TRUE(started);
}

// What the screen shows of the window, as the operator sees it; also saved as a PNG when
// KP_SCREENSHOT_DIR names a folder.
wxImage Screenshot(const wxWindow& window, const char* name) {
    const wxRect rect = window.GetScreenRect();
    wxBitmap shot(rect.GetSize());
    wxMemoryDC memory(shot);
    wxScreenDC screen;
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    // Selecting wxNullBitmap releases the bitmap from the memory DC before it is converted to an
    // image.
    memory.SelectObject(wxNullBitmap);
    const wxImage image = shot.ConvertToImage();
    if (const char* folder = getenv("KP_SCREENSHOT_DIR")) {
        image.SaveFile(wxString::FromUTF8(folder) + wxASCII_STR("/") + wxASCII_STR(name),
                       wxBITMAP_TYPE_PNG);
    }
    return image;
}

TEST(Splash, TheStatusTextStandsOutFromThePicture) {
    // The PNG handler lets Screenshot save its file when KP_SCREENSHOT_DIR is set.
    wxImage::AddHandler(new wxPNGHandler);
    auto* splash = new CWndSplash;
    splash->Show();
    splash->Update();
    // Yielding lets the splash paint its picture before the status text is drawn over it.
    wxTheApp->Yield();
    splash->SetStatusText("创建程序...");
    const wxImage shot = Screenshot(*splash, "splash.png");
    int light = 0;
    // Only the bottom 24 rows and the left third are checked. A pixel counts as light when its
    // channels add up to more than 600 of the possible 765, and more than 20 such pixels must be
    // found.
    for (int y = shot.GetHeight() - 24; y < shot.GetHeight(); ++y) {
        for (int x = 0; x < shot.GetWidth() / 3; ++x) {
            light += shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) > 600;
        }
    }
    EXPECT_GT(light, 20);
    splash->Destroy();
    // Destroy on a top-level window is deferred, so the idle pass performs the deletion before the
    // next test.
    wxTheApp->ProcessIdle();
}

TEST(ChineseLocale, StockTextsSpeakChineseAndNumbersStayInTheCLocale) {
    auto locale = win::UseChineseLocale();
    ASSERT_TRUE(locale) << "the zh_CN.UTF-8 locale is missing: run scripts/deps";
    // Both wx's stock texts and GTK's own gtk30 domain must come out in Chinese, while printf and
    // strtod still use a decimal point.
    EXPECT_EQ(Utf8(wxGetTranslation(wxASCII_STR("Cancel"))), "取消");
    EXPECT_NE(std::string(dgettext("gtk30", "_Cancel")).find("取消"), std::string::npos);
    char number[16];
    std::snprintf(number, sizeof number, "%.1f", 2.5);
    EXPECT_STREQ(number, "2.5");
    EXPECT_DOUBLE_EQ(std::strtod("2.5", nullptr), 2.5);
}

}  // namespace

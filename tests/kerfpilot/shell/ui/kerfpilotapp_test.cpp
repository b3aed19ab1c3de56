#include "kerfpilot/shell/ui/kerfpilotapp.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/snglinst.h>

#include "platform/text/encoding.h"
#include "tests/kerfpilot/shell/ui/expectmessagebox.h"
#include "tests/support/tempappfolder.h"

namespace {

// Another process holding the station's lock in the folder, as a running station does.
class OtherStation {
public:
    explicit OtherStation(const std::filesystem::path& lockFolder) {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            wxSingleInstanceChecker lock;
            lock.Create(wxASCII_STR(kInstanceName), wxString::FromUTF8(lockFolder.string()));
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
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

bool StartsAsOnlyStation(const std::filesystem::path& lockFolder, const StartupTexts& texts) {
    wxSingleInstanceChecker checker;
    checker.Create(wxASCII_STR(kInstanceName), wxString::FromUTF8(lockFolder.string()));
    return ConfirmSingleInstance(checker, texts);
}

TEST(SingleInstance, ASecondStationShowsTheAlreadyRunningBoxAndEnds) {
    TempAppFolder folder;
    StartupTexts texts;
    texts.Load(folder.Path());  // no Load.txt: the built-in texts
    {
        OtherStation running(folder.Path());
        bool started = true;
        wxTEST_DIALOG(started = StartsAsOnlyStation(folder.Path(), texts),
                      ExpectMessageBox(wxID_OK, " 该进程已经启动 ", " 错误 "));
        EXPECT_FALSE(started);

        folder.WriteFile("UI_Language/Load.txt",
                         text::Utf8ToCodePage("7000 程序已在运行\r\n7001 注意\r\n"));
        texts.Load(folder.Path());
        wxTEST_DIALOG(started = StartsAsOnlyStation(folder.Path(), texts),
                      ExpectMessageBox(wxID_OK, "程序已在运行", "注意"));
        EXPECT_FALSE(started);
    }
    // Once the other station has ended, no box.
    EXPECT_TRUE(StartsAsOnlyStation(folder.Path(), texts));
}

}  // namespace

/*
 * Checks that the station's start-up sweep removes the half-written files of saves whose process
 * has died, and nothing else. KilledSave forks a child that begins a save and is killed before it
 * can finish. That leaves a real leftover whose name carries a process id that no longer runs. The
 * test mixes five such leftovers with look-alike files, calls RemoveStationLeftovers once, and
 * expects exactly the leftovers to be gone.
 */
#include "kerfpilot/base/appfolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/text/files.h"
#include "tests/support/tempappfolder.h"

namespace {

namespace fs = std::filesystem;

// A child process starts a save of the file and is killed before its rename: the save's new file
// is left beside the file.
fs::path KilledSave(const fs::path& file) {
    // The pipe makes the parent wait until the child has written its file, so SIGKILL never lands
    // before the leftover exists.
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        std::ofstream(files::TemporaryPathBeside(file)) << "half a save";
        const char done = 1;
        // The child then pauses until it is killed, so nothing in it can complete or undo the
        // save.
        [[maybe_unused]] const auto written = ::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char done = 0;
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Rebuilds the name of the child's save from its pid followed by "-0"; the test asserts that
    // each of these paths exists before the sweep.
    return file.parent_path() / (".kp-save-" + std::to_string(child) + "-0");
}

TEST(StationLeftovers, KilledSavesGoAtTheNextStartAndOtherFilesStay) {
    TempAppFolder station;
    const fs::path plan = station.Path() / "NCData" / "PLAN1";
    fs::create_directories(plan / "deeper");
    fs::create_directories(station.Path() / "ini");
    fs::create_directories(station.Path() / "QLprint");
    // Leftovers lie in the station folder, ini, QLprint, a plan folder under NCData and NCData
    // itself, and each one must go.
    const std::vector<fs::path> leftovers = {KilledSave(station.Path() / "printinfo.ini"),
                                             KilledSave(station.Path() / "ini" / "limit.txt"),
                                             KilledSave(station.Path() / "QLprint" / "P_Prn1.txt"),
                                             KilledSave(plan / "A_001.NCP"),
                                             KilledSave(station.Path() / "NCData" / "x")};
    // ".kp-save-" is nine characters long, so a leftover named ".kp-save-4321-0" gives "4321-0"
    // here and "4321" as deadPid.
    const std::string dead = leftovers[0].filename().string().substr(9);  // "<pid>-0"
    const std::string deadPid = dead.substr(0, dead.find('-'));
    // These files must stay. They include the saves of live processes (this test's own pid, and
    // pid 1) and names that differ from a leftover's only by a suffix, a missing dot, a missing or
    // empty counter, an extra dash, or a non-numeric pid. The last is a dead process's save in a
    // folder the sweep does not search.
    const std::vector<fs::path> kept = {
        station.WriteFile(".kp-save-" + std::to_string(::getpid()) + "-7", "a save under way"),
        station.WriteFile(".kp-save-1-0", "the save of a running process"),
        station.WriteFile(".kp-save-" + deadPid + "-0.NCP", "x"),
        station.WriteFile("kp-save-" + deadPid + "-0", "x"),
        station.WriteFile(".kp-save-" + deadPid, "x"),
        station.WriteFile(".kp-save-" + deadPid + "-", "x"),
        station.WriteFile(".kp-save--" + deadPid + "-0", "x"),
        station.WriteFile(".kp-save-abc-0", "x"),
        station.WriteFile("NCData/PLAN1/deeper/.kp-save-" + deadPid + "-0",
                          "not a folder we write"),
    };
    for (const fs::path& file : leftovers) {
        ASSERT_TRUE(fs::exists(file)) << file;
    }
    RemoveStationLeftovers(station.Path());
    for (const fs::path& file : leftovers) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    for (const fs::path& file : kept) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
}

}  // namespace

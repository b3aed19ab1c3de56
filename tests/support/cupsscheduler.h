#pragma once
// A CUPS scheduler of a test's own: cupsd in the foreground on a folder and a Unix socket of its
// own, reached through CUPS_SERVER while it lives, stopped at the end. Its label queues run
// CUPS's Zebra EPL2 driver to a network printer (socket://127.0.0.1:<port>) that a listener of
// the test stands for, keeping the bytes. While it lives the label printer library prints on it:
// training (WINPSK_OUTPUT_DIR) is off, and kTestSchedulerVariable is set.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/childprocess.h"

inline constexpr const char* kTestSchedulerVariable = "KP_TEST_CUPS_SCHEDULER";

class TestCupsScheduler {
public:
    TestCupsScheduler();
    ~TestCupsScheduler();
    TestCupsScheduler(const TestCupsScheduler&) = delete;
    TestCupsScheduler& operator=(const TestCupsScheduler&) = delete;

    bool Running() const;
    // A queue on the EPL2 label driver at the printer's resolution, described as the description
    // when one is given.
    void AddLabelQueue(const std::string& name, const std::string& description = {},
                       int dotsPerInch = 203);
    // A queue on CUPS's generic PostScript driver whose default media is the PWG media name
    // ("iso_a4_210x297mm", "om_98x60mm_98x60mm").
    void AddPostScriptQueue(const std::string& name, const std::string& media);
    void RejectJobs(const std::string& queue);
    // The options the scheduler gave the filters of each job so far, one line a job.
    std::string JobOptions() const;
    void Stop();
    // Stops the scheduler as SIGSTOP does (it keeps its socket and never answers), or lets it go
    // on.
    void Freeze();
    void Thaw();
    // The Unix socket the scheduler listens on.
    std::filesystem::path Socket() const { return folder_ / "sock"; }
    // The folder the scheduler reads its configuration and lpoptions from.
    std::filesystem::path ServerRoot() const { return folder_ / "root"; }
    // Until no job is pending or printing; false when some still are after the wait.
    bool WaitForJobsDone(std::chrono::seconds wait = std::chrono::seconds(30));
    std::string CompletedJobs(const std::string& queue) const;
    // All the driver wrote for the queue so far.
    std::string PrinterOutput(const std::string& queue);

private:
    class PrinterListener;

    std::filesystem::path folder_;
    std::optional<std::string> previousServer_;
    std::unique_ptr<ChildProgram> cupsd_;
    bool frozen_ = false;
    std::map<std::string, std::unique_ptr<PrinterListener>> printers_;
};

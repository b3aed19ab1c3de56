#pragma once
// A CUPS scheduler of a test's own: cupsd in the foreground on a folder and a Unix socket of its
// own, reached through CUPS_SERVER while it lives, stopped at the end. Its label queues run
// CUPS's Zebra EPL2 driver into a pipe, whose output the scheduler keeps for the test.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/childprocess.h"

class TestCupsScheduler {
public:
    TestCupsScheduler();
    ~TestCupsScheduler();
    TestCupsScheduler(const TestCupsScheduler&) = delete;
    TestCupsScheduler& operator=(const TestCupsScheduler&) = delete;

    bool Running() const;
    // A queue on the EPL2 label driver, described as the description when one is given.
    void AddLabelQueue(const std::string& name, const std::string& description = {});
    void RejectJobs(const std::string& queue);
    void Stop();
    // Until no job is pending or printing; false when some still are after the wait.
    bool WaitForJobsDone(std::chrono::seconds wait = std::chrono::seconds(30));
    std::string CompletedJobs(const std::string& queue) const;
    // All the driver wrote for the queue so far.
    std::string PrinterOutput(const std::string& queue);

private:
    class PipeReader;

    std::filesystem::path folder_;
    std::optional<std::string> previousServer_;
    std::unique_ptr<ChildProgram> cupsd_;
    std::map<std::string, std::unique_ptr<PipeReader>> outputs_;
};

#pragma once
// The label printer as a CUPS queue: finding the queue a printer name means, sending it a label
// picture as one job and asking its job history. Every exchange with the scheduler is bounded in
// time: a scheduler that does not answer within a link's allowance counts as gone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postek {

// The name as it is compared: blanks, '-' and '_' left out, ASCII letters in lower case, so that
// "POSTEK G-3106" and "postek_g3106" are one name.
std::string ComparableName(std::string_view name);

// How long one exchange may wait for the scheduler. One that waited in vain marks the scheduler
// silent for the port session, whose further exchanges then fail at once: a silent scheduler
// costs a session about two waits in all (the lookup or a job, then nothing).
struct SchedulerWait {
    std::chrono::milliseconds PerExchange{1000};
    bool Silent = false;
};

struct LabelQueue {
    std::string Name;
    int DotsPerInch = 0;  // the queue's default resolution; 0 when it names none
};

// How a printer name finds its queue.
enum class QueueMatch {
    // A queue the programs already resolved (a run's): that queue alone, as CUPS itself takes
    // names (without regard to letter case), never a near twin standing in for one that is gone.
    Exact,
    // A name a person typed: the exact queue first, else one whose name or description
    // (printer-info) compares equal.
    Loose,
};

// The queue the printer name (UTF-8) means; none, with the reason naming the printer, when the
// scheduler holds no such queue or cannot be asked.
std::optional<LabelQueue> FindLabelQueue(const std::string& printerName, QueueMatch match,
                                         SchedulerWait& wait, std::string& reason);

struct LabelJob {
    std::string Title;
    std::vector<std::uint8_t> Png;  // the label at the queue's resolution
    // The picture's size, which the job's page has exactly.
    int WidthDots = 0;
    int HeightDots = 0;
    int DotsPerInch = 0;
    int Copies = 1;
    int Darkness = 0;  // 0: the driver's own
    int Speed = 0;     // 0: the driver's own
};

enum class JobFate {
    Taken,
    Held,  // taken by a queue that stands stopped: the job waits in it until it takes up again
    NotTaken,
    Unknown,  // the scheduler answered too late and its job history could not tell
};

struct JobOutcome {
    JobFate Fate = JobFate::NotTaken;
    std::string Reason;  // for the operator, naming the queue; empty when taken and printing
};

// Sends the label to the queue. Where the scheduler's answer comes too late, the queue's history
// tells whether it took the job, before it is said not taken; a history that answered shows the
// scheduler back, and the session's further exchanges wait for it again. A queue that took the
// job while stopped (cupsdisable) is said with its reason.
JobOutcome SendLabelJob(const std::string& queue, const LabelJob& job, SchedulerWait& wait);

// Whether the queue's jobs, finished ones included, hold one titled exactly so that was neither
// cancelled nor aborted (and, when asked, made within that time); none, with the reason, when the
// scheduler cannot be asked.
std::optional<bool> QueueHoldsJob(const std::string& queue, const std::string& title,
                                  SchedulerWait& wait, std::string& reason,
                                  std::optional<std::chrono::seconds> newerThan = std::nullopt);

}  // namespace postek

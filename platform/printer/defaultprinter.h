#pragma once
// The system's default printer, as CUPS names it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace printer {

// CUPS's default destination, as lp takes it: LPDEST or PRINTER, then the default of the user's
// lpoptions file (~/.cups/lpoptions), then that of the system's (lpoptions in CUPS's server
// root), then the scheduler's default, asked for about a second at most; empty when there is
// none.
std::string CupsDefaultPrinter();
// The same without asking the scheduler: from the environment and the lpoptions files alone;
// empty when only the scheduler could tell.
std::string LocalDefaultPrinter();

// The destination the "Default" line of an lpoptions file names, without its instance; empty
// when the file is missing, unreadable or names none.
std::string LpoptionsDefault(const std::filesystem::path& file);

// What the scheduler says of a queue: its driver's make and model and its default media (a PWG
// media name such as "iso_a4_210x297mm" or "oe_4x6-label_4x6in").
struct QueueDescription {
    std::string MakeAndModel;
    std::string Media;
    int DotsPerInch = 0;  // its default resolution; 0 when it names none
};
// Asked of the scheduler for about a second at most; none when it cannot tell.
std::optional<QueueDescription> DescribeQueue(const std::string& queue);

// A job the scheduler keeps: its title, and whether it still waits (pending, held, printing or
// stopped), was printed, or ended without printing (cancelled, aborted).
struct PrintJob {
    enum class Fate { Waiting, Printed, NotPrinted };
    std::string Title;
    Fate Outcome;
};
// The jobs of every queue, finished ones included, as the scheduler keeps them for the user;
// asked for about a second at most; none when it cannot tell.
std::optional<std::vector<PrintJob>> SchedulerJobs();

// A queue of a label printer rather than an office printer: its driver names a label printer
// (its make and model hold "label", "EPL", "ZPL", "Zebra" or "POSTEK", in any letter case), or its
// default media is no wider than 110 mm, narrower than any office paper but A6.
bool IsLabelQueue(const QueueDescription& description);

}  // namespace printer

#pragma once
// The label printer as a CUPS queue: finding the queue a printer name means and sending it a
// label picture as one job. Every exchange with the scheduler is bounded in time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postek {

// The name as it is compared: blanks, '-' and '_' left out, ASCII letters in lower case, so that
// "POSTEK G-3106" and "postek_g3106" are one name.
std::string ComparableName(std::string_view name);

// The queue whose name or description (printer-info) is the printer name (UTF-8); none when
// the scheduler holds no such queue or cannot be reached.
std::optional<std::string> FindLabelQueue(const std::string& printerName);

struct LabelJob {
    std::string Title;
    std::vector<std::uint8_t> Png;  // the label, its resolution in the picture
    double WidthMm = 0;
    double HeightMm = 0;
    int Copies = 1;
    int Darkness = 0;  // 0: the driver's own
    int Speed = 0;     // 0: the driver's own
};

// Sends the label to the queue; the scheduler's reason when it did not take the job.
std::optional<std::string> SendLabelJob(const std::string& queue, const LabelJob& job);

}  // namespace postek

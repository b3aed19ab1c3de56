/*
 * Turns the outcome of each label output into the owed and held conditions on the station status,
 * all raised under this object's owner key. Printed records one load's result and keeps the titles
 * of loads held in a stopped queue. Settle later drops those titles once the scheduler's job list
 * shows none of their jobs waiting.
 */
#include "kerfpilot/cutting/labelconditions.h"

#include <algorithm>

#include "kerfpilot/base/printsettings.h"
#include "kerfpilot/cutting/loadlabels.h"

void LabelConditions::ShowOwed(std::int32_t printMode) {
    status_.Raise({StatusCause::LabelsOwed, owner_}, printMode == PrintSettings::kLabelTextFiles
                                                         ? kLabelsNotWrittenNotice
                                                         : kLabelsNotPrintedNotice);
}

void LabelConditions::ClearOwed() {
    status_.Clear({StatusCause::LabelsOwed, owner_});
}

void LabelConditions::ShowHeld(bool held) {
    if (held) {
        status_.Raise({StatusCause::LabelsHeld, owner_}, kLabelsHeldNotice);
    } else {
        status_.Clear({StatusCause::LabelsHeld, owner_});
    }
}

void LabelConditions::Printed(int printed, std::int32_t printMode, const std::string& jobTitle) {
    if (printed == kLabelsNotOut) {
        ShowOwed(printMode);
        return;
    }
    if (printed != 1 && printed != kLabelsHeld) {
        return;  // nothing was due
    }
    ClearOwed();
    // Label files are never held in a queue, so only the owed line is cleared.
    if (printMode == PrintSettings::kLabelTextFiles) {
        return;
    }
    // Labels that come out of the queue without waiting find it taken up again.
    if (printed == 1) {
        held_.clear();
    } else {
        // The same title can be added twice; Settle keeps or removes both copies together.
        held_.push_back(jobTitle);
    }
    ShowHeld(!held_.empty());
}

int LabelConditions::Settle(const std::vector<printer::PrintJob>& jobs) {
    int notPrinted = 0;
    // A held title stays while any of its jobs waits. Once none does, it is dropped and its
    // NotPrinted jobs are counted; a title with no matching job is dropped with nothing counted.
    std::erase_if(held_, [&](const std::string& load) {
        // A load's jobs are titled with its title, a blank and the label's number.
        const std::string prefix = load + ' ';
        int cancelled = 0;
        for (const printer::PrintJob& job : jobs) {
            if (!job.Title.starts_with(prefix)) {
                continue;
            }
            if (job.Outcome == printer::PrintJob::Fate::Waiting) {
                return false;
            }
            cancelled += job.Outcome == printer::PrintJob::Fate::NotPrinted ? 1 : 0;
        }
        notPrinted += cancelled;
        return true;
    });
    if (held_.empty()) {
        ShowHeld(false);
    }
    if (notPrinted > 0) {
        // Titles are held only outside label-file mode, so the printer notice is the one raised.
        ShowOwed(PrintSettings::kLabelPrinter);
    }
    return notPrinted;
}

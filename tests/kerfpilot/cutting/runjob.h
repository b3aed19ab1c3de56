#pragma once
// A built job for the run's position tests: groups in one run over all of them, 10 sheets, two a
// load.

#include "kerfpilot/cutting/cuttingjob.h"

inline CuttingJob RunOverGroups(int groups, int remainingSheets) {
    CuttingJob job(4.8);
    job.ready = 1;
    job.groups.resize(groups);
    job.groupCount = groups;
    job.continuousCount = groups - 1;
    job.totalSheets = 10;
    job.remainingSheets = remainingSheets;
    job.sheetsPerLoad = 2;
    return job;
}

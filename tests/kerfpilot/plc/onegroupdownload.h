#pragma once
// A download under way of one group of three main cuts of 1, 2 and 3 strokes, as the automatic
// cutting screen's refresh meets it.

#include "kerfpilot/shell/kerfpilotdoc.h"

inline void StartOneGroupDownload(CKerfpilotDoc& doc) {
    CuttingGroup group;
    for (int cut = 0; cut < 3; ++cut) {
        group.mainCuts[cut].Count = cut + 1;
    }
    group.mainCutCount = 3;
    doc.Job.groups = {group};
    doc.Job.groupCount = 1;
    doc.Job.ready = 1;
    doc.DownloadActive = 1;
}

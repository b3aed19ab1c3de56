/*
 * Converts a cutting group into the REAL values sent to the PLC, and keeps the job's bookkeeping:
 * group lookup, the armed flag, per-name sequence numbers, comparing two jobs by what they would
 * send, carrying a run's position over to another job, and the current load's sheet range.
 */
#include "kerfpilot/cutting/cuttingjob.h"

#include <algorithm>

#include "platform/text/numbers.h"

namespace {

constexpr int kVdRemnant = 476;
constexpr int kVdCutLength = 500;
constexpr int kVdFeedLength = 504;
constexpr int kVdThickness = 508;
constexpr int kVdFirstDistance = 512;
constexpr int kVdTrim = 552;
constexpr int kVdFirstRepeatCount = 556;

}  // namespace

std::vector<PlcRealValue> GroupPlcValues(const CuttingGroup& group, double kerf) {
    std::vector<PlcRealValue> values = {
        {kVdCutLength, static_cast<float>(group.cutLength)},
        {kVdFeedLength, static_cast<float>(group.feedLength)},
        {kVdThickness, static_cast<float>(group.thickness)},
        {kVdRemnant, static_cast<float>(group.remnant)},
        {kVdTrim, group.trim > kPlcMinDistance ? static_cast<float>(group.trim) : 0.0f},
    };
    for (int i = 0; i < kPlcMainCuts; ++i) {
        const CutItem& cut = group.mainCuts[i];
        // A distance of 0.01 or less, or a count of 0 or below, sends distance 0. A pushed
        // distance includes the kerf, so 600 with kerf 4.8 goes as 604.8, and the count is sent
        // either way. Cut 9 lands at VD548 and VD592.
        const bool pushes = cut.Distance > kPlcMinDistance && cut.Count > 0;
        values.push_back(
            {kVdFirstDistance + 4 * i, pushes ? static_cast<float>(cut.Distance + kerf) : 0.0f});
        values.push_back({kVdFirstRepeatCount + 4 * i, static_cast<float>(cut.Count)});
    }
    return values;
}

CuttingJob::CuttingJob(double defaultKerf) : kerf(defaultKerf) {}

const CuttingGroup* CuttingJob::GroupAt(int index) const {
    if (index < 0 || index >= std::ssize(groups)) {
        return nullptr;
    }
    return &groups[index];
}

int CuttingJob::SetArmed(int value) {
    armed = value;
    return 1;
}

std::string CuttingJob::NextSequenceSuffix(const std::string& name) {
    const auto known = std::find(sequenceNames.begin(), sequenceNames.end(), name);
    std::int32_t count = 1;
    if (known == sequenceNames.end()) {
        sequenceNames.push_back(name);
        sequenceCounts.push_back(count);
    } else {
        // sequenceNames and sequenceCounts run in parallel. The first request for a name gives
        // "001" and the second "002"; past 999 the text grows to four digits.
        count = ++sequenceCounts[known - sequenceNames.begin()];
    }
    return text::FormatC("%03d", std::max(count, 1));
}

bool SameGroupsForPlc(const CuttingJob& a, const CuttingJob& b) {
    if (!a.ready || !b.ready || a.groups.size() != b.groups.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.groups.size(); ++i) {
        // Each side uses its own kerf, and only PLC values are compared, so side cuts, positions
        // and main cuts past the tenth make no difference.
        if (GroupPlcValues(a.groups[i], a.kerf) != GroupPlcValues(b.groups[i], b.kerf)) {
            return false;
        }
    }
    return true;
}

void KeepRunPosition(const CuttingJob& from, CuttingJob& to) {
    to.startGroup = from.startGroup;
    to.currentGroup = from.currentGroup;
    to.continuousCount = from.continuousCount;
    to.sheetsPerLoad = from.sheetsPerLoad;
}

LoadSheets CurrentLoadSheets(const CuttingJob& job) {
    // For example, 10 total, 4 remaining, 3 per load and 10 sheet layers give sheets 6 to 9.
    const int first = job.totalSheets - job.remainingSheets;
    const int end = std::min(
        {first + job.sheetsPerLoad, job.totalSheets, static_cast<int>(job.sheetLayers.size())});
    return {first, end};
}

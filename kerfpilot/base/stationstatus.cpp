/*
 * Keeps the station's conditions in a map ordered by StatusKey, so cause order and then item order
 * decide the fault line, and tells the listener only of raises and clears that change the map. The
 * work state is the run's own line while one is set, else the PLC's. A new PLC line drops the
 * run's line, and so does the end of a download when the run's line was set to end with it.
 */
#include "kerfpilot/base/stationstatus.h"

#include <vector>

namespace {
constexpr const char* kConditionSeparator = "；";
}

bool StationStatus::Raise(const StatusKey& key, const std::string& text) {
    // try_emplace inserts only when the key is new; for an existing key it leaves the text alone
    // and reports not added.
    auto [condition, added] = conditions_.try_emplace(key, text);
    if (!added) {
        if (condition->second == text) {
            return false;
        }
        condition->second = text;
    }
    if (listener_) {
        listener_->ConditionRaised(key, text);
    }
    return true;
}

bool StationStatus::Clear(const StatusKey& key) {
    const auto condition = conditions_.find(key);
    if (condition == conditions_.end()) {
        return false;
    }
    // The text is moved out before the erase so the listener still receives it.
    const std::string text = std::move(condition->second);
    conditions_.erase(condition);
    if (listener_) {
        listener_->ConditionCleared(key, text);
    }
    return true;
}

void StationStatus::SetDataFresh(bool fresh) {
    if (fresh) {
        Clear(StatusCause::StaleData);
    } else {
        Raise(StatusCause::StaleData, kStaleDataText);
    }
}

void StationStatus::SetItemConditions(StatusCause cause,
                                      const std::map<std::string, std::string>& texts) {
    // Keys are gathered first because Clear erases from conditions_, which would break a loop
    // still walking it.
    std::vector<StatusKey> gone;
    for (const auto& [key, text] : conditions_) {
        if (key.Cause == cause && !texts.contains(key.Item)) {
            gone.push_back(key);
        }
    }
    for (const StatusKey& key : gone) {
        Clear(key);
    }
    // Items already raised with the same text change nothing and are not told again.
    for (const auto& [item, text] : texts) {
        Raise({cause, item}, text);
    }
}

const std::string* StationStatus::ConditionText(const StatusKey& key) const {
    const auto condition = conditions_.find(key);
    return condition == conditions_.end() ? nullptr : &condition->second;
}

std::string StationStatus::FaultLine() const {
    if (conditions_.empty()) {
        return kNoFaultLine;
    }
    std::string line = kFaultLinePrefix;
    for (auto condition = conditions_.begin(); condition != conditions_.end(); ++condition) {
        if (condition != conditions_.begin()) {
            line += kConditionSeparator;
        }
        line += condition->second;
    }
    return line;
}

void StationStatus::SetPlcWorkState(std::string text) {
    // Skipping an equal line keeps any run state set since that line.
    if (text == plcWorkState_) {
        return;  // a screen shown again catching up
    }
    plcWorkState_ = std::move(text);
    runState_.reset();
}

void StationStatus::SetRunState(std::string text, bool endsWithDownload) {
    runState_ = RunState{std::move(text), endsWithDownload};
}

void StationStatus::SetDownloading(bool downloading) {
    // Only a run state set with endsWithDownload ends here; any other stays until the next PLC
    // line.
    if (!downloading && runState_ && runState_->EndsWithDownload) {
        runState_.reset();
    }
}

const std::string& StationStatus::WorkState() const {
    return runState_ ? runState_->Text : plcWorkState_;
}

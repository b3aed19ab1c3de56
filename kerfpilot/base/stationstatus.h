#pragma once
// The station's status as every screen's status row shows it: whether the PLC link answers, the
// conditions that make the fault line, each kept by its cause and raised and cleared by its owner
// alone, and the work state. A listener hears of each raise and each clear once.

#include <map>
#include <optional>
#include <string>
#include <utility>

// What a condition is about. The order is the order of the fault line: the PLC's own fault first.
enum class StatusCause {
    PlcFault,        // the PLC's fault word
    RunWrite,        // a write the run needs that the PLC did not take
    ParameterWrite,  // a machine parameter the PLC did not take
    LabelsOwed,      // labels of cut groups that could not come out
    LabelsHeld,      // labels a stopped printer queue holds until it takes up again
    RunPosition,     // the run's position cannot be kept
    LogFile,         // the event log cannot be written
    UndoFile,        // the undo file cannot be opened
    StaleData,       // the PLC answers, but its data has not been read for too long
    WriteNotInTime,  // a write that could not go out in its time, by its item
    ControlWrite,    // an operator's write the PLC did not take, until it shows what was asked
};

// A cause with an optional key, such as the address of the item it is about.
struct StatusKey {
    StatusCause Cause;
    std::string Item;
    auto operator<=>(const StatusKey&) const = default;
};

class StationStatusListener {
public:
    virtual ~StationStatusListener() = default;
    virtual void ConditionRaised(const StatusKey& key, const std::string& text) = 0;
    virtual void ConditionCleared(const StatusKey& key, const std::string& text) = 0;
};

inline constexpr const char* kFaultLinePrefix = "故障：";
inline constexpr const char* kNoFaultLine = "故障：无";
inline constexpr const char* kNotStartedWorkState = "系统工作状态：未启动";
inline constexpr const char* kStaleDataText = "PLC响应过慢：PLC数据未能按时更新";

class StationStatus {
public:
    // The listener may be none; it must outlive the model or be reset first.
    void SetListener(StationStatusListener* listener) { listener_ = listener; }

    // Whether the PLC answers the link; it starts silent.
    void SetLinkAnswering(bool answering) { linkAnswering_ = answering; }
    bool LinkAnswering() const { return linkAnswering_; }
    // Whether the PLC's data is read within its time. Stale data stands on the fault line (and is
    // told once) until it is fresh again.
    void SetDataFresh(bool fresh);
    // The conditions of the cause, keyed by item, become those given: the others are cleared.
    void SetItemConditions(StatusCause cause, const std::map<std::string, std::string>& texts);
    // The link LED's green: the PLC answers and its data is fresh.
    bool LinkLive() const { return linkAnswering_ && !IsRaised({StatusCause::StaleData, {}}); }

    // A condition raised again with the same text changes nothing; with another text the text is
    // replaced and told as a raise. A clear of a condition that is not raised changes nothing.
    // Both give whether anything changed.
    bool Raise(StatusCause cause, const std::string& text) { return Raise({cause, {}}, text); }
    bool Raise(const StatusKey& key, const std::string& text);
    bool Clear(StatusCause cause) { return Clear({cause, {}}); }
    bool Clear(const StatusKey& key);
    bool IsRaised(const StatusKey& key) const { return conditions_.count(key) != 0; }
    // The text of a raised condition; none when it is not raised.
    const std::string* ConditionText(StatusCause cause) const { return ConditionText({cause, {}}); }
    const std::string* ConditionText(const StatusKey& key) const;

    // "故障：" and the conditions' texts in the order of their causes, "故障：无" without one.
    std::string FaultLine() const;

    // The PLC's work-state line; a new one replaces whatever the run said before.
    void SetPlcWorkState(std::string text);
    // What the run is doing. A state of the download (the group being cut) ends with the
    // download; any other lasts until the next work state.
    void SetRunState(std::string text, bool endsWithDownload);
    void SetDownloading(bool downloading);
    const std::string& WorkState() const;
    // The line shown is the PLC's own (the nesting screen then adds its second word).
    bool WorkStateFromPlc() const { return !runState_; }

private:
    struct RunState {
        std::string Text;
        bool EndsWithDownload = false;
    };

    StationStatusListener* listener_ = nullptr;
    bool linkAnswering_ = false;
    std::map<StatusKey, std::string> conditions_;
    std::string plcWorkState_ = kNotStartedWorkState;
    std::optional<RunState> runState_;
};

#pragma once
// What the PLC's addresses mean to the station, in the PLC's notation: markers as byte.bit,
// words (VW) and reals (VD) by byte address. The PLC program owns every other meaning.

// The areas of a write and of the machine parameter list.
enum PlcArea : int {
    kPlcMarkers = 0,
    kPlcWords = 1,  // VW
    kPlcReals = 2,  // VD
};

// Who made a marker write: the wParam of its update notice. Word and real writes always report
// kAnyWriter.
enum PlcWriterTag : int {
    kCuttingScreenWriter = 0x30,
    kCommissioningWriter = 0x70,  // the M-signal screen's commissioning and dry-run buttons
    kMarkerButtonWriter = 0x80,   // the M-signal screen's marker buttons
    kManualControlWriter = 0x90,
    kMachineParameterWriter = 0xA0,
    kAnyWriter = 0xFF,
};

struct PlcMarker {
    int Byte;
    int Bit;
};

// A value the operator sets, with the range the screens accept.
struct PlcSetting {
    int Address;
    double Low;
    double High;
};

namespace plc_address {

// Words.
inline constexpr int kFaultCode = 0;                   // VW0: 0 none, n = line n of errortext.txt
inline constexpr PlcSetting kClampTestStep{4, 0, 10};  // VW4, "手动工夹测试动作位(0-10)"
inline constexpr int kWorkState = 6;                   // VW6: line of infotext1992.txt
inline constexpr int kDownloadHandshake = 10;          // VW10: 0 ready, 2 next group wanted,
                                                       // others a group under the saw
inline constexpr int kStartGroup = 16;                 // VW16, 0-based
inline constexpr int kCurrentGroup = 18;               // VW18, 0-based
inline constexpr int kContinuousGroups = 20;           // VW20

// Reals, mm unless said otherwise. The positions are the PLC's; the settings the operator's.
inline constexpr int kSawPosition = 400;            // VD400 "锯座当前位置"
inline constexpr PlcSetting kSawSpeed{408, 5, 80};  // VD408, m/min
inline constexpr int kSawCurrentSpeed = 412;        // VD412, m/min
inline constexpr int kSingleCutWidth = 416;         // VD416, limits from the limit file
inline constexpr int kClampRetreatLength = 420;     // VD420, limits from the limit file
inline constexpr int kClampOrigin = 424;            // VD424, limits from the limit file
inline constexpr PlcSetting kGapCompensation{428, -0.25, 0.25};
inline constexpr PlcSetting kFirstCutCompensation{432, -0.25, 0.25};
inline constexpr PlcSetting kLastCutCompensation{436, -0.25, 0.25};
inline constexpr PlcSetting kClampTime{440, 0, 2.5};  // s
inline constexpr PlcSetting kBladeWidth{444, 0, 6};
inline constexpr PlcSetting kBladeDiameter{448, 0, 600};
inline constexpr int kClampPosition = 460;  // VD460
inline constexpr int kFencePosition = 468;  // VD468
inline constexpr PlcSetting kFenceOffset{472, 0, 30};
inline constexpr int kClampTarget = 496;  // VD496
// The group block VD476 .. VD592 belongs to the cutting job's PLC values.

// Markers.
inline constexpr PlcMarker kCommissioning{0, 3};
inline constexpr PlcMarker kParameterSave{1, 0};  // set before the parameter list is saved
inline constexpr PlcMarker kDryRun{4, 2};
inline constexpr PlcMarker kFirstCutPause{4, 4};
inline constexpr PlcMarker kRemnantFirst{4, 5};
inline constexpr PlcMarker kAutomaticLock{5, 5};  // set: no download and no new pattern
inline constexpr PlcMarker kFenceSelection{5, 6};
inline constexpr PlcMarker kManualMode{6, 0};
inline constexpr PlcMarker kAutomaticMode{6, 1};
inline constexpr PlcMarker kSawStart{6, 2};
inline constexpr PlcMarker kSawStartHold{6, 3};
inline constexpr PlcMarker kFan{6, 4};
inline constexpr PlcMarker kFaultRecovery{9, 7};
inline constexpr PlcMarker kSkipLock{11, 5};      // set: the current group cannot be skipped
inline constexpr PlcMarker kLabelRequest{14, 1};  // the PLC wants the labels of the load
inline constexpr PlcMarker kGroupReady{30, 0};    // a group has been sent

}  // namespace plc_address

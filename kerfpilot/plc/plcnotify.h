#pragma once
// How the PLC link tells the windows: window messages sent to the main frame, which handles
// each before the call returns and relays it to the screens.

#include "kerfpilot/base/stationmessages.h"

namespace plc_message {

using station::kDownloadFinished;
using station::kDownloadNotice;  // the frame passes only these notices to the cutting screen
using station::kGroupSent;
using station::kGroupWrap;
using station::kPlcLinkLost;  // the PLC went out of reach: the screens' link LED turns red
using station::kPlcUpdate;

// lParam of a kPlcUpdate that reports a failed write or data change. A marker write's success
// carries byte and bit instead, and M0.0 gives 0, so failure needs a value of its own.
inline constexpr station::LParam kUpdateFailed = -1;
// lParam of a successful word or real write, data change or read.
inline constexpr station::LParam kUpdateDone = 1;

// lParam of a successful marker write: byte in the low word, bit in the high word.
constexpr station::LParam MarkerParam(int byte, int bit) {
    return station::MakeLParam(byte, bit);
}

}  // namespace plc_message

class PlcNotifyWindow {
public:
    virtual ~PlcNotifyWindow() = default;
    // Handled before it returns, as a sent window message; returns the handler's result.
    virtual station::LParam SendPlcMessage(station::MessageId message, station::WParam wParam,
                                           station::LParam lParam) = 0;
};

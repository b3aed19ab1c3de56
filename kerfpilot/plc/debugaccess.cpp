#include "kerfpilot/plc/debugaccess.h"

bool DebugAccess::Enter(std::string_view entered) {
    unlocked_ = check_ && check_(entered);
    return unlocked_;
}

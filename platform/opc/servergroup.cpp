/*
 * Builds one data change from matching spans of client handles, values and qualities, adds zero
 * time stamps and S_OK item errors, and passes it to the group's callback.
 */
#include "platform/opc/servergroup.h"

#include <algorithm>

namespace opc {

void SendDataChange(std::shared_ptr<IOPCDataCallback> callback, OPCHANDLE clientGroup,
                    std::span<const OPCHANDLE> clientHandles, std::span<const Variant> values,
                    std::span<const std::uint16_t> qualities) {
    if (clientHandles.empty()) {
        return;
    }
    // If even one quality in three is bad, the master quality sent is S_FALSE.
    const bool good = std::all_of(qualities.begin(), qualities.end(), IsGoodQuality);
    const std::vector<std::uint64_t> timeStamps(clientHandles.size(), 0);
    const std::vector<HRESULT> errors(clientHandles.size(), S_OK);
    // The callback, held here, may unadvise itself while it runs.
    callback->OnDataChange(0, clientGroup, good ? S_OK : S_FALSE, S_OK, clientHandles, values,
                           qualities, timeStamps, errors);
}

}  // namespace opc

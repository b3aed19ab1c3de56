#pragma once
// What the groups of both S7-200 servers (the simulated one and the real one's) do alike: their
// items by server handle, each with the value last sent to the client, and their data changes.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "platform/opc/opcda.h"

namespace opc {

// Removes the items of the server handles; S_FALSE, with the handle's error, where one names none.
template <class Item>
HRESULT RemoveGroupItems(std::map<OPCHANDLE, Item>& items, std::span<const OPCHANDLE> serverHandles,
                         std::vector<HRESULT>* errors) {
    errors->clear();
    HRESULT overall = S_OK;
    for (const OPCHANDLE handle : serverHandles) {
        const bool removed = items.erase(handle) != 0;
        errors->push_back(removed ? S_OK : kInvalidHandle);
        overall = removed ? overall : S_FALSE;
    }
    return overall;
}

// Every item goes out with the next data change.
template <class Item>
void ForgetSentValues(std::map<OPCHANDLE, Item>& items) {
    for (auto& [handle, item] : items) {
        item.LastSent.reset();
    }
}

// A data change of these items to the group's callback, with no time stamps and no item errors;
// its master quality is good when every item's is. None is sent for no items.
void SendDataChange(std::shared_ptr<IOPCDataCallback> callback, OPCHANDLE clientGroup,
                    std::span<const OPCHANDLE> clientHandles, std::span<const Variant> values,
                    std::span<const std::uint16_t> qualities);

}  // namespace opc

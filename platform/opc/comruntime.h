#pragma once
// Finding and creating an OPC server by its ProgID, and the per-thread initialisation that a
// client brackets its link with. Servers are classes registered in this process.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/opc/opcda.h"

namespace opc {

using ClassId = std::uint32_t;
using ServerFactory = std::function<std::shared_ptr<IOPCServer>()>;

// S_OK the first time on a thread, S_FALSE when it already was; each call wants its
// CoUninitialize.
HRESULT CoInitialize();
void CoUninitialize();
// How many CoInitialize calls of this thread are not yet balanced.
int InitializeCount();

HRESULT CLSIDFromProgID(std::string_view progId, ClassId* classId);
// Needs CoInitialize on the calling thread.
HRESULT CoCreateInstance(ClassId classId, std::shared_ptr<IOPCServer>* server);

// Registers a server class under the ProgID for the life of the object; a later registration of
// the same ProgID hides an earlier one until it ends.
class ServerRegistration {
public:
    ServerRegistration(std::string progId, ServerFactory factory);
    ~ServerRegistration();
    ServerRegistration(const ServerRegistration&) = delete;
    ServerRegistration& operator=(const ServerRegistration&) = delete;

private:
    ClassId classId_;
};

}  // namespace opc

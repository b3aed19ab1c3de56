#pragma once
// The OPC server "S7200.OPCServer" for a real S7-200: the PLC its item ids name is reached over
// ISO-on-TCP (S7Link), one link per PLC for the life of the registration, so that a link that
// cannot reach its PLC goes on trying while clients come and go. Its groups deliver their data
// changes on the user-interface thread through the installed message loop, at the group's
// rate: the items that changed, every item after each connect, and every item with bad quality
// once when the link is lost, and, ahead of them, how each asynchronous read and write ended.
// All its calls are made on that thread, and none of them waits on the wire.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/opc/comruntime.h"
#include "platform/opc/opcda.h"
#include "platform/opc/s7link.h"

namespace opc {

// A group's items whose PLC is out of reach: AddItems fails with it when the link is down,
// and so does a write or a device read that the link could not carry.
constexpr HRESULT kPlcUnreachable = static_cast<HRESULT>(0xC004F101);
// AddItems' answer while a new link's first connect is still under way (AddItems never waits for
// it): a PLC slow to answer, or an address where nothing answers; a later AddItems learns which.
// Once the first connect has taken kSlowestFirstAnswer, nothing answers there.
constexpr HRESULT kPlcStillConnecting = static_cast<HRESULT>(0xC004F102);
// A write that could not go out in its time: the PLC answers, but too slowly for the writes that
// wait for it. Nothing of it reached the PLC.
constexpr HRESULT kPlcTooSlow = static_cast<HRESULT>(0xC004F103);
constexpr std::chrono::milliseconds kSlowestFirstAnswer{1000};

struct S7Links;

class S7200Server {
public:
    static constexpr std::string_view kProgId = "S7200.OPCServer";

    explicit S7200Server(S7LinkOptions options = {});
    ~S7200Server();
    S7200Server(const S7200Server&) = delete;
    S7200Server& operator=(const S7200Server&) = delete;

    // Makes this the server of "S7200.OPCServer" while the registration lives.
    ServerRegistration Register();
    // Calls on snap7's clients that ran off their link's worker, over all links: none may.
    std::uint64_t ForeignLinkCalls() const;
    // Requests the PLCs answered, over all links.
    std::uint64_t LinkRequests() const;

private:
    std::shared_ptr<S7Links> links_;
};

}  // namespace opc

#pragma once
// The station's OPC server "S7200.OPCServer" for the saw's real S7-200: the PLC named by the
// site's item prefix, reached at the port of ini/plcport.txt, its data changes arriving on wx
// timers. Create it on the user-interface thread after wx started, before the link is started,
// and keep it for the life of the program.

#include <memory>

#include "platform/opc/messageloop.h"
#include "platform/opc/s7server.h"

class S7PlcServer {
public:
    S7PlcServer();
    ~S7PlcServer();
    S7PlcServer(const S7PlcServer&) = delete;
    S7PlcServer& operator=(const S7PlcServer&) = delete;

    // Calls on the PLC made off the link's own thread: none may be (a check for the tests).
    std::uint64_t ForeignLinkCalls() const { return server_.ForeignLinkCalls(); }

private:
    std::unique_ptr<opc::MessageLoop> loop_;
    opc::S7200Server server_;
    opc::ServerRegistration registration_;
};

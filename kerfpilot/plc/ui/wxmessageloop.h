#pragma once
// The OPC servers' timers as wx timers: their data changes arrive on the user-interface thread
// between its other events.

#include "platform/opc/messageloop.h"

class WxMessageLoop : public opc::MessageLoop {
public:
    std::unique_ptr<opc::LoopTimer> StartTimer(std::chrono::milliseconds period,
                                               std::function<void()> tick) override;
};

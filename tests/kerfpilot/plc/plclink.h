#pragma once
// A station's PLC link on a simulated S7-200: the document's parts the client works on, a notify
// window that records every message, and the client connected to the simulation.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kerfpilot/cutting/cuttingjob.h"
#include "kerfpilot/plc/opcclient.h"
#include "kerfpilot/plc/plcimage.h"
#include "platform/opc/simulateds7200.h"
#include "tests/support/tempappfolder.h"

struct SentMessage {
    unsigned Message;
    std::uintptr_t WParam;
    std::intptr_t LParam;

    bool operator==(const SentMessage&) const = default;
};

class RecordingNotifyWindow : public PlcNotifyWindow {
public:
    std::intptr_t SendPlcMessage(unsigned message, std::uintptr_t wParam,
                                 std::intptr_t lParam) override {
        Messages.push_back({message, wParam, lParam});
        if (OnMessage) {
            OnMessage(Messages.back());
        }
        return 0;
    }
    // The messages of one kind, in order.
    std::vector<SentMessage> Of(unsigned message) const {
        std::vector<SentMessage> found;
        for (const auto& sent : Messages) {
            if (sent.Message == message) {
                found.push_back(sent);
            }
        }
        return found;
    }

    std::vector<SentMessage> Messages;
    std::function<void(const SentMessage&)> OnMessage;
};

struct PlcLink {
    TempAppFolder Folder;  // the item-id prefix setting comes from its ini folder
    // The document's parts are declared before the client, which holds pointers to them.
    std::shared_ptr<opc::SimulatedS7200> Plc = std::make_shared<opc::SimulatedS7200>();
    opc::ServerRegistration Registration = Plc->Register();
    RecordingNotifyWindow Frame;
    PlcImage Image;
    CuttingJob Job{3.2};
    std::int32_t DownloadActive = 0;
    COPCClient Client;

    PlcLinkTarget Target() { return {&Image, &Job, &DownloadActive, Folder.Path()}; }
    int Start() { return Client.Init(&Frame, Target()); }

    // The label requests served as the cutting screen serves them, on the update notices: the
    // labels of the group sent last, once per request, and the request cleared.
    void ServeLabels() {
        Frame.OnMessage = [this](const SentMessage& sent) {
            if (sent.Message == plc_message::kPlcUpdate && !clearing_) {
                ServeLabelRequest();
            }
        };
    }
    void Update(int updates = 1) {
        for (int i = 0; i < updates; ++i) {
            Plc->Pump();
        }
    }

    std::vector<int> Labels;  // the group of every label request served

private:
    void ServeLabelRequest() {
        const bool requested = (Image.MB[14] & 0x02) != 0;
        // Served once, as the cutting screen does: a clear the PLC refuses the client writes
        // again by itself.
        if (requested && !labelsServed_) {
            const auto sent = Frame.Of(plc_message::kGroupSent);
            Labels.push_back(sent.empty() ? -1 : static_cast<int>(sent.back().LParam));
            labelsServed_ = true;
            clearing_ = true;
            Client.ClearServedRequest(0x30, 14, 1);
            clearing_ = false;
        }
        labelsServed_ = labelsServed_ && (Image.MB[14] & 0x02) != 0;
    }

    bool labelsServed_ = false;
    bool clearing_ = false;
};

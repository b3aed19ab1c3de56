#pragma once
// The cutting run and the automatic cutting screen's controller without windows: an operator that
// records what the operator would see and answers as told, and the main frame's relay of the
// link's notices to the run and the screen.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kerfpilot/base/stationmessages.h"
#include "kerfpilot/plc/automaticcutting.h"

class RecordingWindow : public CuttingRunOperator {
public:
    std::string ScreenText(int index, std::string_view builtIn) const override {
        const auto text = Texts.find(index);
        return text == Texts.end() ? std::string(builtIn) : text->second;
    }
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override {
        Messages.push_back(text);
    }
    bool AskYesNo(const std::string& text, const std::string&) override {
        Messages.push_back(text);
        WorkStateAsked = WorkState;
        return YesNo;
    }
    Answer AskYesNoCancel(const std::string& text, const std::string&) override {
        Messages.push_back(text);
        return YesNoCancel;
    }
    // As the dialog: a run that goes on shows its own printer.
    bool PrepareCutting(PrepareCuttingValues& values) override {
        ++Dialogs;
        if (!values.RunPrinter.empty()) {
            values.Print.PrinterName = values.RunPrinter;
        }
        return Prepare ? Prepare(values) : true;
    }
    void PostNextPattern() override { ++NextPatternPosts; }
    void ShowWorkState(const std::string& text) override { WorkState = text; }

    std::map<int, std::string> Texts;  // the language file's messages
    std::vector<std::string> Messages;
    bool YesNo = true;
    Answer YesNoCancel = Answer::No;
    std::function<bool(PrepareCuttingValues&)> Prepare;
    int Dialogs = 0;
    int NextPatternPosts = 0;
    std::string WorkState;
    std::string WorkStateAsked;  // the work-state line while the last yes-no question was open
};

// The main frame's relay of the link's notices to the cutting screen.
class Relay : public PlcNotifyWindow {
public:
    station::LParam SendPlcMessage(station::MessageId message, station::WParam,
                                   station::LParam lParam) override {
        Received.push_back(message);
        if (message == station::kPlcUpdate && BeforeUpdate) {
            BeforeUpdate();
        }
        if (!Screen) {
            return 0;
        }
        if (message == station::kPlcUpdate) {
            // As the frame does: the run starts with the link's first update.
            Screen->Run().Start();
            Screen->Run().OnPlcUpdate();
            Screen->OnPlcUpdate();
        } else {
            Screen->Run().OnHandshakeNotice(message, lParam);
        }
        return 0;
    }
    int Count(station::MessageId message) const {
        return static_cast<int>(std::count(Received.begin(), Received.end(), message));
    }

    AutomaticCutting* Screen = nullptr;
    // What the frame does first with each update (the document's status).
    std::function<void()> BeforeUpdate;
    std::vector<station::MessageId> Received;
};

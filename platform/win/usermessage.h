#pragma once
// Window messages of the station as wx events: a message number with its two parameters. A sent
// message is handled before SendMessage returns and gives back the handler's result; a posted
// one waits in the target's queue. Handlers are bound per message number.

#include <wx/event.h>

#include <cstdint>
#include <functional>

namespace win {

using MessageId = unsigned;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// The message number travels as the event id, so that a handler can be bound to one number.
class UserMessageEvent : public wxEvent {
public:
    UserMessageEvent(MessageId message, WParam wParam, LParam lParam);

    MessageId Message() const { return static_cast<MessageId>(GetId()); }
    WParam GetWParam() const { return wParam_; }
    LParam GetLParam() const { return lParam_; }
    LResult GetResult() const { return result_; }
    void SetResult(LResult result) { result_ = result; }

    wxEvent* Clone() const override { return new UserMessageEvent(*this); }

private:
    WParam wParam_;
    LParam lParam_;
    LResult result_ = 0;
};

wxDECLARE_EVENT(kUserMessageEvent, UserMessageEvent);

using MessageHandler = std::function<LResult(WParam, LParam)>;

// Binds the handler to one message number on the target; a later binding of the same number
// takes precedence.
void BindMessage(wxEvtHandler& target, MessageId message, MessageHandler handler);

template <class Receiver>
void BindMessage(wxEvtHandler& target, MessageId message,
                 LResult (Receiver::*method)(WParam, LParam), Receiver* receiver) {
    BindMessage(target, message, [receiver, method](WParam wParam, LParam lParam) {
        return (receiver->*method)(wParam, lParam);
    });
}

// Handles the message at once and returns the handler's result; 0 when the target is null or
// has no handler for it. From another thread the call waits until the user-interface thread
// has handled the message, or returns 0 when the target is destroyed before that; the target
// must outlive the call's start, and that thread must not be waiting for the caller meanwhile.
LResult SendMessage(wxEvtHandler* target, MessageId message, WParam wParam = 0, LParam lParam = 0);

// Queues the message for the target; safe from any thread. False when the target is null.
bool PostMessage(wxEvtHandler* target, MessageId message, WParam wParam = 0, LParam lParam = 0);

}  // namespace win

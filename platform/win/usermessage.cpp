/*
 * Carries window messages as UserMessageEvent through a target's handler chain. BindMessage binds
 * one message number, the event id, to a handler whose return value is stored on the event.
 * SendMessage on the user-interface thread dispatches at once. From another thread it queues the
 * dispatch with CallAfter and blocks on a future until that thread has run it. PostMessage only
 * queues a heap copy of the event.
 */
#include "platform/win/usermessage.h"

#include <wx/thread.h>
#include <wx/window.h>

#include <future>
#include <memory>

namespace win {

wxDEFINE_EVENT(kUserMessageEvent, UserMessageEvent);

// The result starts at 0, so a message with no bound handler gives 0.
UserMessageEvent::UserMessageEvent(MessageId message, WParam wParam, LParam lParam)
    : wxEvent(static_cast<int>(message), kUserMessageEvent), wParam_(wParam), lParam_(lParam) {}

namespace {

// A window's messages go through its handler chain, as its other events do.
wxEvtHandler* ChainOf(wxEvtHandler* target) {
    if (auto* window = dynamic_cast<wxWindow*>(target)) {
        return window->GetEventHandler();
    }
    return target;
}

LResult Dispatch(wxEvtHandler* handler, MessageId message, WParam wParam, LParam lParam) {
    UserMessageEvent event(message, wParam, lParam);
    handler->ProcessEvent(event);
    return event.GetResult();
}

LResult SendFromWorkerThread(wxEvtHandler* handler, MessageId message, WParam wParam,
                             LParam lParam) {
    // The promise dies unfulfilled when the handler is destroyed with the call still queued.
    auto reply = std::make_shared<std::promise<LResult>>();
    std::future<LResult> result = reply->get_future();
    handler->CallAfter([handler, message, wParam, lParam, reply = std::move(reply)] {
        reply->set_value(Dispatch(handler, message, wParam, lParam));
    });
    try {
        // A broken promise surfaces here as future_error, turned into 0.
        return result.get();
    } catch (const std::future_error&) {
        return 0;
    }
}

}  // namespace

void BindMessage(wxEvtHandler& target, MessageId message, MessageHandler handler) {
    target.Bind(
        kUserMessageEvent,
        [handler = std::move(handler)](UserMessageEvent& event) {
            event.SetResult(handler(event.GetWParam(), event.GetLParam()));
        },
        static_cast<int>(message));
}

LResult SendMessage(wxEvtHandler* target, MessageId message, WParam wParam, LParam lParam) {
    if (target == nullptr) {
        return 0;
    }
    wxEvtHandler* handler = ChainOf(target);
    // This thread runs the queue itself, so waiting on a queued call here would never return.
    if (wxThread::IsMain()) {
        return Dispatch(handler, message, wParam, lParam);
    }
    return SendFromWorkerThread(handler, message, wParam, lParam);
}

bool PostMessage(wxEvtHandler* target, MessageId message, WParam wParam, LParam lParam) {
    if (target == nullptr) {
        return false;
    }
    // wxQueueEvent takes ownership of the new event.
    wxQueueEvent(ChainOf(target), new UserMessageEvent(message, wParam, lParam));
    return true;
}

}  // namespace win

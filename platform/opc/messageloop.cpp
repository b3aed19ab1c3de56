/*
 * Keeps the installed loop in an atomic pointer, so any thread may set or read it.
 */
#include "platform/opc/messageloop.h"

#include <atomic>

namespace opc {
namespace {

std::atomic<MessageLoop*> installedLoop{nullptr};

}  // namespace

void SetMessageLoop(MessageLoop* loop) {
    installedLoop = loop;
}

MessageLoop* CurrentMessageLoop() {
    return installedLoop;
}

}  // namespace opc

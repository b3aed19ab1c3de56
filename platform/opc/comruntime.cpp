/*
 * Keeps a process-wide list of server classes behind one mutex, plus a per-thread count of
 * CoInitialize calls. ServerRegistration adds a class under a fresh id and removes it by that id.
 * CLSIDFromProgID searches from the newest registration back, and CoCreateInstance finds the
 * factory by id and calls it. Only CoCreateInstance checks the thread's count.
 */
#include "platform/opc/comruntime.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace opc {
namespace {

struct ServerClass {
    ClassId Id;
    std::string ProgId;
    ServerFactory Factory;
};

struct Registry {
    std::mutex Lock;
    std::vector<ServerClass> Classes;  // later registrations last
    // Ids start at 1 and are never reused, so the id of a removed class later finds nothing.
    ClassId NextId = 1;
};

Registry& Servers() {
    // A function-local static is built on first use, so registrations made during static
    // initialisation find it ready.
    static Registry registry;
    return registry;
}

thread_local int initializeCount = 0;

}  // namespace

HRESULT CoInitialize() {
    // Post-increment: S_OK only when the count was 0.
    return initializeCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // An unmatched call is ignored rather than making the count negative.
    if (initializeCount > 0) {
        --initializeCount;
    }
}

int InitializeCount() {
    return initializeCount;
}

HRESULT CLSIDFromProgID(std::string_view progId, ClassId* classId) {
    Registry& registry = Servers();
    std::lock_guard lock(registry.Lock);
    // The reverse search lets the latest registration of a ProgID win; classId is left untouched
    // on failure.
    const auto found = std::find_if(registry.Classes.rbegin(), registry.Classes.rend(),
                                    [&](const ServerClass& c) { return c.ProgId == progId; });
    if (found == registry.Classes.rend()) {
        return kInvalidClassString;
    }
    *classId = found->Id;
    return S_OK;
}

HRESULT CoCreateInstance(ClassId classId, std::shared_ptr<IOPCServer>* server) {
    server->reset();
    if (initializeCount == 0) {
        return kNotInitialized;
    }
    ServerFactory factory;
    {
        Registry& registry = Servers();
        std::lock_guard lock(registry.Lock);
        const auto found = std::find_if(registry.Classes.begin(), registry.Classes.end(),
                                        [&](const ServerClass& c) { return c.Id == classId; });
        if (found == registry.Classes.end()) {
            return kClassNotRegistered;
        }
        factory = found->Factory;
    }
    *server = factory();
    return *server ? S_OK : kFailed;
}

ServerRegistration::ServerRegistration(std::string progId, ServerFactory factory) {
    Registry& registry = Servers();
    std::lock_guard lock(registry.Lock);
    classId_ = registry.NextId++;
    registry.Classes.push_back({classId_, std::move(progId), std::move(factory)});
}

ServerRegistration::~ServerRegistration() {
    Registry& registry = Servers();
    std::lock_guard lock(registry.Lock);
    std::erase_if(registry.Classes, [&](const ServerClass& c) { return c.Id == classId_; });
}

}  // namespace opc

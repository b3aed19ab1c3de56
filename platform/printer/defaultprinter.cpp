#include "platform/printer/defaultprinter.h"

#include <cups/cups.h>
#include <dlfcn.h>

namespace printer {

namespace {

// CUPS brings some fifteen libraries of its own (TLS, Kerberos, Avahi); it is opened when a
// printer is first asked for, not when the station starts.
decltype(&cupsGetDefault) LoadCupsGetDefault() {
    void* library = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<decltype(&cupsGetDefault)>(dlsym(library, "cupsGetDefault"));
}

}  // namespace

std::string CupsDefaultPrinter() {
    static const auto getDefault = LoadCupsGetDefault();
    const char* name = getDefault ? getDefault() : nullptr;
    return name ? name : "";
}

}  // namespace printer

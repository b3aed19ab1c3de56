#include "platform/printer/defaultprinter.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>

namespace printer {

namespace {

// An lpoptions file is a few lines a destination; anything far larger is not one.
constexpr std::size_t kMaxLpoptionsBytes = 1 << 20;
constexpr int kSchedulerMilliseconds = 1000;

template <typename Function>
Function* Bound(void* library, const char* name) {
    return reinterpret_cast<Function*>(dlsym(library, name));
}

// The calls that ask the scheduler for its default. CUPS brings some fifteen libraries of its
// own (TLS, Kerberos, Avahi); it is opened when a printer is first asked for, not when the
// station starts.
struct SchedulerCalls {
    decltype(&cupsServer) Server = nullptr;
    decltype(&ippPort) Port = nullptr;
    decltype(&cupsEncryption) Encryption = nullptr;
    decltype(&httpConnect2) Connect = nullptr;
    decltype(&httpSetTimeout) SetTimeout = nullptr;
    decltype(&httpGetFd) GetFd = nullptr;
    decltype(&httpClose) Close = nullptr;
    decltype(&cupsGetDefault2) GetDefault = nullptr;

    bool Complete() const {
        return Server && Port && Encryption && Connect && SetTimeout && GetFd && Close &&
               GetDefault;
    }
};

SchedulerCalls LoadSchedulerCalls() {
    void* library = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        return {};
    }
    return {Bound<decltype(cupsServer)>(library, "cupsServer"),
            Bound<decltype(ippPort)>(library, "ippPort"),
            Bound<decltype(cupsEncryption)>(library, "cupsEncryption"),
            Bound<decltype(httpConnect2)>(library, "httpConnect2"),
            Bound<decltype(httpSetTimeout)>(library, "httpSetTimeout"),
            Bound<decltype(httpGetFd)>(library, "httpGetFd"),
            Bound<decltype(httpClose)>(library, "httpClose"),
            Bound<decltype(cupsGetDefault2)>(library, "cupsGetDefault2")};
}

// Giving up shuts the connection down as well: libcups would otherwise wait on it again, ten
// seconds a time, to read the rest of the answer.
int GiveUp(http_t* http, void* calls) {
    shutdown(static_cast<const SchedulerCalls*>(calls)->GetFd(http), SHUT_RDWR);
    return 0;
}

std::string SchedulerDefault() {
    static const SchedulerCalls cups = LoadSchedulerCalls();
    if (!cups.Complete()) {
        return {};
    }
    http_t* http = cups.Connect(cups.Server(), cups.Port(), nullptr, AF_UNSPEC, cups.Encryption(),
                                1, kSchedulerMilliseconds, nullptr);
    if (http == nullptr) {
        return {};
    }
    cups.SetTimeout(http, kSchedulerMilliseconds / 1000.0, GiveUp,
                    const_cast<SchedulerCalls*>(&cups));
    const char* name = cups.GetDefault(http);
    std::string result = name ? name : "";
    cups.Close(http);
    return result;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// As CUPS has it: LPDEST first, then PRINTER unless it says "lp".
std::string EnvironmentDefault() {
    if (std::string lpdest = Variable("LPDEST"); !lpdest.empty()) {
        return lpdest;
    }
    std::string printer = Variable("PRINTER");
    return printer == "lp" ? std::string() : printer;
}

std::filesystem::path ServerRoot() {
    const std::string root = Variable("CUPS_SERVERROOT");
    return root.empty() ? "/etc/cups" : root;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

std::string LpoptionsDefault(const std::filesystem::path& file) {
    // Only a plain file of bounded size: a pipe or a device there must not hold the print.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > kMaxLpoptionsBytes || error) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        constexpr std::string_view kKeyword = "default";
        if (line.size() <= kKeyword.size() || !IsBlank(line[kKeyword.size()]) ||
            strncasecmp(line.c_str(), kKeyword.data(), kKeyword.size()) != 0) {
            continue;
        }
        std::size_t start = kKeyword.size();
        while (start < line.size() && IsBlank(line[start])) {
            ++start;
        }
        std::size_t end = start;
        while (end < line.size() && !IsBlank(line[end]) && line[end] != '/' &&
               static_cast<unsigned char>(line[end]) >= 0x20) {
            ++end;
        }
        return line.substr(start, end - start);
    }
    return {};
}

std::string CupsDefaultPrinter() {
    if (std::string name = EnvironmentDefault(); !name.empty()) {
        return name;
    }
    if (const std::string home = Variable("HOME"); !home.empty()) {
        if (std::string name = LpoptionsDefault(std::filesystem::path(home) / ".cups/lpoptions");
            !name.empty()) {
            return name;
        }
    }
    if (std::string name = LpoptionsDefault(ServerRoot() / "lpoptions"); !name.empty()) {
        return name;
    }
    return SchedulerDefault();
}

}  // namespace printer

/*
 * Finds the default printer and asks the CUPS scheduler about its queues and jobs. libcups is
 * opened with dlopen the first time Cups() is called, and its functions are looked up by name into
 * SchedulerCalls, which is kept for the rest of the program. Each scheduler question opens its own
 * SchedulerConnection, which gives up after about a second and closes when it goes out of scope.
 * The default printer is looked for in the environment first, then in the user's lpoptions, then
 * in the system's lpoptions, and only then is the scheduler asked.
 */
#include "platform/printer/defaultprinter.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace printer {

namespace {

// An lpoptions file is a few lines a destination; anything far larger is not one.
constexpr std::size_t kMaxLpoptionsBytes = 1 << 20;
// Used in two ways: as the connect timeout in milliseconds, and divided by 1000 as the read
// timeout in seconds that httpSetTimeout takes.
constexpr int kSchedulerMilliseconds = 1000;

template <typename Function>
Function* Bound(void* library, const char* name) {
    // dlsym gives null for a name the library lacks, which makes Complete() false.
    return reinterpret_cast<Function*>(dlsym(library, name));
}

// The calls that ask the scheduler for its default. CUPS brings some fifteen libraries of its
// own (TLS, Kerberos, Avahi); it is opened when a printer is first asked for, not when the
// station starts.
struct SchedulerCalls {
    decltype(&cupsServer) Server = nullptr;
    decltype(&cupsSetServer) SetServer = nullptr;
    decltype(&ippPort) Port = nullptr;
    decltype(&cupsEncryption) Encryption = nullptr;
    decltype(&httpConnect2) Connect = nullptr;
    decltype(&httpSetTimeout) SetTimeout = nullptr;
    decltype(&httpGetFd) GetFd = nullptr;
    decltype(&httpClose) Close = nullptr;
    decltype(&cupsGetDefault2) GetDefault = nullptr;
    decltype(&ippNewRequest) NewRequest = nullptr;
    decltype(&ippAddString) AddString = nullptr;
    decltype(&ippAddStrings) AddStrings = nullptr;
    decltype(&cupsDoRequest) DoRequest = nullptr;
    decltype(&ippFindAttribute) FindAttribute = nullptr;
    decltype(&ippGetString) GetString = nullptr;
    decltype(&ippDelete) Delete = nullptr;
    decltype(&ippGetStatusCode) StatusCode = nullptr;
    decltype(&cupsGetJobs2) GetJobs = nullptr;
    decltype(&cupsFreeJobs) FreeJobs = nullptr;
    decltype(&ippGetResolution) GetResolution = nullptr;

    // Every call must be bound. A libcups that lacks even one of them leaves all scheduler
    // questions without a connection.
    bool Complete() const {
        return Server && SetServer && Port && Encryption && Connect && SetTimeout && GetFd &&
               Close && GetDefault && NewRequest && AddString && AddStrings && DoRequest &&
               FindAttribute && GetString && Delete && StatusCode && GetJobs && FreeJobs &&
               GetResolution;
    }
};

SchedulerCalls LoadSchedulerCalls() {
    // RTLD_LOCAL keeps libcups's symbols out of the global namespace. The handle is never closed,
    // because the bound pointers are kept in a static for the program's life.
    void* library = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        // All pointers are null here, so Complete() is false and every SchedulerConnection stays
        // empty.
        return {};
    }
    return {Bound<decltype(cupsServer)>(library, "cupsServer"),
            Bound<decltype(cupsSetServer)>(library, "cupsSetServer"),
            Bound<decltype(ippPort)>(library, "ippPort"),
            Bound<decltype(cupsEncryption)>(library, "cupsEncryption"),
            Bound<decltype(httpConnect2)>(library, "httpConnect2"),
            Bound<decltype(httpSetTimeout)>(library, "httpSetTimeout"),
            Bound<decltype(httpGetFd)>(library, "httpGetFd"),
            Bound<decltype(httpClose)>(library, "httpClose"),
            Bound<decltype(cupsGetDefault2)>(library, "cupsGetDefault2"),
            Bound<decltype(ippNewRequest)>(library, "ippNewRequest"),
            Bound<decltype(ippAddString)>(library, "ippAddString"),
            Bound<decltype(ippAddStrings)>(library, "ippAddStrings"),
            Bound<decltype(cupsDoRequest)>(library, "cupsDoRequest"),
            Bound<decltype(ippFindAttribute)>(library, "ippFindAttribute"),
            Bound<decltype(ippGetString)>(library, "ippGetString"),
            Bound<decltype(ippDelete)>(library, "ippDelete"),
            Bound<decltype(ippGetStatusCode)>(library, "ippGetStatusCode"),
            Bound<decltype(cupsGetJobs2)>(library, "cupsGetJobs2"),
            Bound<decltype(cupsFreeJobs)>(library, "cupsFreeJobs"),
            Bound<decltype(ippGetResolution)>(library, "ippGetResolution")};
}

// Giving up shuts the connection down as well: libcups would otherwise wait on it again, ten
// seconds a time, to read the rest of the answer.
int GiveUp(http_t* http, void* calls) {
    // calls is the SchedulerCalls passed as user data when the timeout is set. Returning 0 tells
    // libcups to stop waiting, not to wait again.
    shutdown(static_cast<const SchedulerCalls*>(calls)->GetFd(http), SHUT_RDWR);
    return 0;
}

const SchedulerCalls& Cups() {
    // A function-local static, so the library is loaded once, on first use, even when threads race
    // to it.
    static const SchedulerCalls cups = LoadSchedulerCalls();
    return cups;
}

// A connection to the scheduler that gives up after about a second; none when it cannot be had.
class SchedulerConnection {
public:
    SchedulerConnection() {
        const SchedulerCalls& cups = Cups();
        if (!cups.Complete()) {
            return;
        }
        // The scheduler as CUPS_SERVER and client.conf name it now, not as first asked.
        cups.SetServer(nullptr);
        // Arguments: no address list, any address family, blocking, and a one-second connect
        // timeout.
        http_ = cups.Connect(cups.Server(), cups.Port(), nullptr, AF_UNSPEC, cups.Encryption(), 1,
                             kSchedulerMilliseconds, nullptr);
        if (http_ != nullptr) {
            // The const_cast only fits the void* user-data parameter. GiveUp reads the calls
            // through a const pointer again.
            cups.SetTimeout(http_, kSchedulerMilliseconds / 1000.0, GiveUp,
                            const_cast<SchedulerCalls*>(&cups));
        }
    }
    ~SchedulerConnection() {
        if (http_ != nullptr) {
            Cups().Close(http_);
        }
    }
    // A copy would close the same http_t twice.
    SchedulerConnection(const SchedulerConnection&) = delete;
    SchedulerConnection& operator=(const SchedulerConnection&) = delete;
    http_t* Http() const { return http_; }

private:
    http_t* http_ = nullptr;
};

std::string SchedulerDefault() {
    const SchedulerConnection connection;
    if (connection.Http() == nullptr) {
        return {};
    }
    const char* name = Cups().GetDefault(connection.Http());
    return name ? name : "";
}

std::string StringAttribute(ipp_t* answer, const char* name) {
    // IPP_TAG_ZERO matches the attribute whatever its value tag. Only the first value is read.
    ipp_attribute_t* attribute = Cups().FindAttribute(answer, name, IPP_TAG_ZERO);
    const char* value = attribute ? Cups().GetString(attribute, 0, nullptr) : nullptr;
    return value ? value : "";
}

// The queue's default resolution across, in dots an inch; 0 when it names none.
int DotsPerInch(ipp_t* answer) {
    ipp_attribute_t* attribute =
        Cups().FindAttribute(answer, "printer-resolution-default", IPP_TAG_RESOLUTION);
    if (attribute == nullptr) {
        return 0;
    }
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int across = Cups().GetResolution(attribute, 0, &down, &units);
    // A queue that reports dots per centimetre is converted and rounded. For example, 118 dpcm
    // gives 118 × 2.54 + 0.5 = 300.22, which becomes 300.
    return units == IPP_RES_PER_CM ? static_cast<int>(across * 2.54 + 0.5) : across;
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
    // The CUPS default server root is used when CUPS_SERVERROOT is unset or empty.
    return root.empty() ? "/etc/cups" : root;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

std::string LpoptionsDefault(const std::filesystem::path& file) {
    // Only a plain file of bounded size: a pipe or a device there must not hold the print.
    std::error_code error;
    // Any error from either filesystem call ends the check with no name.
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > kMaxLpoptionsBytes || error) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        constexpr std::string_view kKeyword = "default";
        // Accepts "default" in any letter case, but only when a blank follows it. So "Defaults x"
        // or a bare "default" line is skipped.
        if (line.size() <= kKeyword.size() || !IsBlank(line[kKeyword.size()]) ||
            strncasecmp(line.c_str(), kKeyword.data(), kKeyword.size()) != 0) {
            continue;
        }
        std::size_t start = kKeyword.size();
        while (start < line.size() && IsBlank(line[start])) {
            ++start;
        }
        std::size_t end = start;
        // The name ends at a blank, at '/' (which sets off an instance), or at a control
        // character. For example, "Default label/small" gives "label". The first matching line
        // decides, even when no name follows its keyword.
        while (end < line.size() && !IsBlank(line[end]) && line[end] != '/' &&
               static_cast<unsigned char>(line[end]) >= 0x20) {
            ++end;
        }
        return line.substr(start, end - start);
    }
    return {};
}

std::string LocalDefaultPrinter() {
    // The environment overrides both lpoptions files. The user's file overrides the system's.
    if (std::string name = EnvironmentDefault(); !name.empty()) {
        return name;
    }
    if (const std::string home = Variable("HOME"); !home.empty()) {
        if (std::string name = LpoptionsDefault(std::filesystem::path(home) / ".cups/lpoptions");
            !name.empty()) {
            return name;
        }
    }
    return LpoptionsDefault(ServerRoot() / "lpoptions");
}

std::string CupsDefaultPrinter() {
    if (std::string name = LocalDefaultPrinter(); !name.empty()) {
        return name;
    }
    // The scheduler is only reached when no local setting names a printer, so a local name is
    // returned without any network wait.
    return SchedulerDefault();
}

std::optional<QueueDescription> DescribeQueue(const std::string& queue) {
    const SchedulerConnection connection;
    // An empty queue name gets no answer, but only after the connection has been tried.
    if (connection.Http() == nullptr || queue.empty()) {
        return std::nullopt;
    }
    const SchedulerCalls& cups = Cups();
    ipp_t* request = cups.NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const std::string uri = "ipp://localhost/printers/" + queue;
    cups.AddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    static const char* const kWanted[] = {"printer-make-and-model", "media-default",
                                          "printer-resolution-default"};
    cups.AddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    std::size(kWanted), nullptr, kWanted);
    // cupsDoRequest frees the request whether or not an answer comes back, so the request is not
    // deleted here.
    ipp_t* answer = cups.DoRequest(connection.Http(), request, "/");
    if (answer == nullptr) {
        return std::nullopt;
    }
    // IPP status codes up to successful-ok-events-complete are the successful ones. The attributes
    // are read before the answer is freed, whatever the status.
    const bool found = cups.StatusCode(answer) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    QueueDescription description{StringAttribute(answer, "printer-make-and-model"),
                                 StringAttribute(answer, "media-default"), DotsPerInch(answer)};
    cups.Delete(answer);
    if (!found) {
        return std::nullopt;
    }
    return description;
}

std::optional<std::vector<PrintJob>> SchedulerJobs() {
    const SchedulerConnection connection;
    if (connection.Http() == nullptr) {
        return std::nullopt;
    }
    cups_job_t* jobs = nullptr;
    // A null destination and myjobs 0 ask for every queue's jobs from every user.
    // CUPS_WHICHJOBS_ALL includes finished jobs.
    const int count = Cups().GetJobs(connection.Http(), &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    if (count < 0) {
        return std::nullopt;
    }
    std::vector<PrintJob> kept;
    for (int i = 0; i < count; ++i) {
        const ipp_jstate_t state = jobs[i].state;
        // Completed is tested first, so that the states from canceled upward leave only canceled
        // and aborted as NotPrinted. Pending, held, processing and stopped jobs are all Waiting.
        const PrintJob::Fate fate = state == IPP_JSTATE_COMPLETED  ? PrintJob::Fate::Printed
                                    : state >= IPP_JSTATE_CANCELED ? PrintJob::Fate::NotPrinted
                                                                   : PrintJob::Fate::Waiting;
        kept.push_back({jobs[i].title ? jobs[i].title : "", fate});
    }
    Cups().FreeJobs(count, jobs);
    return kept;
}

bool IsLabelQueue(const QueueDescription& description) {
    std::string model = description.MakeAndModel;
    std::transform(model.begin(), model.end(), model.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Matched against the lowercased make and model. Any one of these words anywhere in it makes
    // the queue a label queue.
    for (const char* word : {"label", "epl", "zpl", "zebra", "postek"}) {
        if (model.find(word) != std::string::npos) {
            return true;
        }
    }
    // A PWG media name ends in its size: "..._4x6in", "..._210x297mm".
    const std::string& media = description.Media;
    // With no '_', npos + 1 wraps to 0 and the whole media name is parsed.
    const std::string size = media.substr(media.find_last_of('_') + 1);
    double width = 0;
    double height = 0;
    char unit[3] = {};
    // All three fields must parse. %2s reads at most two unit letters.
    if (std::sscanf(size.c_str(), "%lfx%lf%2s", &width, &height, unit) != 3) {
        return false;
    }
    const double mmPerUnit = std::string(unit) == "in" ? 25.4 : std::string(unit) == "mm" ? 1 : 0;
    constexpr double kWidestLabelMm = 110;
    // The shorter side decides. For example, "4x6in" gives 4 × 25.4 = 101.6 mm, which is at most
    // 110 and counts as a label. "210x297mm" gives 210 mm, which does not. Units other than "in"
    // or "mm" never count.
    return mmPerUnit > 0 && width > 0 && height > 0 &&
           std::min(width, height) * mmPerUnit <= kWidestLabelMm;
}

}  // namespace printer

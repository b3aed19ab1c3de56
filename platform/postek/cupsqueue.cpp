#include "platform/postek/cupsqueue.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace postek {

namespace {

// A scheduler that has not answered by then is taken as gone: a label must not hang the station.
constexpr int kConnectMilliseconds = 5000;
constexpr double kAnswerSeconds = 5.0;

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

int GiveUp(http_t*, void*) {
    return 0;
}

// The scheduler that CUPS_SERVER or the client configuration names.
Connection ConnectToScheduler() {
    cupsSetServer(nullptr);  // CUPS_SERVER and client.conf as they are now, not at the first job
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 kConnectMilliseconds, nullptr));
    if (http) {
        httpSetTimeout(http.get(), kAnswerSeconds, GiveUp, nullptr);
    }
    return http;
}

class Options {
public:
    ~Options() { cupsFreeOptions(count_, options_); }
    void Add(const std::string& name, const std::string& value) {
        count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
    }
    int Count() const { return count_; }
    cups_option_t* Get() const { return options_; }

private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

// Millimetres with two decimals, whatever the locale says.
std::string Millimetres(double mm) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, mm, std::chars_format::fixed, 2).ptr;
    return std::string(text, end);
}

std::string SchedulerReason(const std::string& what) {
    return what + ": " + cupsLastErrorString();
}

// The size goes as a custom page size (the driver keeps its fractions of a point, where a
// media size is rounded to whole points); darkness and speed under the names the label drivers
// give them (CUPS's Zebra drivers: Darkness, zePrintRate), which drivers without them ignore.
void AddJobOptions(const LabelJob& job, Options& options) {
    options.Add("PageSize",
                "Custom." + Millimetres(job.WidthMm) + "x" + Millimetres(job.HeightMm) + "mm");
    options.Add("copies", std::to_string(std::max(job.Copies, 1)));
    if (job.Darkness > 0) {
        options.Add("Darkness", std::to_string(job.Darkness));
    }
    if (job.Speed > 0) {
        options.Add("zePrintRate", std::to_string(job.Speed));
    }
}

}  // namespace

std::string ComparableName(std::string_view name) {
    std::string comparable;
    for (const char c : name) {
        if (c == ' ' || c == '-' || c == '_') {
            continue;
        }
        comparable.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return comparable;
}

std::optional<std::string> FindLabelQueue(const std::string& printerName) {
    const std::string wanted = ComparableName(printerName);
    const Connection http = ConnectToScheduler();
    if (!http || wanted.empty()) {
        return std::nullopt;
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    std::optional<std::string> byName;
    std::optional<std::string> byInfo;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        if (dest.instance != nullptr) {
            continue;
        }
        const char* info = cupsGetOption("printer-info", dest.num_options, dest.options);
        if (!byName && ComparableName(dest.name) == wanted) {
            byName = dest.name;
        } else if (!byInfo && info != nullptr && ComparableName(info) == wanted) {
            byInfo = dest.name;
        }
    }
    cupsFreeDests(count, dests);
    return byName ? byName : byInfo;
}

std::optional<std::string> SendLabelJob(const std::string& queue, const LabelJob& job) {
    const Connection http = ConnectToScheduler();
    if (!http) {
        return "no CUPS scheduler at " + std::string(cupsServer());
    }
    Options options;
    AddJobOptions(job, options);
    const int jobId =
        cupsCreateJob(http.get(), queue.c_str(), job.Title.c_str(), options.Count(), options.Get());
    if (jobId == 0) {
        return SchedulerReason("job refused by " + queue);
    }
    if (cupsStartDocument(http.get(), queue.c_str(), jobId, job.Title.c_str(), "image/png", 1) !=
        HTTP_STATUS_CONTINUE) {
        return SchedulerReason("label not taken by " + queue);
    }
    const bool written =
        cupsWriteRequestData(http.get(), reinterpret_cast<const char*>(job.Png.data()),
                             job.Png.size()) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(http.get(), queue.c_str());
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return SchedulerReason("label not taken by " + queue);
    }
    return std::nullopt;
}

}  // namespace postek

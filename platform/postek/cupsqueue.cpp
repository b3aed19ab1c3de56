#include "platform/postek/cupsqueue.h"

#include <cups/cups.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace postek {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting exchange looks at its deadline.
constexpr double kWaitStepSeconds = 0.1;

// One exchange with the scheduler that CUPS_SERVER or the client configuration names: its
// connection gives up at the exchange's deadline and marks the scheduler silent then.
class Exchange {
public:
    explicit Exchange(SchedulerWait& wait)
        : wait_(wait), deadline_(Clock::now() + wait.PerExchange) {
        if (wait.Silent) {
            return;
        }
        cupsSetServer(
            nullptr);  // CUPS_SERVER and client.conf as they are now, not at the first job
        const auto allowed =
            std::chrono::duration_cast<std::chrono::milliseconds>(wait.PerExchange).count();
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             static_cast<int>(allowed), nullptr);
        if (http_ == nullptr) {
            MarkSilentWhenLate();
            return;
        }
        httpSetTimeout(http_, kWaitStepSeconds, KeepWaiting, this);
    }
    ~Exchange() {
        if (http_ != nullptr) {
            httpClose(http_);
        }
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    http_t* Http() const { return http_; }
    std::chrono::milliseconds PerExchange() const { return wait_.PerExchange; }
    // The scheduler did not answer in time, in this exchange or an earlier one of the session.
    bool GaveUp() const { return wait_.Silent || http_ == nullptr; }
    // This exchange reached the scheduler, then waited in vain for its answer: what it asked for
    // may have been done.
    bool AnswerLate() const { return http_ != nullptr && wait_.Silent; }

    // Why the exchange came to nothing, for the operator: the queue or printer it was about, and
    // the scheduler's reason.
    std::string Failure(const std::string& queue) const {
        const std::string about = "打印队列 " + queue + "：";
        const std::string server = std::string("打印服务 CUPS（") + cupsServer() + "）";
        if (wait_.Silent) {
            return about + server + "没有应答";
        }
        if (http_ == nullptr) {
            return about + "连不上" + server;
        }
        return about + cupsLastErrorString();
    }

    // A request with the user it is made for, so that the user's own jobs show their titles.
    static ipp_t* Request(ipp_op_t operation) {
        ipp_t* request = ippNewRequest(operation);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        return request;
    }

private:
    // Giving up shuts the connection down as well: libcups would otherwise wait on it again,
    // ten seconds a time, to read the rest of the answer.
    static int KeepWaiting(http_t* http, void* data) {
        auto* exchange = static_cast<Exchange*>(data);
        if (!exchange->MarkSilentWhenLate()) {
            return 1;
        }
        shutdown(httpGetFd(http), SHUT_RDWR);
        return 0;
    }
    bool MarkSilentWhenLate() {
        if (Clock::now() >= deadline_) {
            wait_.Silent = true;
        }
        return wait_.Silent;
    }

    SchedulerWait& wait_;
    Clock::time_point deadline_;
    http_t* http_ = nullptr;
};

struct IppCloser {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppCloser>;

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

// Dots as points (1/72 inch) with three decimals, whatever the locale says, a thousandth more
// than the dots take: the driver makes the page's whole dots of it, and a page cut short by a
// rounding would lose the label's top row.
std::string Points(int dots, int dotsPerInch) {
    char text[32];
    const double points = std::ceil(dots * 72000.0 / dotsPerInch + 1) / 1000;
    const auto end =
        std::to_chars(text, text + sizeof text, points, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
}

// The size goes as a custom page size in points (the driver keeps their fractions, where a
// media size is rounded to whole points); darkness and speed under the names the label drivers
// give them (CUPS's Zebra drivers: Darkness, zePrintRate), which drivers without them ignore.
void AddJobOptions(const LabelJob& job, Options& options) {
    options.Add("PageSize", "Custom." + Points(job.WidthDots, job.DotsPerInch) + "x" +
                                Points(job.HeightDots, job.DotsPerInch));
    options.Add("copies", std::to_string(std::max(job.Copies, 1)));
    if (job.Darkness > 0) {
        options.Add("Darkness", std::to_string(job.Darkness));
    }
    if (job.Speed > 0) {
        options.Add("zePrintRate", std::to_string(job.Speed));
    }
}

int DotsPerInch(ipp_attribute_t* resolution) {
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int across = ippGetResolution(resolution, 0, &down, &units);
    return units == IPP_RES_PER_CM ? static_cast<int>(std::lround(across * 2.54)) : across;
}

// Walks the answer's groups of one kind (a printer or a job each, the groups parted by an empty
// tag): every attribute with its name, and the end of each group.
template <typename OnAttribute, typename OnGroupEnd>
void WalkGroups(ipp_t* answer, ipp_tag_t kind, OnAttribute onAttribute, OnGroupEnd onGroupEnd) {
    for (ipp_attribute_t* attribute = ippFirstAttribute(answer); attribute != nullptr;
         attribute = ippNextAttribute(answer)) {
        if (ippGetGroupTag(attribute) != kind) {
            onGroupEnd();
            continue;
        }
        const char* name = ippGetName(attribute);
        onAttribute(std::string(name ? name : ""), attribute);
    }
    onGroupEnd();
}

// One queue as CUPS-Get-Printers lists it.
struct ListedQueue {
    LabelQueue Queue;
    std::string Description;
};

std::vector<ListedQueue> ListQueues(http_t* http) {
    ipp_t* request = Exchange::Request(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const kWanted[] = {"printer-name", "printer-info",
                                          "printer-resolution-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const IppMessage response(cupsDoRequest(http, request, "/"));
    std::vector<ListedQueue> queues;
    ListedQueue current;
    const auto finishCurrent = [&] {
        if (!current.Queue.Name.empty()) {
            queues.push_back(current);
        }
        current = {};
    };
    WalkGroups(
        response.get(), IPP_TAG_PRINTER,
        [&](const std::string& name, ipp_attribute_t* attribute) {
            const char* text = ippGetString(attribute, 0, nullptr);
            if (name == "printer-name" && text != nullptr) {
                current.Queue.Name = text;
            } else if (name == "printer-info" && text != nullptr) {
                current.Description = text;
            } else if (name == "printer-resolution-default" &&
                       ippGetValueTag(attribute) == IPP_TAG_RESOLUTION) {
                current.Queue.DotsPerInch = DotsPerInch(attribute);
            }
        },
        finishCurrent);
    return queues;
}

// The queue's address as the scheduler takes it.
std::string QueueUri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    return uri;
}

std::string NoSuchQueue(const std::string& queue) {
    return "打印队列 " + queue + " 不存在";
}

// The queue's state as cupsdisable and cupsreject leave it: stopped or not, and the reason given
// (printer-state-message); none when the scheduler does not tell.
struct QueueState {
    bool Stopped = false;
    std::string Message;
};

std::optional<QueueState> AskQueueState(http_t* http, const std::string& queue) {
    ipp_t* request = Exchange::Request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 QueueUri(queue).c_str());
    static const char* const kWanted[] = {"printer-state", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const IppMessage response(cupsDoRequest(http, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return std::nullopt;
    }
    const char* message = ippGetString(
        ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT), 0, nullptr);
    return QueueState{ippGetInteger(ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM),
                                    0) == IPP_PSTATE_STOPPED,
                      message != nullptr ? message : ""};
}

// A queue that does not accept jobs, with the reason it was given (cupsreject -r, cupsdisable -r)
// as the queue's state tells it, else the scheduler's refusal.
std::string NotAccepting(http_t* http, const std::string& queue) {
    const std::string refusal = cupsLastErrorString();
    const QueueState state = AskQueueState(http, queue).value_or(QueueState{});
    const std::string why = state.Message.empty() ? refusal : state.Message;
    return "打印队列 " + queue + (state.Stopped ? " 已停止，不接受作业：" : " 不接受作业：") + why;
}

// A queue that took a job but stands stopped holds it until it takes up again: the operator is
// told, the label is not to be printed again. Taken when the queue prints or cannot be asked.
JobOutcome TakenJobFate(const std::string& queue, SchedulerWait& wait) {
    const Exchange exchange(wait);
    if (exchange.Http() == nullptr) {
        return {JobFate::Taken, {}};
    }
    const std::optional<QueueState> state = AskQueueState(exchange.Http(), queue);
    if (!state || !state->Stopped) {
        return {JobFate::Taken, {}};
    }
    return {JobFate::Held, "打印队列 " + queue + " 已停止：" +
                               (state->Message.empty() ? "没有说明原因" : state->Message) +
                               "，标签留在队列里，队列恢复后打印"};
}

// A job whose answer came too late is looked for in the queue's history, in one exchange of its
// own: among the jobs no older than the wait so far (by the scheduler's clock), with a second to
// spare, so that an earlier label of the same title does not count.
JobOutcome LateJobFate(const std::string& queue, const std::string& title,
                       const Exchange& lateExchange, Clock::duration waited, SchedulerWait& wait) {
    SchedulerWait once{lateExchange.PerExchange()};
    const auto maxAge = std::chrono::ceil<std::chrono::seconds>(waited + once.PerExchange) +
                        std::chrono::seconds(1);
    std::string unused;
    const std::optional<bool> held = QueueHoldsJob(queue, title, once, unused, maxAge);
    const std::string late = lateExchange.Failure(queue);
    if (!held) {
        return {JobFate::Unknown, late + "，不知道标签是否已打印"};
    }
    wait.Silent = false;  // the history answered: the scheduler is back
    if (*held) {
        return TakenJobFate(queue, wait);
    }
    return {JobFate::NotTaken, late + "，队列里没有这张标签"};
}

// Why the queue did not take a job.
std::string Refusal(const Exchange& exchange, const std::string& queue) {
    if (exchange.GaveUp()) {
        return exchange.Failure(queue);
    }
    switch (cupsLastError()) {
        case IPP_STATUS_ERROR_NOT_FOUND:
            return NoSuchQueue(queue);
        case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
            return NotAccepting(exchange.Http(), queue);
        default:
            return "打印队列 " + queue + " 没有接受标签：" + cupsLastErrorString();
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

std::optional<LabelQueue> FindLabelQueue(const std::string& printerName, QueueMatch match,
                                         SchedulerWait& wait, std::string& reason) {
    const std::string wanted = ComparableName(printerName);
    const Exchange exchange(wait);
    if (exchange.Http() == nullptr) {
        reason = exchange.Failure(printerName);
        return std::nullopt;
    }
    const std::vector<ListedQueue> queues = ListQueues(exchange.Http());
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        reason = exchange.Failure(printerName);
        return std::nullopt;
    }
    // CUPS itself takes queue names without regard to case.
    const auto exact = std::find_if(queues.begin(), queues.end(), [&](const ListedQueue& listed) {
        return strcasecmp(listed.Queue.Name.c_str(), printerName.c_str()) == 0;
    });
    const auto alike = std::find_if(queues.begin(), queues.end(), [&](const ListedQueue& listed) {
        return ComparableName(listed.Queue.Name) == wanted;
    });
    const auto described =
        std::find_if(queues.begin(), queues.end(), [&](const ListedQueue& listed) {
            return !listed.Description.empty() && ComparableName(listed.Description) == wanted;
        });
    const auto candidates =
        match == QueueMatch::Exact ? std::vector{exact} : std::vector{exact, alike, described};
    for (const auto found : candidates) {
        if (found != queues.end() && !wanted.empty()) {
            return found->Queue;
        }
    }
    reason = NoSuchQueue(printerName);
    return std::nullopt;
}

// One Print-Job request on the exchange's own connection: libcups's job calls would look the
// queue up again on connections of their own, which wait a minute for a silent scheduler.
JobOutcome SendLabelJob(const std::string& queue, const LabelJob& job, SchedulerWait& wait) {
    const auto start = Clock::now();
    const Exchange exchange(wait);
    http_t* http = exchange.Http();
    if (http == nullptr) {
        return {JobFate::NotTaken, exchange.Failure(queue)};
    }
    ipp_t* request = Exchange::Request(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 QueueUri(queue).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job.Title.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 "image/png");
    Options options;
    AddJobOptions(job, options);
    cupsEncodeOptions2(request, options.Count(), options.Get(), IPP_TAG_JOB);
    const std::string resource = "/printers/" + queue;
    const bool sent = cupsSendRequest(http, request, resource.c_str(), CUPS_LENGTH_VARIABLE) ==
                          HTTP_STATUS_CONTINUE &&
                      cupsWriteRequestData(http, reinterpret_cast<const char*>(job.Png.data()),
                                           job.Png.size()) == HTTP_STATUS_CONTINUE;
    const IppMessage response(sent ? cupsGetResponse(http, resource.c_str()) : nullptr);
    ippDelete(request);
    if (exchange.AnswerLate()) {
        return LateJobFate(queue, job.Title, exchange, Clock::now() - start, wait);
    }
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return {JobFate::NotTaken, Refusal(exchange, queue)};
    }
    return TakenJobFate(queue, wait);
}

namespace {

// One job as Get-Jobs lists it. A finished job the scheduler has put away comes without its
// name until it is asked for on its own.
struct ListedJob {
    int Id = 0;
    int State = 0;
    std::optional<std::string> Name;
    // The scheduler's clock (seconds) when the job was made and when it was listed.
    std::optional<int> MadeAt;
    std::optional<int> ListedAt;

    bool OlderThan(std::chrono::seconds age) const {
        return MadeAt && ListedAt && *ListedAt - *MadeAt > age.count();
    }
};

void ReadJobAttribute(const std::string& name, ipp_attribute_t* attribute, ListedJob& job) {
    if (name == "job-id") {
        job.Id = ippGetInteger(attribute, 0);
    } else if (name == "job-state") {
        job.State = ippGetInteger(attribute, 0);
    } else if (name == "time-at-creation") {
        job.MadeAt = ippGetInteger(attribute, 0);
    } else if (name == "job-printer-up-time") {
        job.ListedAt = ippGetInteger(attribute, 0);
    } else if (const char* text = ippGetString(attribute, 0, nullptr);
               name == "job-name" && text != nullptr) {
        job.Name = text;
    }
}

std::vector<ListedJob> ListJobs(http_t* http, const std::string& queue) {
    ipp_t* request = Exchange::Request(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 QueueUri(queue).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const kWanted[] = {"job-id", "job-name", "job-state", "time-at-creation",
                                          "job-printer-up-time"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const IppMessage response(cupsDoRequest(http, request, "/"));
    std::vector<ListedJob> jobs;
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return jobs;
    }
    ListedJob current;
    const auto finishJob = [&] {
        if (current.Id > 0) {
            jobs.push_back(current);
        }
        current = {};
    };
    WalkGroups(
        response.get(), IPP_TAG_JOB,
        [&](const std::string& name, ipp_attribute_t* attribute) {
            ReadJobAttribute(name, attribute, current);
        },
        finishJob);
    return jobs;
}

std::string HistoryFailure(const Exchange& exchange, const std::string& queue) {
    if (exchange.GaveUp()) {
        return exchange.Failure(queue);
    }
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        return NoSuchQueue(queue);
    }
    return "打印队列 " + queue + " 的作业记录问不到：" + cupsLastErrorString();
}

// The name and the making time of a job the scheduler has put away, asked for on its own; false
// when it cannot be asked.
bool CompleteJob(http_t* http, const std::string& queue, ListedJob& job) {
    ipp_t* request = Exchange::Request(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 QueueUri(queue).c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.Id);
    static const char* const kWanted[] = {"job-name", "time-at-creation", "job-printer-up-time"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    const IppMessage response(cupsDoRequest(http, request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return false;
    }
    WalkGroups(
        response.get(), IPP_TAG_JOB,
        [&](const std::string& name, ipp_attribute_t* attribute) {
            ReadJobAttribute(name, attribute, job);
        },
        [] {});
    return true;
}

}  // namespace

std::optional<bool> QueueHoldsJob(const std::string& queue, const std::string& title,
                                  SchedulerWait& wait, std::string& reason,
                                  std::optional<std::chrono::seconds> newerThan) {
    const Exchange exchange(wait);
    if (exchange.Http() == nullptr) {
        reason = exchange.Failure(queue);
        return std::nullopt;
    }
    std::vector<ListedJob> jobs = ListJobs(exchange.Http(), queue);
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        reason = HistoryFailure(exchange, queue);
        return std::nullopt;
    }
    // The newest first: a reprint after a crash looks for the last few jobs.
    std::sort(jobs.begin(), jobs.end(),
              [](const ListedJob& a, const ListedJob& b) { return a.Id > b.Id; });
    for (ListedJob& job : jobs) {
        if (job.State == IPP_JSTATE_CANCELED || job.State == IPP_JSTATE_ABORTED) {
            continue;
        }
        // A job purged from the history meanwhile is no answer about this title.
        if ((!job.Name || (newerThan && !job.MadeAt)) &&
            !CompleteJob(exchange.Http(), queue, job) &&
            cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
            reason = HistoryFailure(exchange, queue);
            return std::nullopt;
        }
        if (newerThan && job.OlderThan(*newerThan)) {
            break;  // the rest are older still
        }
        if (job.Name == title) {
            return true;
        }
    }
    return false;
}

}  // namespace postek

// The label printer library: draws every label as a 1-bit picture at the resolution of the CUPS
// queue the port names and sends it to that queue as a job. A port on a queue or scheduler that
// is missing, stopped or silent fails; every failed call leaves its reason for PTK_LastErrorText;
// a queue that takes a label while stopped holds it, and is said with its reason.
// A label whose job was answered too late is looked for in the queue's history before it counts
// not printed. Training, asked for by setting WINPSK_OUTPUT_DIR, asks no scheduler: the pictures
// and a trace of the calls go into that folder.
// WINPSK_FAIL_CALL=<name>[:<n>] makes that call fail (only its n-th time in a port session).

#include "platform/postek/winpsk.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/postek/cupsqueue.h"
#include "platform/postek/stamp.h"
#include "platform/text/encoding.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLabelDots = 12000;
constexpr int kMaxCopies = 999;
constexpr int kFailed = 1;
constexpr int kPortNotOpen = 7;  // 2 is PTK_FATE_UNKNOWN, 8 PTK_QUEUE_STOPPED
constexpr int kBadArgument = 3;
constexpr int kCannotWrite = 4;
constexpr int kJobRefused = 5;
constexpr int kNoPrinter = 6;
constexpr std::size_t kMaxTitleTextBytes = 64;

struct Session {
    bool Open = false;
    int Width = 0;
    int Height = 0;
    std::vector<postek::Stamp> Stamps;
    // Drawn in the queue's own dots (barcodes, whose modules must be whole dots of the printer).
    std::vector<postek::Stamp> PrinterStamps;
    std::map<std::string, int> CallCounts;
    // The CUPS queue the port prints on; none in training.
    std::optional<postek::LabelQueue> Queue;
    postek::SchedulerWait Wait;
    int Darkness = 0;
    int Speed = 0;
    std::string FirstText;  // UTF-8, names the label's job
    std::string JobTitle;   // UTF-8, the caller's title for the jobs; empty: the library's own
    // Why the printer named before the fallback that opened did not open: every later failure of
    // the session names it too.
    std::string NotOpened;
};

// The last failure, kept past ClosePort for the caller to read after its job.
struct LastError {
    std::string Text;
    bool FromOpenPort = false;  // a failed OpenPort: a fallback's failure adds its own reason
};

std::mutex gMutex;
Session gSession;
LastError gLastError;

// The training folder; none when the site has not asked for training.
std::optional<fs::path> TrainingFolder() {
    if (const char* dir = std::getenv("WINPSK_OUTPUT_DIR"); dir != nullptr && *dir != '\0') {
        return fs::path(dir);
    }
    return std::nullopt;
}

bool ShouldFail(const std::string& name) {
    const int count = ++gSession.CallCounts[name];
    const char* rule = std::getenv("WINPSK_FAIL_CALL");
    if (rule == nullptr) {
        return false;
    }
    const std::string text = rule;
    const std::size_t colon = text.find(':');
    if (text.substr(0, colon) != name) {
        return false;
    }
    return colon == std::string::npos || std::atoi(text.c_str() + colon + 1) == count;
}

std::string Quoted(const std::string& gbk) {
    return "\"" + text::CodePageToUtf8(gbk) + "\"";
}

void Append(std::ostringstream&) {}

template <typename First, typename... Rest>
void Append(std::ostringstream& out, const First& first, const Rest&... rest) {
    out << first;
    if constexpr (sizeof...(rest) > 0) {
        out << ", ";
    }
    Append(out, rest...);
}

// A call as the trace shows it.
template <typename... Args>
std::string Call(const char* name, const Args&... args) {
    std::ostringstream out;
    out << name << "(";
    Append(out, args...);
    out << ")";
    return out.str();
}

int Trace(const std::string& call, int result, const std::string& note = {}) {
    const auto dir = TrainingFolder();
    if (!dir) {
        return result;
    }
    std::error_code ignored;
    fs::create_directories(*dir, ignored);
    std::ofstream trace(*dir / "trace.txt", std::ios::app);
    trace << call << " = " << result << (note.empty() ? "" : " " + note) << "\n";
    return result;
}

int Succeed(const std::string& call, const std::string& note = {}) {
    gLastError = {};
    return Trace(call, 0, note);
}

// The reason is the operator's (UTF-8); the trace keeps the call's own note.
int Fail(const std::string& call, int result, const std::string& reason,
         const std::string& note = {}) {
    const bool fallback = gSession.Open && !gSession.NotOpened.empty();
    gLastError = {fallback ? gSession.NotOpened + "；" + reason : reason, false};
    return Trace(call, result, note);
}

// The checks every call makes first: an injected failure, then an open port.
bool Refused(const std::string& name, const std::string& call, int& result, bool needsPort = true) {
    if (ShouldFail(name)) {
        result = Fail(call, kFailed, name + " 失败（WINPSK_FAIL_CALL）");
        return true;
    }
    if (needsPort && !gSession.Open) {
        result = Fail(call, kPortNotOpen, "打印机端口没有打开");
        return true;
    }
    return false;
}

std::u16string FaceName(const uint16_t* face) {
    std::u16string name;
    for (int i = 0; face != nullptr && face[i] != 0 && i < 64; ++i) {
        name.push_back(static_cast<char16_t>(face[i]));
    }
    return name;
}

fs::path NextPicturePath(const fs::path& dir) {
    static fs::path lastDir;
    static int next = 1;
    if (dir != lastDir) {
        lastDir = dir;
        next = 1;
    }
    char name[32];
    fs::path path;
    do {
        std::snprintf(name, sizeof name, "label-%04d.png", next++);
        path = dir / name;
    } while (fs::exists(path));
    return path;
}

int SetSize(const char* name, int dots, int& size, const std::string& call) {
    int result = 0;
    if (Refused(name, call, result)) {
        return result;
    }
    if (dots <= 0 || dots > kMaxLabelDots) {
        return Fail(call, kBadArgument, "标签尺寸不对：" + std::to_string(dots) + " 点");
    }
    size = dots;
    return Succeed(call);
}

// The length of the UTF-8 text's longest start of at most maxBytes that ends between characters.
std::size_t Utf8Boundary(const std::string& text, std::size_t maxBytes) {
    std::size_t end = std::min(maxBytes, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

// The text into the caller's buffer of that size, cut between characters and ended by a zero;
// its full length in bytes.
int CopyOut(const std::string& text, char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        const std::size_t end = Utf8Boundary(text, static_cast<std::size_t>(size - 1));
        text.copy(buffer, end);
        buffer[end] = '\0';
    }
    return static_cast<int>(text.size());
}

// The caller's title, else the program and the label's first text, cut at a character boundary.
std::string JobTitle() {
    if (!gSession.JobTitle.empty()) {
        return gSession.JobTitle;
    }
    const std::string label =
        gSession.FirstText.substr(0, Utf8Boundary(gSession.FirstText, kMaxTitleTextBytes));
    const std::string program = program_invocation_short_name;
    return label.empty() ? program + " label" : program + " label " + label;
}

// The scheduler's reasons go to stderr as well, for whoever runs the program from a terminal.
void Complain(const std::string& reason) {
    std::fprintf(stderr, "libwinPSK: %s\n", reason.c_str());
}

// A failed OpenPort; the reasons of a first choice and its fallbacks are told together.
int FailToOpen(const std::string& call, int result, const std::string& reason) {
    const std::string earlier = gLastError.FromOpenPort ? gLastError.Text + "；" : "";
    Fail(call, result, earlier + reason);
    gLastError.FromOpenPort = true;
    return result;
}

// The resolution the port's queue prints at.
int QueueDotsPerInch() {
    const int dotsPerInch = gSession.Queue->DotsPerInch;
    return dotsPerInch > 0 ? dotsPerInch : postek::kDefaultDotsPerInch;
}

// The label drawn at the queue's resolution, on a page of just its size: it prints one to one.
int SendToQueue(const std::string& call, int copies, int sets) {
    const postek::LabelQueue& queue = *gSession.Queue;
    const int dotsPerInch = QueueDotsPerInch();
    postek::LabelJob job;
    job.Title = JobTitle();
    job.Png = postek::EncodeLabelPicture(gSession.Width, gSession.Height, gSession.Stamps,
                                         dotsPerInch, gSession.PrinterStamps);
    if (job.Png.empty()) {
        return Fail(call, kBadArgument, "标签图片做不出");
    }
    job.WidthDots = postek::DotsAt(gSession.Width, dotsPerInch);
    job.HeightDots = postek::DotsAt(gSession.Height, dotsPerInch) + postek::kBlankRowsAround;
    job.DotsPerInch = dotsPerInch;
    job.Copies = std::clamp(copies, 1, kMaxCopies) * std::clamp(sets, 1, kMaxCopies);
    job.Darkness = gSession.Darkness;
    job.Speed = gSession.Speed;
    const postek::JobOutcome outcome = postek::SendLabelJob(queue.Name, job, gSession.Wait);
    switch (outcome.Fate) {
        case postek::JobFate::Taken:
            return Succeed(call);
        case postek::JobFate::NotTaken:
            Complain(outcome.Reason);
            return Fail(call, kJobRefused, outcome.Reason);
        case postek::JobFate::Held:
            Complain(outcome.Reason);
            return Fail(call, PTK_QUEUE_STOPPED, outcome.Reason);
        case postek::JobFate::Unknown:
            Complain(outcome.Reason);
            return Fail(call, PTK_FATE_UNKNOWN, outcome.Reason);
    }
    return kJobRefused;
}

// Opens the port on the queue the name (UTF-8) means, found as the caller asks.
int OpenQueue(const char* function, const std::string& name, postek::QueueMatch match) {
    const std::string call = Call(function, "\"" + name + "\"");
    int result = 0;
    if (Refused(function, call, result, false)) {
        return result;
    }
    if (name.empty()) {
        return FailToOpen(call, kBadArgument, "没有打印机名");
    }
    const std::string notOpened = gLastError.FromOpenPort ? gLastError.Text : std::string();
    gSession.Open = false;
    gSession.Stamps.clear();
    gSession.PrinterStamps.clear();
    gSession.Queue.reset();
    if (!TrainingFolder()) {
        std::string reason;
        gSession.Queue = postek::FindLabelQueue(name, match, gSession.Wait, reason);
        if (!gSession.Queue) {
            Complain(reason);
            return FailToOpen(call, kNoPrinter, reason);
        }
    }
    gSession.Open = true;
    gSession.NotOpened = notOpened;
    return Succeed(call);
}

}  // namespace

extern "C" {

int OpenPort(const char* printerName) {
    std::lock_guard lock(gMutex);
    const std::string name = printerName ? printerName : "";
    return OpenQueue("OpenPort", text::CodePageToUtf8(name), postek::QueueMatch::Loose);
}

int PTK_OpenQueue(const char* queue) {
    std::lock_guard lock(gMutex);
    return OpenQueue("PTK_OpenQueue", queue ? queue : "", postek::QueueMatch::Exact);
}

int ClosePort(void) {
    std::lock_guard lock(gMutex);
    const std::string call = Call("ClosePort");
    int result = 0;
    const bool refused = Refused("ClosePort", call, result, false);
    if (!refused) {
        Trace(call, 0);  // the last failure stays to be read after the job
    }
    gLastError.FromOpenPort = false;
    // A port session ends here, so the next one counts its calls afresh.
    gSession = Session{};
    return result;
}

int PTK_ClearBuffer(void) {
    std::lock_guard lock(gMutex);
    const std::string call = Call("PTK_ClearBuffer");
    int result = 0;
    if (Refused("PTK_ClearBuffer", call, result)) {
        return result;
    }
    gSession.Stamps.clear();
    gSession.PrinterStamps.clear();
    gSession.FirstText.clear();
    return Succeed(call);
}

int PTK_SetLabelHeight(int heightDots, int gapDots) {
    std::lock_guard lock(gMutex);
    return SetSize("PTK_SetLabelHeight", heightDots, gSession.Height,
                   Call("PTK_SetLabelHeight", heightDots, gapDots));
}

int PTK_SetLabelWidth(int widthDots) {
    std::lock_guard lock(gMutex);
    return SetSize("PTK_SetLabelWidth", widthDots, gSession.Width,
                   Call("PTK_SetLabelWidth", widthDots));
}

int PTK_SetDarkness(int darkness) {
    std::lock_guard lock(gMutex);
    const std::string call = Call("PTK_SetDarkness", darkness);
    int result = 0;
    if (Refused("PTK_SetDarkness", call, result)) {
        return result;
    }
    gSession.Darkness = darkness;
    return Succeed(call);
}

int PTK_SetPrintSpeed(int speed) {
    std::lock_guard lock(gMutex);
    const std::string call = Call("PTK_SetPrintSpeed", speed);
    int result = 0;
    if (Refused("PTK_SetPrintSpeed", call, result)) {
        return result;
    }
    gSession.Speed = speed;
    return Succeed(call);
}

int PTK_DrawLineOr(int x, int y, int width, int height) {
    std::lock_guard lock(gMutex);
    const std::string call = Call("PTK_DrawLineOr", x, y, width, height);
    int result = 0;
    if (Refused("PTK_DrawLineOr", call, result)) {
        return result;
    }
    if (width > 0 && height > 0) {
        gSession.Stamps.push_back({x, y, width, height, {}});
    }
    return Succeed(call);
}

int PTK_DrawTextTrueTypeW(int x, int y, int fontHeight, int fontWidth, const uint16_t* faceName,
                          int direction, int weight, int italic, int underline, int strikeOut,
                          const char* id, const char* text) {
    std::lock_guard lock(gMutex);
    const std::string textBytes = text ? text : "";
    const std::string call =
        Call("PTK_DrawTextTrueTypeW", x, y, fontHeight, fontWidth,
             "\"" + text::Utf16ToUtf8(FaceName(faceName)) + "\"", direction, weight, italic,
             underline, strikeOut, Quoted(id ? id : ""), Quoted(textBytes));
    int result = 0;
    if (Refused("PTK_DrawTextTrueTypeW", call, result)) {
        return result;
    }
    if (direction < 1 || direction > 8) {
        return Succeed(call, "(no direction: nothing drawn)");
    }
    const int turns = (direction - 1) % 4;
    postek::Stamp stamp = postek::Rotated(
        postek::RenderText(postek::ToCodePoints(text::CodePageToUtf16(textBytes)), fontHeight),
        turns);
    const bool centred = direction >= 5;
    stamp.Left = x - (centred && turns % 2 == 0 ? stamp.Width / 2 : 0);
    stamp.Top = y - (centred && turns % 2 == 1 ? stamp.Height / 2 : 0);
    if (!stamp.Dots.empty()) {
        gSession.Stamps.push_back(std::move(stamp));
    }
    if (gSession.FirstText.empty()) {
        gSession.FirstText = text::CodePageToUtf8(textBytes);
    }
    return Succeed(call);
}

int PTK_DrawBarcode(int x, int y, int direction, const char* typeCode, int narrowWidth,
                    int wideWidth, int height, char humanReadable, const char* data) {
    std::lock_guard lock(gMutex);
    const std::string code = typeCode ? typeCode : "";
    const std::string dataBytes = data ? data : "";
    const std::string call =
        Call("PTK_DrawBarcode", x, y, direction, Quoted(code), narrowWidth, wideWidth, height,
             std::string(1, humanReadable), Quoted(dataBytes));
    int result = 0;
    if (Refused("PTK_DrawBarcode", call, result)) {
        return result;
    }
    if (direction < 0 || direction > 3) {
        return Fail(call, kBadArgument, "条码方向不对：" + std::to_string(direction));
    }
    // On a queue the symbol is laid out in the printer's own dots, each module whole dots of it;
    // the training picture has the layout's dots.
    const int dotsPerInch = gSession.Queue ? QueueDotsPerInch() : 0;
    const auto dots = [dotsPerInch](int labelDots) {
        return dotsPerInch > 0 ? postek::PositionAt(labelDots, dotsPerInch) : labelDots;
    };
    const int module = dotsPerInch > 0 ? postek::ModuleDots(narrowWidth, dotsPerInch) : narrowWidth;
    postek::Stamp stamp;
    std::string error;
    if (!postek::RenderBarcode(code, dataBytes, module, dots(height), humanReadable == 'B',
                               direction, stamp, error)) {
        return Fail(call, kBadArgument,
                    "条码 " + text::CodePageToUtf8(dataBytes) + " 画不出：" + error,
                    "(" + error + ")");
    }
    // (x, y) is where the symbol's own top-left corner lands after turning.
    stamp.Left = direction == 1 || direction == 2 ? dots(x) - stamp.Width : dots(x);
    stamp.Top = direction == 2 || direction == 3 ? dots(y) - stamp.Height : dots(y);
    (dotsPerInch > 0 ? gSession.PrinterStamps : gSession.Stamps).push_back(std::move(stamp));
    return Succeed(call);
}

int PTK_PrintLabel(int copies, int sets) {
    std::lock_guard lock(gMutex);
    const std::string call = Call("PTK_PrintLabel", copies, sets);
    int result = 0;
    if (Refused("PTK_PrintLabel", call, result)) {
        return result;
    }
    if (gSession.Width == 0 || gSession.Height == 0) {
        return Fail(call, kBadArgument, "标签尺寸没有设定");
    }
    if (gSession.Queue) {
        return SendToQueue(call, copies, sets);
    }
    const auto dir = TrainingFolder();
    if (!dir) {
        return Fail(call, kNoPrinter, "训练在端口打开时结束了：没有打印队列");
    }
    std::error_code ignored;
    fs::create_directories(*dir, ignored);
    const fs::path picture = NextPicturePath(*dir);
    if (!postek::WriteLabelPicture(picture, gSession.Width, gSession.Height, gSession.Stamps)) {
        return Fail(call, kCannotWrite, "标签图片写不进 " + picture.string());
    }
    return Succeed(call, "-> " + picture.filename().string());
}

int PTK_SetJobTitle(const char* title) {
    std::lock_guard lock(gMutex);
    gSession.JobTitle = title ? title : "";
    return Succeed(Call("PTK_SetJobTitle", "\"" + gSession.JobTitle + "\""));
}

int PTK_JobTaken(const char* title) {
    std::lock_guard lock(gMutex);
    if (!gSession.Open) {
        gLastError = {"打印机端口没有打开", false};
        return -kPortNotOpen;
    }
    gLastError = {};
    if (!gSession.Queue) {
        return 0;  // training keeps no jobs
    }
    std::string reason;
    const auto held =
        postek::QueueHoldsJob(gSession.Queue->Name, title ? title : "", gSession.Wait, reason);
    if (!held) {
        gLastError = {reason, false};
        return -kFailed;
    }
    return static_cast<int>(*held);
}

int PTK_LastErrorText(char* buffer, int size) {
    std::lock_guard lock(gMutex);
    return CopyOut(gLastError.Text, buffer, size);
}

int PTK_PortQueue(char* buffer, int size) {
    std::lock_guard lock(gMutex);
    if (!gSession.Open) {
        return -kPortNotOpen;
    }
    return CopyOut(gSession.Queue ? gSession.Queue->Name : std::string(), buffer, size);
}

}  // extern "C"

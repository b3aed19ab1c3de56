#include "kerfpilot/cutting/labelprinterjob.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "labelsmith/postekprinting.h"
#include "platform/text/numbers.h"

namespace {

// Far beyond any label; keeps the dots of a damaged layout and their differences within int.
constexpr double kDotLimit = 1 << 24;

// Truncated toward zero.
int TruncateToInt(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -kDotLimit, kDotLimit));
}

// Label pixels of the template to printer dots, in floating point so that no dot is lost.
class DotScale {
public:
    explicit DotScale(const CPrintTemplate& layout)
        : widthDots_(layout.Width / kMmPerDot),
          heightDots_(layout.Height / kMmPerDot),
          pixelWidth_(layout.LabelRectangle.Width()),
          pixelHeight_(layout.LabelRectangle.Height()) {}

    int WidthDots() const { return TruncateToInt(widthDots_); }
    int HeightDots() const { return TruncateToInt(heightDots_); }
    DotRect Of(const LabelRect& rect) const {
        return {X(rect.Left), Y(rect.Top), X(rect.Right), Y(rect.Bottom)};
    }

private:
    int X(int x) const { return TruncateToInt(x * widthDots_ / pixelWidth_); }
    int Y(int y) const { return TruncateToInt(y * heightDots_ / pixelHeight_); }

    double widthDots_;
    double heightDots_;
    int pixelWidth_;
    int pixelHeight_;
};

// One label: the template's items filled with the values of one record.
class RecordLabel {
public:
    RecordLabel(LabelPrinterSdk& sdk, const LabelOutputContext& context, const DotScale& scale,
                std::vector<std::string> values)
        : sdk_(sdk), context_(context), scale_(scale), values_(std::move(values)) {}

    // Stops at the first drawing call that fails; the label prints with what was sent.
    void SendItems() {
        for (const CLabelItem& stored : context_.Template.Items) {
            const CLabelItem item = PrintedItem(context_.Template, stored);
            if (SendItem(item, scale_.Of(item.Rect)) != 0) {
                return;
            }
        }
    }

private:
    int SendItem(const CLabelItem& item, const DotRect& r) {
        switch (item.Kind) {
            case ItemKind::HorizontalLine:
            case ItemKind::VerticalLine:
                return sdk_.DrawLineOr(r.X1, r.Y1, r.W(), r.H());
            case ItemKind::Rectangle:
                return SendRectangle(sdk_, item.BorderWidth, r);
            case ItemKind::StaticText:
                return SendText(sdk_, item, r, ToPrinterText(item.Text), ++textId_);
            case ItemKind::DynamicText:
                return SendDynamicText(item, r);
            case ItemKind::Barcode:
                return SendRecordBarcode(item, r);
            case ItemKind::Unset:
                break;
        }
        return 0;
    }

    // A bound text takes the record's next value; an empty text still uses up its id.
    int SendDynamicText(const CLabelItem& item, const DotRect& r) {
        const int id = ++textId_;
        std::string text;
        if (item.FieldIndex < 0) {
            text = ToPrinterText(item.Text);
        } else if (const std::string* value = NextValue()) {
            text = ToPrinterText(*value, TextLimit(item, r));
        }
        return text.empty() ? 0 : SendText(sdk_, item, r, text, id);
    }

    // With truncation, about as many bytes as half-width characters fit the box.
    std::size_t TextLimit(const CLabelItem& item, const DotRect& r) const {
        const TextPlacement p = PlaceText(item, r);
        if (context_.Settings.TruncateText == 0 || p.FontHeight <= 0) {
            return kMaxPrinterTextBytes;
        }
        return std::min<std::size_t>(kMaxPrinterTextBytes, std::max(0, 2 * p.Run / p.FontHeight));
    }

    // A bound barcode takes the record's next value; a barcode without data is left out.
    int SendRecordBarcode(const CLabelItem& item, const DotRect& r) {
        std::string data;
        if (item.FieldIndex < 0) {
            data = item.Text;
        } else if (const std::string* value = NextValue()) {
            data = *value;
        }
        if (context_.Settings.DigitsOnly != 0) {
            data = DigitsOnly(data);
        }
        if (data.empty()) {
            return 0;
        }
        return SendBarcode(sdk_, item, r, TypeCode(item.Symbology), ToPrinterText(data));
    }

    std::string TypeCode(int symbology) const {
        const auto& codes = context_.PrinterCodes;
        return symbology >= 0 && symbology < std::ssize(codes) ? codes[symbology] : "1";
    }

    const std::string* NextValue() {
        return nextValue_ < values_.size() ? &values_[nextValue_++] : nullptr;
    }

    LabelPrinterSdk& sdk_;
    const LabelOutputContext& context_;
    const DotScale& scale_;
    std::vector<std::string> values_;
    std::size_t nextValue_ = 0;
    int textId_ = 0;
};

void Log(const LabelOutputContext& context, const std::string& line) {
    if (context.Log) {
        context.Log(line);
    }
}

// The queue and the printing system's reason of the library's last failed call, where it tells.
std::string Reason(LabelPrinterSdk& sdk) {
    const std::string reason = sdk.LastErrorText();
    return reason.empty() ? std::string() : "：" + reason;
}

// What became of the labels of the records on an open port.
struct RecordsPrinted {
    int NotSetUp = 0;
    int NotTaken = 0;           // set up and sent, but the printer did not take them
    int NotAsked = 0;           // the queue could not say whether it took them before
    int FateUnknown = 0;        // the queue answered too late to tell whether it took them
    int Held = 0;               // taken by a queue that stands stopped: they wait in it
    std::string Reason;         // of the last label the printer did not take, or whose fate is open
    std::string StoppedReason;  // the stopped queue's, naming it
};

// The title of the label's job: the load's, numbered.
std::string LabelJobTitle(const LabelJobs& jobs, std::size_t label, std::size_t labels) {
    return jobs.Title.empty() ? std::string()
                              : jobs.Title + text::FormatC(" %zu/%zu", label + 1, labels);
}

RecordsPrinted PrintRecords(LabelPrinterSdk& sdk, const LabelOutputContext& context,
                            const std::vector<std::string>& records) {
    const DotScale scale(context.Template);
    RecordsPrinted printed;
    for (std::size_t label = 0; label < records.size(); ++label) {
        std::vector<std::string> values = RecordValues(records[label]);
        if (values.empty()) {
            continue;
        }
        const std::string title = LabelJobTitle(context.Jobs, label, records.size());
        if (context.Jobs.SkipTaken && !title.empty()) {
            const int taken = sdk.JobTaken(title);
            printed.NotAsked += taken < 0 ? 1 : 0;
            if (taken != 0) {
                continue;
            }
        }
        if (!SetUpLabel(sdk, scale.WidthDots(), scale.HeightDots())) {
            ++printed.NotSetUp;
            continue;
        }
        RecordLabel(sdk, context, scale, std::move(values)).SendItems();
        if (!title.empty()) {
            sdk.SetJobTitle(title);
        }
        switch (PrintJobResult(sdk.PrintLabel(1, 1))) {
            case PostekJobResult::Printed:
                break;
            case PostekJobResult::FateUnknown:
                ++printed.FateUnknown;
                printed.Reason = Reason(sdk);
                break;
            case PostekJobResult::QueueStopped:
                ++printed.Held;
                printed.StoppedReason = Reason(sdk);
                break;
            default:
                ++printed.NotTaken;
                printed.Reason = Reason(sdk);
        }
    }
    return printed;
}

// The port open on the printer of that name, else on the fallback; without a name (no default
// printer) on the fallback alone.
bool OpenNamedOrFallback(LabelPrinterSdk& sdk, const std::string& printerName) {
    return (!printerName.empty() && sdk.OpenPort(ToPrinterText(printerName)) == 0) ||
           sdk.OpenPort(kFallbackPrinterName) == 0;
}

// The port open on the labels' own queue, or by the settings' printer name or the fallback;
// false, and the failure logged with the queue's reason, when none opens.
bool OpenPort(LabelPrinterSdk& sdk, const LabelOutputContext& context) {
    const std::string& owedTo = context.Jobs.Printer;
    if (!owedTo.empty()) {
        if (sdk.OpenQueue(owedTo) == 0) {
            return true;
        }
        Log(context,
            "标签打印失败：打印机 " + owedTo + " 无法打开，标签留待该打印机打印" + Reason(sdk));
        return false;
    }
    const std::string& printerName = context.Settings.PrinterName;
    if (OpenNamedOrFallback(sdk, printerName)) {
        return true;
    }
    const std::string tried = printerName.empty() ? std::string(kFallbackPrinterName)
                                                  : printerName + "，" + kFallbackPrinterName;
    Log(context, "标签打印失败：打印机端口无法打开（" + tried + "）" + Reason(sdk));
    return false;
}

// The printer library keeps one port for the whole process, as the maker's does: one session
// at a time, whichever thread asks (a run's labels, the prepare dialog's question).
std::mutex& PrinterLibraryLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::string LabelQueueFor(const std::filesystem::path& library, const std::string& printerName) {
    const std::lock_guard session(PrinterLibraryLock());
    const auto sdk = LoadLabelPrinterSdk(library);
    if (!sdk) {
        return {};
    }
    std::string queue;
    if (OpenNamedOrFallback(*sdk, printerName)) {
        queue = sdk->PortQueue();
    }
    sdk->ClosePort();
    return queue;
}

std::vector<std::string> RecordValues(const std::string& record) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (auto comma = record.find(','); comma != std::string::npos;
         comma = record.find(',', start)) {
        fields.push_back(record.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < record.size()) {
        fields.push_back(record.substr(start));
    }
    if (!fields.empty()) {
        fields.erase(fields.begin());
    }
    return fields;
}

int PrintLabelRecords(const LabelOutputContext& context, const std::vector<std::string>& records) {
    const std::lock_guard session(PrinterLibraryLock());
    const auto sdk = LoadLabelPrinterSdk(context.PrinterLibrary);
    if (!sdk) {
        Log(context, "标签打印失败：无法加载打印机库 " + context.PrinterLibrary.string());
        return kLabelsNotOut;
    }
    return PrintLabelRecords(*sdk, context, records);
}

int PrintLabelRecords(LabelPrinterSdk& sdk, const LabelOutputContext& context,
                      const std::vector<std::string>& records) {
    if (context.Template.LabelRectangle.IsEmpty()) {
        Log(context, "标签打印失败：标签模板的标签区域为空");
        return kLabelsNotOut;
    }
    if (!OpenPort(sdk, context)) {
        sdk.ClosePort();
        return kLabelsNotOut;
    }
    const RecordsPrinted printed = PrintRecords(sdk, context, records);
    sdk.ClosePort();
    if (printed.NotAsked > 0) {
        Log(context,
            text::FormatC("标签打印失败：无法向打印队列查询标签是否已打印，%d 张标签未打印",
                          printed.NotAsked));
    }
    if (printed.NotSetUp > 0) {
        Log(context,
            text::FormatC("标签打印失败：打印机设置出错，%d 张标签未打印", printed.NotSetUp));
    }
    if (printed.NotTaken > 0) {
        Log(context,
            text::FormatC("标签打印失败：打印机没有接受标签，%d 张标签未打印", printed.NotTaken) +
                printed.Reason);
    }
    if (printed.FateUnknown > 0) {
        Log(context,
            text::FormatC("标签打印结果不明：打印队列回答过迟，无法得知 %d 张标签是否已打印",
                          printed.FateUnknown) +
                printed.Reason);
    }
    if (printed.Held > 0) {
        Log(context,
            text::FormatC("标签已交给打印队列，但打印机已停止：%d 张标签等打印机恢复后打出",
                          printed.Held) +
                printed.StoppedReason);
    }
    // A label whose fate is open is owed only where its title lets the queue's history tell
    // before it is printed again; never printed twice on a guess.
    const bool asked = !context.Jobs.Title.empty() && printed.FateUnknown > 0;
    if (printed.NotAsked + printed.NotSetUp + printed.NotTaken > 0 || asked) {
        return kLabelsNotOut;
    }
    return printed.Held > 0 ? kLabelsHeld : 1;
}

/*
 * Drives a label printer through its shared library. LoadLabelPrinterSdk opens the library and
 * binds its calls into a LoadedSdk; RunPostekJob then opens a port, sets the label up, sends each
 * item that PrintsWith keeps, prints one label and closes the port. Each item is scaled from label
 * pixels to dots by ScaleToDots and sent by SendRectangle, SendText or SendBarcode, which take
 * their origin and direction from PlaceText and PlaceBarcode. Texts pass through ToPrinterText
 * into the system code page first. The outcome maps to PostekJobResult, and AddReason gathers the
 * library's error texts into the caller's reason.
 */
#include "labelsmith/postekprinting.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "labelsmith/barcodevalue.h"
#include "platform/postek/ean13symbol.h"
#include "platform/postek/winpsk.h"
#include "platform/text/encoding.h"

// Indexed by symbology, in step with kPrinterCodes: the name at an index and the code at the same
// index describe one symbology.
const std::array<const char*, kBarcodeSymbologyCount> kBarcodeSymbologyNames = {
    "UPC Interleaved 2 of 5",
    "Matrix 2 of 5",
    "Code 3 of 9",
    "Extended Code 3 of 9",
    "Code 128 subset A",
    "Code 128 subset B",
    "Code 128 subset C",
    "Code 128 AUTO",
    "Code 128 UCC",
    "Code93",
    "Postnet ",
    "Codabar",
    "EAN-8",
    "EAN-13",
    "UPC-A",
    "UPC-E",
    "EAN-13 2 digit add-on",
    "EAN-13 5 digit add-on",
    "EAN 128 subset A",
    "EAN 128 subset B",
    "EAN 128 subset C",
    "UCC/EAN"};

namespace {

constexpr std::array<const char*, kBarcodeSymbologyCount> kPrinterCodes = {
    "2U", "2M",  "3",   "3E",  "1A",  "1B",  "1C",  "1",  "0",  "9",  "P",
    "K",  "E80", "E30", "UA0", "UE0", "E32", "E35", "1F", "1G", "1H", "1E"};

// The gap SetUpLabel passes to SetLabelHeight, in dots.
constexpr int kGapDots = 20;
constexpr int kDarkness = 20;
constexpr int kSpeed = 5;
// The wide bar width SendBarcode passes with every barcode, next to kBarcodeModuleDots as the
// narrow one.
constexpr int kWideBar = 8;
constexpr int kTextWeight = 400;
// Upper bound of MmToDots, so that a huge size in millimetres cannot overflow an int.
constexpr int kMaxLabelDots = 100000;
constexpr std::size_t kEan13Length = 13;

template <typename Function>
bool Bind(void* handle, const char* name, Function*& function) {
    // A symbol the library lacks leaves the pointer null, which is what the optional overrides
    // test for.
    function = reinterpret_cast<Function*>(dlsym(handle, name));
    return function != nullptr;
}

class LoadedSdk : public LabelPrinterSdk {
public:
    explicit LoadedSdk(void* handle) : handle_(handle) {}
    ~LoadedSdk() override { dlclose(handle_); }

    bool BindAll() {
        // && stops at the first missing call, leaving the later pointers null; the caller then
        // discards the whole object.
        return Bind(handle_, "OpenPort", openPort_) && Bind(handle_, "ClosePort", closePort_) &&
               Bind(handle_, "PTK_ClearBuffer", clearBuffer_) &&
               Bind(handle_, "PTK_SetLabelHeight", setLabelHeight_) &&
               Bind(handle_, "PTK_SetLabelWidth", setLabelWidth_) &&
               Bind(handle_, "PTK_SetDarkness", setDarkness_) &&
               Bind(handle_, "PTK_SetPrintSpeed", setPrintSpeed_) &&
               Bind(handle_, "PTK_DrawLineOr", drawLineOr_) &&
               Bind(handle_, "PTK_DrawTextTrueTypeW", drawText_) &&
               Bind(handle_, "PTK_DrawBarcode", drawBarcode_) &&
               Bind(handle_, "PTK_PrintLabel", printLabel_);
    }
    // Each result is ignored: a null pointer makes the override answer with the base class's
    // default instead.
    void BindNewerCalls() {
        Bind(handle_, "PTK_SetJobTitle", setJobTitle_);
        Bind(handle_, "PTK_JobTaken", jobTaken_);
        Bind(handle_, "PTK_LastErrorText", lastErrorText_);
        Bind(handle_, "PTK_OpenQueue", openQueue_);
        Bind(handle_, "PTK_PortQueue", portQueue_);
    }

    int OpenPort(const std::string& printerName) override { return openPort_(printerName.c_str()); }
    int OpenQueue(const std::string& queue) override {
        return openQueue_ ? openQueue_(queue.c_str()) : LabelPrinterSdk::OpenQueue(queue);
    }
    int ClosePort() override { return closePort_(); }
    int ClearBuffer() override { return clearBuffer_(); }
    int SetLabelHeight(int heightDots, int gapDots) override {
        return setLabelHeight_(heightDots, gapDots);
    }
    int SetLabelWidth(int widthDots) override { return setLabelWidth_(widthDots); }
    int SetDarkness(int darkness) override { return setDarkness_(darkness); }
    int SetPrintSpeed(int speed) override { return setPrintSpeed_(speed); }
    int DrawLineOr(int x, int y, int width, int height) override {
        return drawLineOr_(x, y, width, height);
    }
    int DrawTextTrueTypeW(int x, int y, int fontHeight, int fontWidth,
                          const std::u16string& faceName, int direction, int weight, int italic,
                          int underline, int strikeOut, const std::string& id,
                          const std::string& text) override {
        // The library takes its face name as 16-bit units, so the char16_t string is copied unit
        // by unit into a uint16_t string whose c_str ends with a null unit.
        const std::basic_string<uint16_t> face(faceName.begin(), faceName.end());
        return drawText_(x, y, fontHeight, fontWidth, face.c_str(), direction, weight, italic,
                         underline, strikeOut, id.c_str(), text.c_str());
    }
    int DrawBarcode(int x, int y, int direction, const std::string& typeCode, int narrowWidth,
                    int wideWidth, int height, char humanReadable,
                    const std::string& data) override {
        return drawBarcode_(x, y, direction, typeCode.c_str(), narrowWidth, wideWidth, height,
                            humanReadable, data.c_str());
    }
    int PrintLabel(int copies, int sets) override { return printLabel_(copies, sets); }
    int SetJobTitle(const std::string& title) override {
        return setJobTitle_ ? setJobTitle_(title.c_str()) : LabelPrinterSdk::SetJobTitle(title);
    }
    int JobTaken(const std::string& title) override {
        return jobTaken_ ? jobTaken_(title.c_str()) : LabelPrinterSdk::JobTaken(title);
    }
    std::string LastErrorText() override {
        return lastErrorText_ ? TextOf(lastErrorText_) : LabelPrinterSdk::LastErrorText();
    }
    std::string PortQueue() override {
        return portQueue_ ? TextOf(portQueue_) : LabelPrinterSdk::PortQueue();
    }

private:
    // A text the library copies into a buffer the caller sizes by asking first.
    static std::string TextOf(int (*copy)(char*, int)) {
        // The first call, with no buffer, reports the length. A negative answer still yields a
        // one-byte buffer.
        const int length = copy(nullptr, 0);
        std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
        copy(text.data(), static_cast<int>(text.size()));
        // Stops at the first null the library wrote, capped at the reported length. Example:
        // length 5 gives a 6-byte buffer; if "abc" is written, the result is "abc".
        text.resize(std::min(text.size() - 1, std::strlen(text.c_str())));
        return text;
    }

    void* handle_;
    decltype(::OpenPort)* openPort_ = nullptr;
    decltype(::ClosePort)* closePort_ = nullptr;
    decltype(::PTK_ClearBuffer)* clearBuffer_ = nullptr;
    decltype(::PTK_SetLabelHeight)* setLabelHeight_ = nullptr;
    decltype(::PTK_SetLabelWidth)* setLabelWidth_ = nullptr;
    decltype(::PTK_SetDarkness)* setDarkness_ = nullptr;
    decltype(::PTK_SetPrintSpeed)* setPrintSpeed_ = nullptr;
    decltype(::PTK_DrawLineOr)* drawLineOr_ = nullptr;
    decltype(::PTK_DrawTextTrueTypeW)* drawText_ = nullptr;
    decltype(::PTK_DrawBarcode)* drawBarcode_ = nullptr;
    decltype(::PTK_PrintLabel)* printLabel_ = nullptr;
    int (*setJobTitle_)(const char*) = nullptr;
    int (*jobTaken_)(const char*) = nullptr;
    int (*lastErrorText_)(char*, int) = nullptr;
    int (*openQueue_)(const char*) = nullptr;
    int (*portQueue_)(char*, int) = nullptr;
};

// Scales a label-relative coordinate to dots without overflowing.
int ScaleToDots(int pixels, int dots, int labelPixels) {
    // The product is taken in 64 bits before dividing, then truncated. Example: pixel 150 on a
    // 400-pixel label 800 dots wide gives 150 * 800 / 400 = 300.
    return static_cast<int>(std::int64_t{pixels} * dots / labelPixels);
}

// The text an item prints: its own, or the value of its data field.
std::string ItemValue(const CLabelItem& item, const std::vector<std::string>& values) {
    // A negative FieldIndex means the item holds its own text; an index past the values yields an
    // empty string.
    if (item.FieldIndex < 0) {
        return item.Text;
    }
    if (item.FieldIndex < static_cast<int>(values.size())) {
        return values[item.FieldIndex];
    }
    return {};
}

struct BarcodePlacement {
    int X = 0;
    int Y = 0;
    int Direction = 0;
    int BarHeight = 0;
};

BarcodePlacement PlaceBarcode(const CLabelItem& item, const DotRect& r) {
    // Indexed by rotation: the symbol's origin is the rect's top-left (0), bottom-left (1),
    // bottom-right (2) or top-right (3). Rotations 1 and 3 send directions 3 and 1, and the bars
    // run along the rect's width when turned a quarter.
    const std::array<BarcodePlacement, 4> byRotation = {
        BarcodePlacement{r.X1, r.Y1, 0, r.H()}, BarcodePlacement{r.X1, r.Y2, 3, r.W()},
        BarcodePlacement{r.X2, r.Y2, 2, r.H()}, BarcodePlacement{r.X2, r.Y1, 1, r.W()}};
    // An out-of-range rotation yields a zero placement: origin 0,0, direction 0, bar height 0.
    return item.Rotation >= 0 && item.Rotation <= 3 ? byRotation[item.Rotation]
                                                    : BarcodePlacement{};
}

}  // namespace

TextPlacement PlaceText(const CLabelItem& item, const DotRect& r) {
    if (item.Rotation < 0 || item.Rotation > 3) {
        return {};
    }
    const bool centred = (item.TextFormat & kTextCentred) != 0;
    const bool upright = item.Rotation % 2 == 0;
    // Direction is rotation + 1, or rotation + 5 when centred. A centred upright text starts
    // mid-width, a centred turned one mid-height. Example: rotation 0, centred, X1 100, X2 300
    // gives direction 5 and X 200, with font height H and run W.
    return {item.Rotation + (centred ? 5 : 1), r.X1 + (centred && upright ? r.W() / 2 : 0),
            r.Y1 + (centred && !upright ? r.H() / 2 : 0), upright ? r.H() : r.W(),
            upright ? r.W() : r.H()};
}

CLabelItem PrintedItem(const CPrintTemplate& layout, const CLabelItem& stored) {
    // Moved relative to the label first, then ordered, so that W() and H() of the scaled rect come
    // out non-negative.
    CLabelItem item = layout.ToLabelOrigin(stored);
    item.Rect = item.Rect.Ordered();
    return item;
}

bool SetUpLabel(LabelPrinterSdk& sdk, int widthDots, int heightDots) {
    // && stops at the first call that does not return 0, so nothing after a failing call is sent.
    return sdk.ClearBuffer() == 0 && sdk.SetLabelHeight(heightDots, kGapDots) == 0 &&
           sdk.SetLabelWidth(widthDots) == 0 && sdk.SetDarkness(kDarkness) == 0 &&
           sdk.SetPrintSpeed(kSpeed) == 0;
}

int SendRectangle(LabelPrinterSdk& sdk, int borderWidth, const DotRect& r) {
    const int b = borderWidth;
    // Four bars b dots thick, kept inside r. Example: r 0,0,100,50 with b 2 gives top 0,0,100,2,
    // right 98,0,2,50, left 0,0,2,50 and bottom 0,48,100,2; later bars are skipped after a
    // failure.
    int result = sdk.DrawLineOr(r.X1, r.Y1, r.W(), b);
    result = result ? result : sdk.DrawLineOr(r.X2 - b, r.Y1, b, r.H());
    result = result ? result : sdk.DrawLineOr(r.X1, r.Y1, b, r.H());
    return result ? result : sdk.DrawLineOr(r.X1, r.Y2 - b, r.W(), b);
}

int SendText(LabelPrinterSdk& sdk, const CLabelItem& item, const DotRect& r,
             const std::string& printerText, int id) {
    const TextPlacement p = PlaceText(item, r);
    // Font width 0 and the Arial face are sent for every text, with plain weight and no italic,
    // underline or strike-out. The id is the running text number as a decimal string.
    return sdk.DrawTextTrueTypeW(p.X, p.Y, p.FontHeight, 0, u"Arial", p.Direction, kTextWeight, 0,
                                 0, 0, std::to_string(id), printerText);
}

int SendBarcode(LabelPrinterSdk& sdk, const CLabelItem& item, const DotRect& r,
                const std::string& typeCode, const std::string& printerData) {
    const BarcodePlacement p = PlaceBarcode(item, r);
    // The narrow and wide bar widths are fixed, whatever the box; DigitsFlag is passed as the
    // human-readable flag.
    return sdk.DrawBarcode(p.X, p.Y, p.Direction, typeCode, kBarcodeModuleDots, kWideBar,
                           p.BarHeight, static_cast<char>(item.DigitsFlag), printerData);
}

std::vector<std::string> BuildPrinterCodeTable() {
    return {kPrinterCodes.begin(), kPrinterCodes.end()};
}

std::string PrinterCodeFor(int symbology) {
    // Example: index 13 sends "E30". Any index outside the table sends "1", the same code as index
    // 7.
    return symbology >= 0 && symbology < kBarcodeSymbologyCount ? kPrinterCodes[symbology] : "1";
}

std::unique_ptr<LabelPrinterSdk> LoadLabelPrinterSdk(const std::filesystem::path& library) {
    // RTLD_NOW resolves every symbol at load time, so a library with unresolved dependencies fails
    // here rather than later.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return nullptr;
    }
    // The handle is owned before binding, so a failed BindAll still dlcloses it when sdk is
    // destroyed.
    auto sdk = std::make_unique<LoadedSdk>(handle);
    if (!sdk->BindAll()) {
        return nullptr;
    }
    sdk->BindNewerCalls();
    return sdk;
}

bool IsPostekPrinter(std::string_view printerName) {
    std::string upper(printerName);
    // Casting to unsigned char keeps toupper defined for bytes above 127. Example: "Postek G-3106"
    // matches.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return upper.find("POSTEK") != std::string::npos;
}

int MmToDots(float mm) {
    // NaN, infinities, zero and negative sizes give 0. Otherwise the result is capped at
    // kMaxLabelDots and truncated. Example: 50 mm / 0.085 = 588.2, giving 588 dots.
    const double dots = mm / kMmPerDot;
    if (!std::isfinite(dots) || dots <= 0) {
        return 0;
    }
    return static_cast<int>(std::min(dots, double(kMaxLabelDots)));
}

std::string ToPrinterText(std::string_view utf8, std::size_t maxBytes) {
    // Converted character by character, so that a cut never splits a double-byte character.
    const std::u16string units = text::Utf8ToUtf16(utf8);
    std::string bytes;
    for (std::size_t i = 0; i < units.size();) {
        // A high surrogate is converted together with the unit after it; a high surrogate in the
        // last position is converted alone.
        const bool pair = units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size();
        const std::size_t length = pair ? 2 : 1;
        const std::string character = text::Utf16ToCodePage(units.substr(i, length));
        // Stops at the first character that would pass maxBytes, so no later, shorter character is
        // squeezed in. Example: 126 bytes used and a 2-byte character next with maxBytes 127 gives
        // 126 bytes.
        if (bytes.size() + character.size() > maxBytes) {
            break;
        }
        bytes += character;
        i += length;
    }
    return bytes;
}

std::string DigitsOnly(std::string_view text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

std::string BarcodeData(std::string_view text) {
    std::string digits = DigitsOnly(text);
    // Shorter inputs are padded with '0'. A longer run keeps its length; only the 13th digit is
    // replaced.
    if (digits.size() < kEan13Length) {
        digits.resize(kEan13Length, '0');
    }
    std::array<int, 12> first{};
    // The check digit is computed from the first twelve digits only.
    std::transform(digits.begin(), digits.begin() + 12, first.begin(),
                   [](char c) { return c - '0'; });
    digits[12] = static_cast<char>('0' + ean13::CheckDigit(first));
    return digits;
}

bool PrintsWith(const CLabelItem& item, const std::vector<std::string>& values) {
    // An item counts as bound only when it is a dynamic text or a barcode with a field index of 0
    // or more.
    const bool bound = (item.Kind == ItemKind::DynamicText || item.Kind == ItemKind::Barcode) &&
                       item.FieldIndex >= 0;
    // Only barcodes are dropped for an index past the values. A dynamic text with such an index is
    // kept, and ItemValue gives it an empty text.
    const bool valueless = item.Kind == ItemKind::Barcode && item.FieldIndex >= std::ssize(values);
    // An Unset item never prints. A bound item is dropped when no values are given at all.
    return item.Kind != ItemKind::Unset && !(bound && values.empty()) && !valueless;
}

bool HasPrintableItem(const CPrintTemplate& layout, const std::vector<std::string>& values) {
    return std::any_of(layout.Items.begin(), layout.Items.end(),
                       [&values](const CLabelItem& item) { return PrintsWith(item, values); });
}

bool SendLabelItems(LabelPrinterSdk& sdk, const CPrintTemplate& layout,
                    const std::vector<std::string>& values, int widthDots, int heightDots) {
    // Label pixels map to dots separately along each axis, so each item keeps its place as a
    // fraction of the label.
    const int labelWidth = layout.LabelRectangle.Width();
    const int labelHeight = layout.LabelRectangle.Height();
    // Counts only the texts sent, so the first text gets id 1.
    int textId = 0;
    for (const CLabelItem& stored : layout.Items) {
        if (!PrintsWith(stored, values)) {
            continue;
        }
        const CLabelItem item = PrintedItem(layout, stored);
        const DotRect r{ScaleToDots(item.Rect.Left, widthDots, labelWidth),
                        ScaleToDots(item.Rect.Top, heightDots, labelHeight),
                        ScaleToDots(item.Rect.Right, widthDots, labelWidth),
                        ScaleToDots(item.Rect.Bottom, heightDots, labelHeight)};
        int result = 0;
        switch (item.Kind) {
            case ItemKind::HorizontalLine:
            case ItemKind::VerticalLine:
                result = sdk.DrawLineOr(r.X1, r.Y1, r.W(), r.H());
                break;
            case ItemKind::Rectangle:
                result = SendRectangle(sdk, item.BorderWidth, r);
                break;
            case ItemKind::StaticText:
                result = SendText(sdk, item, r, ToPrinterText(item.Text), ++textId);
                break;
            case ItemKind::DynamicText:
                result = SendText(sdk, item, r, ToPrinterText(ItemValue(item, values)), ++textId);
                break;
            case ItemKind::Barcode:
                result = SendBarcode(
                    sdk, item, r, PrinterCodeFor(item.Symbology),
                    ToPrinterText(PrintedBarcodeData(item.Symbology, ItemValue(item, values))));
                break;
            // Unreachable here, since PrintsWith drops Unset items; listed so the switch covers
            // every kind.
            case ItemKind::Unset:
                break;
        }
        if (result != 0) {
            return false;
        }
    }
    return true;
}

PostekJobResult PrintJobResult(int printLabelResult) {
    // Any nonzero code other than the two named ones means the label was not taken.
    switch (printLabelResult) {
        case 0:
            return PostekJobResult::Printed;
        case PTK_FATE_UNKNOWN:
            return PostekJobResult::FateUnknown;
        case PTK_QUEUE_STOPPED:
            return PostekJobResult::QueueStopped;
        default:
            return PostekJobResult::NotTaken;
    }
}

namespace {

// Adds what the library says of its last failing call, once: a reason that already tells the
// ones collected (a fallback's failure tells the first choice's too) takes their place.
void AddReason(LabelPrinterSdk& sdk, std::string& reasons) {
    const std::string reason = sdk.LastErrorText();
    // An empty text, or one already collected, adds nothing.
    if (reason.empty() || reasons.find(reason) != std::string::npos) {
        return;
    }
    // When reasons is still empty, find("") matches at 0, so the first reason becomes the whole
    // text with no leading newline.
    if (reason.find(reasons) != std::string::npos) {
        reasons = reason;
        return;
    }
    reasons += "\n" + reason;
}

// Opens the chosen printer, else the fallback; the reasons of the failures when neither opens.
bool OpenLabelPort(LabelPrinterSdk& sdk, const std::string& printerName, std::string& reasons) {
    if (sdk.OpenPort(ToPrinterText(printerName)) == 0) {
        return true;
    }
    AddReason(sdk, reasons);
    // The fallback name is passed as it stands, without ToPrinterText.
    if (sdk.OpenPort(kFallbackPrinterName) == 0) {
        // A successful fallback drops the first choice's failure.
        reasons.clear();
        return true;
    }
    AddReason(sdk, reasons);
    return false;
}

PostekJobResult PrintOnOpenPort(LabelPrinterSdk& sdk, const CPrintTemplate& layout,
                                const std::vector<std::string>& values) {
    // The label size comes from the layout's millimetres, not from its label rect in pixels.
    const int widthDots = MmToDots(layout.Width);
    const int heightDots = MmToDots(layout.Height);
    if (!SetUpLabel(sdk, widthDots, heightDots)) {
        return PostekJobResult::SetupFailed;
    }
    SendLabelItems(sdk, layout, values, widthDots, heightDots);
    // One copy of one set.
    return PrintJobResult(sdk.PrintLabel(1, 1));
}

}  // namespace

PostekJobResult RunPostekJob(LabelPrinterSdk& sdk, const std::string& printerName,
                             const CPrintTemplate& layout, const std::vector<std::string>& values,
                             std::string* reason) {
    // Checked before the port opens, because the label rect's width and height divide every item
    // coordinate in ScaleToDots.
    if (layout.LabelRectangle.IsEmpty()) {
        return PostekJobResult::EmptyLabel;
    }
    if (!HasPrintableItem(layout, values)) {
        return PostekJobResult::NothingToPrint;
    }
    std::string reasons;
    // Stays NoPort when neither name opens.
    PostekJobResult result = PostekJobResult::NoPort;
    if (OpenLabelPort(sdk, printerName, reasons)) {
        result = PrintOnOpenPort(sdk, layout, values);
        // Asked before ClosePort, which would clear it.
        if (result != PostekJobResult::Printed) {
            AddReason(sdk, reasons);
        }
    }
    // Called whether or not a port opened.
    sdk.ClosePort();
    if (reason != nullptr) {
        *reason = reasons;
    }
    return result;
}

PostekJobResult PrintToPostek(const std::filesystem::path& library, const std::string& printerName,
                              const CPrintTemplate& layout, const std::vector<std::string>& values,
                              std::string* reason) {
    // sdk is destroyed at return, which dlcloses the library after the job.
    const auto sdk = LoadLabelPrinterSdk(library);
    if (!sdk) {
        return PostekJobResult::NoLibrary;
    }
    return RunPostekJob(*sdk, printerName, layout, values, reason);
}

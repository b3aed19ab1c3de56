#pragma once
// Printing a layout straight to a POSTEK label printer through its library, one label a job.

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "labelsmith/printtemplate.h"

// The barcode dialog's names of the symbologies, by symbology index.
extern const std::array<const char*, kBarcodeSymbologyCount> kBarcodeSymbologyNames;
// The printer's barcode type codes, by symbology index.
std::vector<std::string> BuildPrinterCodeTable();
// The type code sent for a symbology index; an index outside the table sends "1".
std::string PrinterCodeFor(int symbology);

constexpr double kMmPerDot = 0.085;
// The narrow bar the printer is given: every barcode module prints this wide, whatever the
// item's box.
constexpr int kBarcodeModuleDots = 4;
constexpr const char* kFallbackPrinterName = "POSTEK G-3106";
constexpr const char* kLabelPrinterLibraryName = "libwinPSK.so";
constexpr std::size_t kMaxPrinterTextBytes = 127;

// The library's calls; 8-bit strings are already in the system code page.
class LabelPrinterSdk {
public:
    virtual ~LabelPrinterSdk() = default;
    virtual int OpenPort(const std::string& printerName) = 0;
    virtual int ClosePort() = 0;
    virtual int ClearBuffer() = 0;
    virtual int SetLabelHeight(int heightDots, int gapDots) = 0;
    virtual int SetLabelWidth(int widthDots) = 0;
    virtual int SetDarkness(int darkness) = 0;
    virtual int SetPrintSpeed(int speed) = 0;
    virtual int DrawLineOr(int x, int y, int width, int height) = 0;
    virtual int DrawTextTrueTypeW(int x, int y, int fontHeight, int fontWidth,
                                  const std::u16string& faceName, int direction, int weight,
                                  int italic, int underline, int strikeOut, const std::string& id,
                                  const std::string& text) = 0;
    virtual int DrawBarcode(int x, int y, int direction, const std::string& typeCode,
                            int narrowWidth, int wideWidth, int height, char humanReadable,
                            const std::string& data) = 0;
    virtual int PrintLabel(int copies, int sets) = 0;
    // Calls of newer libraries, answered as an older one would when it lacks them. The jobs
    // printed after SetJobTitle carry that title (UTF-8; empty: the library's own) until the port
    // closes; JobTaken, after OpenPort: 1 when the queue's job history holds a job of exactly that
    // title that was not cancelled, 0 when not, negative when the queue cannot be asked.
    virtual int SetJobTitle(const std::string& /*title*/) { return 0; }
    virtual int JobTaken(const std::string& /*title*/) { return 0; }
    // OpenPort on a queue already resolved (UTF-8), that queue alone; a library without the call
    // cannot promise that and opens nothing.
    virtual int OpenQueue(const std::string& /*queue*/) { return 1; }
    // The queue and the reason of the last call that failed (UTF-8); empty when the library
    // cannot tell.
    virtual std::string LastErrorText() { return {}; }
    // After OpenPort: the queue the port prints on (UTF-8); empty when the library cannot tell.
    virtual std::string PortQueue() { return {}; }
};

// Loads the library and binds all eleven calls; none when the library or any call is missing.
// The newer calls are bound where the library has them.
std::unique_ptr<LabelPrinterSdk> LoadLabelPrinterSdk(const std::filesystem::path& library);

enum class PostekJobResult {
    Printed,
    NoLibrary,
    NoPort,          // neither the chosen printer nor the fallback opened
    SetupFailed,     // a set-up call failed; nothing printed
    NotTaken,        // the printer did not take the label (a print queue refused it)
    FateUnknown,     // the queue answered too late to tell: the printer may have the label
    QueueStopped,    // a stopped queue took the label: it prints once the queue takes up again
    EmptyLabel,      // the label rect has no area: nothing to scale items by
    NothingToPrint,  // no item would print: a blank label is not worth a label
};

// What PTK_PrintLabel's result says of the label.
PostekJobResult PrintJobResult(int printLabelResult);

// True for a printer whose name holds "POSTEK" in any letter case.
bool IsPostekPrinter(std::string_view printerName);

int MmToDots(float mm);
// UTF-8 text in the system code page, cut to maxBytes at a character boundary.
std::string ToPrinterText(std::string_view utf8, std::size_t maxBytes = kMaxPrinterTextBytes);
// The decimal digits of the text, every other character left out.
std::string DigitsOnly(std::string_view text);
// The digits of the data, padded with '0' to 13 and with the EAN-13 check digit as the 13th.
std::string BarcodeData(std::string_view text);

// An item's rect in printer dots.
struct DotRect {
    int X1, Y1, X2, Y2;
    int W() const { return X2 - X1; }
    int H() const { return Y2 - Y1; }
};

// Where a text item prints; none for a rotation outside 0..3.
struct TextPlacement {
    int Direction = 0;
    int X = 0;
    int Y = 0;
    int FontHeight = 0;
    int Run = 0;  // the box's extent along the text
};
TextPlacement PlaceText(const CLabelItem& item, const DotRect& r);

// The item as it prints: relative to the label rect, its edges in order (old files may hold a
// line drawn right to left or bottom to top).
CLabelItem PrintedItem(const CPrintTemplate& layout, const CLabelItem& stored);

// Clears the buffer and sets the label size, darkness and speed; false when a call failed.
bool SetUpLabel(LabelPrinterSdk& sdk, int widthDots, int heightDots);

// One item each; the library's result, 0 when the call succeeded. Texts and barcode data are
// already in the printer's code page.
int SendRectangle(LabelPrinterSdk& sdk, int borderWidth, const DotRect& r);
int SendText(LabelPrinterSdk& sdk, const CLabelItem& item, const DotRect& r,
             const std::string& printerText, int id);
int SendBarcode(LabelPrinterSdk& sdk, const CLabelItem& item, const DotRect& r,
                const std::string& typeCode, const std::string& printerData);

// Without sample values an item bound to a data field has nothing to print and is left out, as
// on a system printer, and so is a barcode whose field has no value; the fixed items print.
bool PrintsWith(const CLabelItem& item, const std::vector<std::string>& values);
bool HasPrintableItem(const CPrintTemplate& layout, const std::vector<std::string>& values);

// Sends the items of a layout that print with these values; stops at the first failing call and
// returns false then.
bool SendLabelItems(LabelPrinterSdk& sdk, const CPrintTemplate& layout,
                    const std::vector<std::string>& values, int widthDots, int heightDots);

// One label: open the port (the fallback name when the chosen one fails), set up, send the
// items, print, close; NotTaken when the print call fails. A layout with nothing to print is
// refused before the port opens. When the library failed the job, reason (where given) gets
// what it said of the queue and why, one line a failing call; empty when it said nothing.
PostekJobResult RunPostekJob(LabelPrinterSdk& sdk, const std::string& printerName,
                             const CPrintTemplate& layout, const std::vector<std::string>& values,
                             std::string* reason = nullptr);
PostekJobResult PrintToPostek(const std::filesystem::path& library, const std::string& printerName,
                              const CPrintTemplate& layout, const std::vector<std::string>& values,
                              std::string* reason = nullptr);

#pragma once
// Printing a layout straight to a POSTEK label printer through its library, one label a job.

#include <array>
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
constexpr const char* kFallbackPrinterName = "POSTEK G-3106";
constexpr const char* kLabelPrinterLibraryName = "libwinPSK.so";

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
};

// Loads the library and binds all eleven calls; none when the library or any call is missing.
std::unique_ptr<LabelPrinterSdk> LoadLabelPrinterSdk(const std::filesystem::path& library);

enum class PostekJobResult {
    Printed,
    NoLibrary,
    NoPort,       // neither the chosen printer nor the fallback opened
    SetupFailed,  // a set-up call failed; nothing printed
    EmptyLabel,   // the label rect has no area: nothing to scale items by
};

// True for a printer whose name holds "POSTEK" in any letter case.
bool IsPostekPrinter(std::string_view printerName);

int MmToDots(float mm);
// UTF-8 text in the system code page, cut to 127 bytes at a character boundary.
std::string ToPrinterText(std::string_view utf8);
// The digits of the data, padded with '0' to 13 and with the EAN-13 check digit as the 13th.
std::string BarcodeData(std::string_view text);

// Sends the items of a layout; stops at the first failing call and returns false then.
bool SendLabelItems(LabelPrinterSdk& sdk, const CPrintTemplate& layout,
                    const std::vector<std::string>& values, int widthDots, int heightDots);

// One label: open the port (the fallback name when the chosen one fails), set up, send the
// items when there are sample values, print, close.
PostekJobResult RunPostekJob(LabelPrinterSdk& sdk, const std::string& printerName,
                             const CPrintTemplate& layout, const std::vector<std::string>& values);
PostekJobResult PrintToPostek(const std::filesystem::path& library, const std::string& printerName,
                              const CPrintTemplate& layout, const std::vector<std::string>& values);

#pragma once
// Reading back what the label printer library drew: its pictures, its trace, what a label
// printer driver made of them and the barcodes a real reader finds in a picture.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A box of dots: left and top inside, right and bottom past its last dot.
struct DotBox {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

struct LabelPicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Grey;  // 0 black, 255 white

    bool IsBlack(int x, int y) const { return Grey[y * Width + x] < 128; }
    int BlackDotsIn(int left, int top, int right, int bottom) const;
    // The smallest box holding every black dot of the area; none when it has none.
    std::optional<DotBox> InkedBox(const DotBox& area) const;
};

// The labels of EPL2 printer output (CUPS's Zebra EPL2 driver), drawn from their graphic rows
// ("GW"), each as many times as its print command ("P<n>") says.
struct EplLabel {
    LabelPicture Picture;
    int WidthDots = 0;  // the label width it sets ("q<dots>")
    int Copies = 0;
};
std::vector<EplLabel> EplLabels(const std::string& epl);
// How many labels the output prints.
int EplLabelCount(const std::string& epl);
// The picture as a PNG file, for a barcode reader.
bool WriteLabelPicture(const LabelPicture& picture, const std::filesystem::path& file);

// The library the build put in the program folder (KP_PROGRAM_DIR, else the current folder).
std::filesystem::path PrinterLibrary();

// An empty picture when the file is not a readable PNG.
LabelPicture ReadLabelPicture(const std::filesystem::path& file);

// The data of every barcode zbarimg finds, one a line.
std::vector<std::string> DecodeBarcodes(const std::filesystem::path& file);

// The lines of the library's trace in the folder.
std::vector<std::string> TraceLines(const std::filesystem::path& folder);

// Asks the library for training into a folder of its own (not while a test's scheduler runs) and
// clears any failure rule; undoes both after.
class PrinterOutput {
public:
    explicit PrinterOutput(const std::filesystem::path& folder);
    ~PrinterOutput();
    void FailCall(const std::string& rule);
    std::vector<std::filesystem::path> Pictures() const;

private:
    std::filesystem::path folder_;
};

/*
 * Helpers that check printed labels. EplLabels splits printer command text into labels, drawing
 * each GW graphic into an 8-bit grey picture, row-major, with 0 black and 255 white. Pictures are
 * written and read as grey PNGs with libpng's simplified API, barcodes are decoded by running
 * zbarimg, and a folder's trace file is read line by line. PrinterOutput sets the environment
 * variables that choose the printer library's output folder and its injected failures for as long
 * as it lives.
 */
#include "tests/platform/postek/labelpicture.h"

#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tests/support/cupsscheduler.h"

// Counts over the half-open rectangle clipped to the picture, so an area wholly outside gives 0.
int LabelPicture::BlackDotsIn(int left, int top, int right, int bottom) const {
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, Height); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, Width); ++x) {
            count += IsBlack(x, y) ? 1 : 0;
        }
    }
    return count;
}

// The smallest half-open box around the black dots in the area, or nullopt when there are none; a
// single black dot at (3,4) gives {3,4,4,5}.
std::optional<DotBox> LabelPicture::InkedBox(const DotBox& area) const {
    std::optional<DotBox> box;
    for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, Height); ++y) {
        for (int x = std::max(area.Left, 0); x < std::min(area.Right, Width); ++x) {
            if (!IsBlack(x, y)) {
                continue;
            }
            if (!box) {
                box = DotBox{x, y, x + 1, y + 1};
            }
            box->Left = std::min(box->Left, x);
            box->Top = std::min(box->Top, y);
            box->Right = std::max(box->Right, x + 1);
            box->Bottom = std::max(box->Bottom, y + 1);
        }
    }
    return box;
}

namespace {

// One line of printer commands from `at`, moving `at` past it.
std::string NextLine(const std::string& epl, std::size_t& at) {
    // With no newline left, find returns npos and the line runs to the end; at then lands one past
    // the size, which ends the caller's loop.
    const std::size_t end = std::min(epl.find('\n', at), epl.size());
    std::string line = epl.substr(at, end - at);
    at = end + 1;
    return line;
}

// "GWx,y,bytes,rows" and a separator, then its rows of bits, 0 black; false when the data is
// cut short.
bool ReadGraphic(const std::string& epl, std::size_t& at, LabelPicture& picture) {
    int x = 0, y = 0, bytes = 0, rows = 0, length = 0;
    // %n records how many characters the header used, so the check can require the separator and
    // all bytes*rows data bytes to be present.
    if (std::sscanf(epl.c_str() + at, "GW%d,%d,%d,%d%n", &x, &y, &bytes, &rows, &length) != 4 ||
        x < 0 || y < 0 || bytes <= 0 || rows <= 0 ||
        at + length + 1 + std::size_t(bytes) * rows > epl.size()) {
        return false;
    }
    const std::size_t data = at + length + 1;
    // The picture grows to fit the graphic. New dots are white, and old rows are copied one at a
    // time because a wider picture has a longer row stride.
    const int width = std::max(picture.Width, x + bytes * 8);
    const int height = std::max(picture.Height, y + rows);
    if (width != picture.Width || height != picture.Height) {
        LabelPicture grown{width, height,
                           std::vector<std::uint8_t>(std::size_t(width) * height, 255)};
        for (int row = 0; row < picture.Height; ++row) {
            std::copy_n(picture.Grey.begin() + std::size_t(row) * picture.Width, picture.Width,
                        grown.Grey.begin() + std::size_t(row) * width);
        }
        picture = std::move(grown);
    }
    for (int row = 0; row < rows; ++row) {
        for (int bit = 0; bit < bytes * 8; ++bit) {
            const auto byte =
                static_cast<unsigned char>(epl[data + std::size_t(row) * bytes + bit / 8]);
            // Bits are read high bit first and a set bit is white, so a byte 0x7F gives one black
            // dot followed by seven white ones.
            const bool black = (byte & (0x80 >> (bit % 8))) == 0;
            picture.Grey[std::size_t(y + row) * width + x + bit] = black ? 0 : 255;
        }
    }
    at = data + std::size_t(bytes) * rows;
    if (at < epl.size() && epl[at] == '\n') {
        ++at;
    }
    return true;
}

}  // namespace

std::vector<EplLabel> EplLabels(const std::string& epl) {
    std::vector<EplLabel> labels;
    EplLabel label;
    for (std::size_t at = 0; at < epl.size();) {
        // Graphics are read before splitting into lines because their binary data may contain
        // newline bytes.
        if (epl.compare(at, 2, "GW") == 0) {
            if (!ReadGraphic(epl, at, label.Picture)) {
                // A graphic cut short stops parsing; labels already finished with P are still
                // returned.
                break;
            }
            continue;
        }
        const std::string line = NextLine(epl, at);
        if (line == "N") {
            label = EplLabel{};
        } else if (line.starts_with("q")) {
            label.WidthDots = std::atoi(line.c_str() + 1);
        } else if (line.starts_with("P")) {
            label.Copies = std::atoi(line.c_str() + 1);
            // P closes a label and adds it with its picture; an N starts a blank one.
            labels.push_back(label);
        }
    }
    return labels;
}

// Sums copies, so a label printed with P3 counts 3.
int EplLabelCount(const std::string& epl) {
    int count = 0;
    for (const EplLabel& label : EplLabels(epl)) {
        count += label.Copies;
    }
    return count;
}

bool WriteLabelPicture(const LabelPicture& picture, const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width);
    image.height = static_cast<png_uint_32>(picture.Height);
    image.format = PNG_FORMAT_GRAY;
    // A row stride of 0 lets libpng take rows as tightly packed at the picture's width; false when
    // the file cannot be written.
    return png_image_write_to_file(&image, file.c_str(), 0, picture.Grey.data(), 0, nullptr) != 0;
}

std::filesystem::path PrinterLibrary() {
    const char* programDir = getenv("KP_PROGRAM_DIR");
    // Looks in the current directory when KP_PROGRAM_DIR is unset.
    return std::filesystem::path(programDir ? programDir : ".") / "libwinPSK.so";
}

LabelPicture ReadLabelPicture(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return {};
    }
    // Set after the header is read so libpng converts any colour format to one grey byte per dot.
    image.format = PNG_FORMAT_GRAY;
    LabelPicture picture;
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Grey.resize(PNG_IMAGE_SIZE(image));
    // A failed read gives an empty picture, as a file that cannot be opened does.
    if (!png_image_finish_read(&image, nullptr, picture.Grey.data(), 0, nullptr)) {
        return {};
    }
    return picture;
}

std::vector<std::string> DecodeBarcodes(const std::filesystem::path& file) {
    const std::string command = "zbarimg --quiet --raw '" + file.string() + "' 2>/dev/null";
    std::vector<std::string> found;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return found;
    }
    char line[512];
    // Each output line is one decoded barcode with its trailing CR and LF removed.
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string data = line;
        data.erase(data.find_last_not_of("\r\n") + 1);
        found.push_back(data);
    }
    pclose(pipe);
    // Sorted so tests do not depend on the order zbarimg reports barcodes in.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> TraceLines(const std::filesystem::path& folder) {
    // A missing trace file gives no lines.
    std::ifstream trace(folder / "trace.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) {
        lines.push_back(line);
    }
    return lines;
}

PrinterOutput::PrinterOutput(const std::filesystem::path& folder) : folder_(folder) {
    // With a test's scheduler running the labels go to its queues: training stays off.
    if (getenv(kTestSchedulerVariable) == nullptr) {
        setenv("WINPSK_OUTPUT_DIR", folder.c_str(), 1);
    }
    // Clears any failure rule left set, so calls succeed until FailCall sets one.
    unsetenv("WINPSK_FAIL_CALL");
}

PrinterOutput::~PrinterOutput() {
    // Both variables are cleared, even if the constructor left the output folder unset.
    unsetenv("WINPSK_OUTPUT_DIR");
    unsetenv("WINPSK_FAIL_CALL");
}

void PrinterOutput::FailCall(const std::string& rule) {
    // The rule is passed to the library unchanged, taking effect from the library's next call.
    setenv("WINPSK_FAIL_CALL", rule.c_str(), 1);
}

// Only .png files directly in the folder, sorted by path; a missing folder gives none.
std::vector<std::filesystem::path> PrinterOutput::Pictures() const {
    std::vector<std::filesystem::path> pictures;
    if (!std::filesystem::exists(folder_)) {
        return pictures;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        if (entry.path().extension() == ".png") {
            pictures.push_back(entry.path());
        }
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

#include "tests/platform/postek/labelpicture.h"

#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

int LabelPicture::BlackDotsIn(int left, int top, int right, int bottom) const {
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, Height); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, Width); ++x) {
            count += IsBlack(x, y) ? 1 : 0;
        }
    }
    return count;
}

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

std::filesystem::path PrinterLibrary() {
    const char* programDir = getenv("KP_PROGRAM_DIR");
    return std::filesystem::path(programDir ? programDir : ".") / "libwinPSK.so";
}

LabelPicture ReadLabelPicture(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_GRAY;
    LabelPicture picture;
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Grey.resize(PNG_IMAGE_SIZE(image));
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
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string data = line;
        data.erase(data.find_last_not_of("\r\n") + 1);
        found.push_back(data);
    }
    pclose(pipe);
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> TraceLines(const std::filesystem::path& folder) {
    std::ifstream trace(folder / "trace.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) {
        lines.push_back(line);
    }
    return lines;
}

PrinterOutput::PrinterOutput(const std::filesystem::path& folder) : folder_(folder) {
    setenv("WINPSK_OUTPUT_DIR", folder.c_str(), 1);
    unsetenv("WINPSK_FAIL_CALL");
}

PrinterOutput::~PrinterOutput() {
    unsetenv("WINPSK_OUTPUT_DIR");
    unsetenv("WINPSK_FAIL_CALL");
}

void PrinterOutput::FailCall(const std::string& rule) {
    setenv("WINPSK_FAIL_CALL", rule.c_str(), 1);
}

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

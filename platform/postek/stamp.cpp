/*
 * Builds label pictures. Stamps are clipped onto a canvas of one byte per dot in the label's 0.085
 * mm dots. That canvas is either encoded as it is, or resampled to a printer's resolution,
 * overlaid with stamps already in printer dots, padded with blank rows, and then encoded. The
 * result is a 1-bit grey PNG whose pHYs chunk keeps the label's size in millimetres. DotsAt and
 * PositionAt convert label measures to printer dots, and EncodePng writes into a byte vector
 * through a callback.
 */
#include "platform/postek/stamp.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace postek {

Stamp Rotated(const Stamp& stamp, int quarterTurnsCounterClockwise) {
    // Any count, negative ones included, is reduced to 0..3, so -1 becomes 3 and 5 becomes 1.
    const int turns = ((quarterTurnsCounterClockwise % 4) + 4) % 4;
    Stamp out = stamp;
    if (turns == 0) {
        return out;
    }
    if (turns % 2 == 1) {
        std::swap(out.Width, out.Height);
    }
    // A solid box has no dots to move, so only its size turns.
    if (stamp.Dots.empty()) {
        return out;
    }
    out.Dots.assign(stamp.Dots.size(), 0);
    for (int y = 0; y < stamp.Height; ++y) {
        for (int x = 0; x < stamp.Width; ++x) {
            int nx = x, ny = y;
            switch (turns) {
                case 1:  // counter-clockwise: the right edge becomes the top
                    nx = y;
                    ny = stamp.Width - 1 - x;
                    break;
                case 2:
                    nx = stamp.Width - 1 - x;
                    ny = stamp.Height - 1 - y;
                    break;
                case 3:
                    nx = stamp.Height - 1 - y;
                    ny = x;
                    break;
            }
            // For odd turns out.Width is the old Height, so on one quarter turn the top-right dot
            // (2,0) of a 3x2 stamp lands at (0,0) of the 2x3 result.
            out.Dots[ny * out.Width + nx] = stamp.Dots[y * stamp.Width + x];
        }
    }
    return out;
}

namespace {

void DrawStamp(std::vector<std::uint8_t>& canvas, int width, int height, const Stamp& stamp) {
    const int x0 = std::max(stamp.Left, 0);
    const int y0 = std::max(stamp.Top, 0);
    // The sum is taken in long long so that a large Left plus Width cannot overflow int. The loops
    // then cover only the part of the stamp that lies on the canvas, and a stamp wholly off it
    // draws nothing.
    const int x1 = std::min<long long>(static_cast<long long>(stamp.Left) + stamp.Width, width);
    const int y1 = std::min<long long>(static_cast<long long>(stamp.Top) + stamp.Height, height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (stamp.IsBlack(x - stamp.Left, y - stamp.Top)) {
                canvas[static_cast<std::size_t>(y) * width + x] = 1;
            }
        }
    }
}

// This is libpng's write callback: the io pointer is the vector given to png_set_write_fn, and
// each chunk is appended to it.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// 0.085 mm a dot, as dots a metre.
constexpr png_uint_32 kLabelDotsPerMetre = 11765;

// The label's dots taken to a printer's resolution, each printer dot the label dot under it.
std::vector<std::uint8_t> Resampled(const std::vector<std::uint8_t>& canvas, int width, int height,
                                    int dotsPerInch) {
    const int newWidth = DotsAt(width, dotsPerInch);
    const int newHeight = DotsAt(height, dotsPerInch);
    std::vector<std::uint8_t> resampled(static_cast<std::size_t>(newWidth) * newHeight, 0);
    for (int y = 0; y < newHeight; ++y) {
        // Each printer dot takes the nearest lower label dot, clamped to the last row. With 1000
        // label rows mapped to 1004 printer rows, printer row 1003 reads label row 999.
        const long long fromY = std::min<long long>(y * 1LL * height / newHeight, height - 1);
        for (int x = 0; x < newWidth; ++x) {
            const long long fromX = std::min<long long>(x * 1LL * width / newWidth, width - 1);
            resampled[static_cast<std::size_t>(y) * newWidth + x] =
                canvas[static_cast<std::size_t>(fromY) * width + fromX];
        }
    }
    return resampled;
}

// The picture (one byte a dot, 1 black) as a 1-bit PNG carrying its resolution.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& canvas, int width, int height,
                                    png_uint_32 dotsPerMetre) {
    // Declared before setjmp: a libpng error jumps back past nothing that needs destroying.
    std::vector<std::uint8_t> bytes;
    // A row holds one bit a dot, rounded up to whole bytes, so a 10-dot row takes 2 bytes.
    std::vector<png_byte> row((width + 7) / 8);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp returns nonzero when libpng later reports an error. Control then lands here, the
    // structures are freed and the picture comes back empty, which callers take as failure.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, AppendToBytes, FlushNothing);
    png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The resolution goes with the picture, so that it prints at the label's size.
    png_set_pHYs(png, info, dotsPerMetre, dotsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Bit 1 is white in a 1-bit grey picture.
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0xFF);
        for (int x = 0; x < width; ++x) {
            if (canvas[static_cast<std::size_t>(y) * width + x]) {
                // Clearing a bit marks the dot black, most significant bit first: x = 10 clears
                // 0x20 of byte 1.
                row[x / 8] &= static_cast<png_byte>(~(0x80 >> (x % 8)));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace

int DotsAt(int labelDots, int dotsPerInch) {
    // For example, 1000 label dots at 300 dpi is 1000 × 0.085 mm / 25.4 mm × 300 ≈ 1003.9, so 1004
    // dots. A length never shrinks below one dot.
    return std::max(
        1, static_cast<int>(std::lround(labelDots * kMmPerLabelDot / kMmPerInch * dotsPerInch)));
}

int PositionAt(int labelDots, int dotsPerInch) {
    // Unlike DotsAt, a position may round to 0.
    return static_cast<int>(std::lround(labelDots * kMmPerLabelDot / kMmPerInch * dotsPerInch));
}

std::vector<std::uint8_t> EncodeLabelPicture(int width, int height,
                                             const std::vector<Stamp>& stamps, int dotsPerInch,
                                             const std::vector<Stamp>& printerStamps) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(width) * height, 0);
    for (const Stamp& stamp : stamps) {
        DrawStamp(canvas, width, height, stamp);
    }
    // Without a resolution the label's own dots are encoded, marked at 11765 dots a metre.
    if (dotsPerInch <= 0) {
        return EncodePng(canvas, width, height, kLabelDotsPerMetre);
    }
    std::vector<std::uint8_t> printed = Resampled(canvas, width, height, dotsPerInch);
    const int printedWidth = DotsAt(width, dotsPerInch);
    for (const Stamp& stamp : printerStamps) {
        // Printer stamps are drawn before the blank rows go in, so their Top counts from the
        // label's first row, not from the blank row above it.
        DrawStamp(printed, printedWidth, DotsAt(height, dotsPerInch), stamp);
    }
    // One blank row of printedWidth dots goes above and one below: the two rows that
    // kBlankRowsAround adds to the height.
    printed.insert(printed.begin(), printedWidth, 0);
    printed.insert(printed.end(), printedWidth, 0);
    // Rounded up: readers take whole dots an inch from it, cutting off the fraction, and 300 dpi
    // read as 299 would make the label larger than its page.
    const auto dotsPerMetre = static_cast<png_uint_32>(std::ceil(dotsPerInch / 0.0254));
    return EncodePng(printed, printedWidth, DotsAt(height, dotsPerInch) + kBlankRowsAround,
                     dotsPerMetre);
}

bool WriteLabelPicture(const std::filesystem::path& file, int width, int height,
                       const std::vector<Stamp>& stamps) {
    const std::vector<std::uint8_t> bytes = EncodeLabelPicture(width, height, stamps);
    // A label without area gives no bytes, so no file is opened.
    if (bytes.empty()) {
        return false;
    }
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream's state after close reports a failed open, write or close.
    return static_cast<bool>(out);
}

}  // namespace postek

/*
 * Stores pending boards and gives the list its helpers to normalise names, match sizes and add
 * counts without overflow.
 */
#include "kerfpilot/pattern/pendingboard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/bytecodec.h"
#include "platform/text/strings.h"

namespace {

constexpr double kSameSize = 0.01;

}  // namespace

void PendingBoard::Set(double length, double width, std::int32_t quantity, std::string_view name) {
    Length = length;
    Width = width;
    Quantity = quantity;
    Name = text::TruncateToUtf16Units(name, kPendingNameUnits);
    // A new size makes any earlier turned-size name stale, so it is cleared.
    TurnedSizeName.clear();
}

std::string PendingName(std::string_view name) {
    // Trimmed before truncation, so only the kept text counts toward the 31 units.
    return text::TruncateToUtf16Units(text::UpperAscii(text::Trim(name)), kPendingNameUnits);
}

bool SamePendingSize(double length, double width, const PendingBoard& entry) {
    return std::fabs(entry.Length - length) < kSameSize &&
           std::fabs(entry.Width - width) < kSameSize;
}

std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
    // Added in 64 bits and clamped: INT32_MAX + 1 gives INT32_MAX.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
}

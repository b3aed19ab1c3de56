#include "kerfpilot/pattern/pendingboard.h"

#include "platform/text/bytecodec.h"

void PendingBoard::Set(double length, double width, std::int32_t quantity, std::string_view name) {
    Length = length;
    Width = width;
    Quantity = quantity;
    Name = text::TruncateToUtf16Units(name, kPendingNameUnits);
}

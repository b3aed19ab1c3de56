#include "kerfpilot/pattern/pendingboard.h"

#include "kerfpilot/pattern/recordcodec.h"

void PendingBoard::Set(double length, double width, std::int32_t quantity, std::string_view name) {
    Length = length;
    Width = width;
    Quantity = quantity;
    Name = TruncateToUtf16Units(name, kPendingNameUnits);
}

#pragma once
// The system's default printer, as CUPS names it.

#include <string>

namespace printer {

// The default destination of CUPS (the PRINTER variable first, then the user's and the
// server's default); empty when there is none.
std::string CupsDefaultPrinter();

}  // namespace printer

#include "platform/printer/defaultprinter.h"

#include <cups/cups.h>

namespace printer {

std::string CupsDefaultPrinter() {
    const char* name = cupsGetDefault();
    return name ? name : "";
}

}  // namespace printer

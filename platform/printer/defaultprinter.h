#pragma once
// The system's default printer, as CUPS names it.

#include <filesystem>
#include <string>

namespace printer {

// CUPS's default destination, as lp takes it: LPDEST or PRINTER, then the default of the user's
// lpoptions file (~/.cups/lpoptions), then that of the system's (lpoptions in CUPS's server
// root), then the scheduler's default, asked for about a second at most; empty when there is
// none.
std::string CupsDefaultPrinter();

// The destination the "Default" line of an lpoptions file names, without its instance; empty
// when the file is missing, unreadable or names none.
std::string LpoptionsDefault(const std::filesystem::path& file);

}  // namespace printer

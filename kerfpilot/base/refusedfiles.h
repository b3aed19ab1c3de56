#pragma once
// Site files that are there but cannot be used (a folder, a FIFO or device, too large,
// unreadable): the station goes on as if they were missing, and the run's event log names each.
// Some are read before the document keeps a log (the limits at start-up), so their lines wait
// here until a listener takes them.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

// A missing file (ENOENT) is no refusal and is not reported.
void ReportRefusedSiteFile(const std::filesystem::path& path, const std::error_code& error);

using RefusedFileListener = std::function<void(const std::string& line)>;
// The owner's listener gets every line waiting at once and each later one, on the thread of the
// reader. Only the owner that set it stops it.
void ListenToRefusedSiteFiles(const void* owner, RefusedFileListener listener);
void StopListeningToRefusedSiteFiles(const void* owner);

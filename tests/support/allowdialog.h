#pragma once
// Lets a test show a real modal dialog that it drives by events (GTK's own print dialog, whose
// choice no wxTEST_DIALOG answer can make) while the GUI test main fails every other dialog that
// no test announced.

#include <wx/dialog.h>

#include <functional>

class AllowDialog {
public:
    using Predicate = std::function<bool(wxDialog&)>;
    explicit AllowDialog(Predicate allowed) { Current() = std::move(allowed); }
    ~AllowDialog() { Current() = nullptr; }
    AllowDialog(const AllowDialog&) = delete;
    AllowDialog& operator=(const AllowDialog&) = delete;

    static bool Allows(wxDialog& dialog) { return Current() && Current()(dialog); }

private:
    static Predicate& Current() {
        static Predicate allowed;
        return allowed;
    }
};

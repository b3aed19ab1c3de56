#include "platform/win/shellopen.h"

#include <gio/gio.h>

#include <memory>

namespace win {

namespace {

template <typename T>
struct GObjectFree {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectFree<T>>;

// The desktop's program for the file's type as its name says it (the file itself is not read).
GObjectPtr<GAppInfo> ProgramFor(const std::filesystem::path& file) {
    gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, nullptr);
    GObjectPtr<GAppInfo> program(type ? g_app_info_get_default_for_type(type, FALSE) : nullptr);
    g_free(type);
    return program;
}

}  // namespace

ShellOpenResult ShellOpen(const std::filesystem::path& file) {
    const GObjectPtr<GAppInfo> program = ProgramFor(file);
    if (!program) {
        return ShellOpenResult::NoProgram;
    }
    const GObjectPtr<GFile> document(g_file_new_for_path(file.c_str()));
    GList documents{document.get(), nullptr, nullptr};
    // GIO reaps the program when it ends, from the main loop.
    GError* error = nullptr;
    const bool launched = g_app_info_launch(program.get(), &documents, nullptr, &error);
    g_clear_error(&error);
    return launched ? ShellOpenResult::Opened : ShellOpenResult::Failed;
}

}  // namespace win

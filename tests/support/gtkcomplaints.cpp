/*
 * Keeps GTK's criticals and warnings in memory: the constructor registers a GLib log handler for
 * the "Gtk" domain that appends each message as one line to messages_, and the destructor removes
 * it. GtkComplaintLines picks such lines out of a program's captured standard error instead.
 */
#include "tests/support/gtkcomplaints.h"

#include <glib.h>

#include <sstream>

GtkComplaints::GtkComplaints()
    : handler_(g_log_set_handler(
          "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
          [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self) {
              // The object arrives as the callback's user data, which is this.
              Keep(domain, static_cast<int>(level), message, self);
          },
          this)) {}

GtkComplaints::~GtkComplaints() {
    g_log_remove_handler("Gtk", handler_);
}

void GtkComplaints::Keep(const char* domain, int level, const char* message, void* self) {
    // A message carrying both flags is counted as critical.
    const char* kind = (level & G_LOG_LEVEL_CRITICAL) != 0 ? "-CRITICAL: " : "-WARNING: ";
    static_cast<GtkComplaints*>(self)->messages_ +=
        std::string(domain) + kind + std::string(message) + "\n";
}

std::string GtkComplaintLines(const std::string& errorOutput) {
    std::istringstream lines(errorOutput);
    std::string complaints;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Gtk-CRITICAL") != std::string::npos ||
            line.find("Gtk-WARNING") != std::string::npos) {
            complaints += line + "\n";
        }
    }
    return complaints;
}

#pragma once
// GTK's complaints: its criticals and warnings, such as a box given less room than its children
// ask for or a control sized below GTK's least size for it. The programs' windows give none.

#include <string>

// Keeps the complaints GTK makes in this process while it lives, instead of printing them.
class GtkComplaints {
public:
    GtkComplaints();
    ~GtkComplaints();
    GtkComplaints(const GtkComplaints&) = delete;
    GtkComplaints& operator=(const GtkComplaints&) = delete;

    // One line each, empty when GTK had nothing to complain of.
    const std::string& Messages() const { return messages_; }

private:
    static void Keep(const char* domain, int level, const char* message, void* self);

    unsigned handler_;
    std::string messages_;
};

// The lines of a program's standard error in which GTK complains.
std::string GtkComplaintLines(const std::string& errorOutput);

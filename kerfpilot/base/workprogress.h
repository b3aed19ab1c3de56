#pragma once
// Long work (nesting many sheets, importing a cutting list, replaying a large log file) says how
// far it has come and learns whether the operator wants it stopped. The window behind it shows a
// progress dialog with 取消 once the work runs long; headless, the work just runs.

#include <string_view>

class WorkProgress {
public:
    virtual ~WorkProgress() = default;
    // done of total steps (total 0: not known), with a line saying what is being done. False
    // when the operator asked to stop: the work ends after the step it has finished.
    virtual bool Update(long long done, long long total, std::string_view text) = 0;
};

// Work that nobody watches runs to its end.
class UnwatchedWork : public WorkProgress {
public:
    bool Update(long long, long long, std::string_view) override { return true; }
};

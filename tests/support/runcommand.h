#pragma once
// Runs a shell command for a test, as a real outside reader of our files.

#include <string>

// The command's standard output and error; a command that cannot start or exits with a failure
// fails the current test.
std::string RunCommand(const std::string& command);

/*
 * Runs the command through popen with standard error folded into the same pipe, collects
 * everything it prints, and fails the test on a nonzero pclose status.
 */
#include "tests/support/runcommand.h"

#include <gtest/gtest.h>

#include <cstdio>

std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, read);
    }
    EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
    return output;
}

#include "platform/printer/defaultprinter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

TEST(CupsDefaultPrinter, ThePrinterVariableNamesTheDefault) {
    setenv("PRINTER", "POSTEK G-3106", 1);
    EXPECT_EQ(printer::CupsDefaultPrinter(), "POSTEK G-3106");
    unsetenv("PRINTER");
}

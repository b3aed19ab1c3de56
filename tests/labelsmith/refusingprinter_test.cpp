// What a printer library says of a refusal reaches the user's message through the binding.

#include <gtest/gtest.h>

#include "labelsmith/labeleditor.h"
#include "labelsmith/postekprinting.h"
#include "tests/labelsmith/itemfixture.h"

namespace {

// LabelRectangle is set directly rather than through SetLabelRect, so the line is not rescaled.
CPrintTemplate OneLine() {
    CPrintTemplate layout;
    layout.LabelRectangle = {0, 0, 600, 400};
    layout.AddItem(Item(ItemKind::HorizontalLine, {30, 20, 500, 30}));
    return layout;
}

TEST(RefusingPrinter, TheQueueAndTheReasonOfARefusalReachTheMessageWhole) {
    std::string reason;
    ASSERT_EQ(PrintToPostek(REFUSING_PRINTER_LIBRARY, "POSTEK_G3106", OneLine(), {}, &reason),
              PostekJobResult::NoPort);
    const std::string refused = "：队列不接受作业（" + std::string(300, 'x') + "）";
    // The queue is opened twice, first as given and then as POSTEK G-3106. Each refusal is kept
    // whole, on its own line.
    EXPECT_EQ(reason, "POSTEK_G3106" + refused + "\nPOSTEK G-3106" + refused);
    const std::string said = *PrintFailureText(PostekJobResult::NoPort, reason);
    EXPECT_EQ(said, "打不开标签打印机的端口，标签未打印。\n原因：" + reason);

    ASSERT_EQ(PrintToPostek(REFUSING_PRINTER_LIBRARY, "LBL-A1", OneLine(), {}, &reason),
              PostekJobResult::NotTaken);
    // Once the port opens, the print call fails, and the reason now holds only that failure, not
    // the earlier ones.
    EXPECT_EQ(reason, "LBL-A1：打印机已停止（缺纸）");
}

}  // namespace

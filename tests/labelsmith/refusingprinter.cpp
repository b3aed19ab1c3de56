// A label printer library whose queues refuse every label, saying why as a scheduler would: the
// binding's way for the reason to reach the user. Only a printer named with "LBL" opens.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/postek/winpsk.h"

namespace {

std::string gLastError;
std::string gPort;

int Fail(const std::string& reason) {
    gLastError = reason;
    return 1;
}

int Succeed() {
    gLastError.clear();
    return 0;
}

}  // namespace

int OpenPort(const char* printerName) {
    const std::string name = printerName ? printerName : "";
    if (name.find("LBL") != std::string::npos) {
        gPort = name;
        return Succeed();
    }
    // Longer than any buffer a caller would guess, so that the whole text must be asked for.
    return Fail(name + "：队列不接受作业（" + std::string(300, 'x') + "）");
}
int ClosePort(void) {
    return Succeed();
}
int PTK_ClearBuffer(void) {
    return Succeed();
}
int PTK_SetLabelHeight(int, int) {
    return Succeed();
}
int PTK_SetLabelWidth(int) {
    return Succeed();
}
int PTK_SetDarkness(int) {
    return Succeed();
}
int PTK_SetPrintSpeed(int) {
    return Succeed();
}
int PTK_DrawLineOr(int, int, int, int) {
    return Succeed();
}
int PTK_DrawTextTrueTypeW(int, int, int, int, const uint16_t*, int, int, int, int, int, const char*,
                          const char*) {
    return Succeed();
}
int PTK_DrawBarcode(int, int, int, const char*, int, int, int, char, const char*) {
    return Succeed();
}
int PTK_PrintLabel(int, int) {
    return Fail(gPort + "：打印机已停止（缺纸）");
}
int PTK_LastErrorText(char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        const std::size_t kept = std::min(gLastError.size(), std::size_t(size - 1));
        std::memcpy(buffer, gLastError.data(), kept);
        buffer[kept] = '\0';
    }
    return static_cast<int>(gLastError.size());
}

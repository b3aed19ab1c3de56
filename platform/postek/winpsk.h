#pragma once
// The label printer library's calls, as the programs bind them by name at run time.
// Every call returns 0 on success. 8-bit strings are in the system code page (GBK).

#include <stdint.h>

#define WINPSK_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

WINPSK_API int OpenPort(const char* printerName);
WINPSK_API int ClosePort(void);
WINPSK_API int PTK_ClearBuffer(void);
WINPSK_API int PTK_SetLabelHeight(int heightDots, int gapDots);
WINPSK_API int PTK_SetLabelWidth(int widthDots);
WINPSK_API int PTK_SetDarkness(int darkness);
WINPSK_API int PTK_SetPrintSpeed(int speed);
WINPSK_API int PTK_DrawLineOr(int x, int y, int width, int height);
// direction 1..4: the text turned 0, 90, 180, 270 degrees counter-clockwise with the top-left
// of its box at (x, y); 5..8 the same with (x, y) the middle of the box's top (5, 7) or left
// (6, 8) edge.
WINPSK_API int PTK_DrawTextTrueTypeW(int x, int y, int fontHeight, int fontWidth,
                                     const uint16_t* faceName, int direction, int weight,
                                     int italic, int underline, int strikeOut, const char* id,
                                     const char* text);
// direction 0..3: the symbol turned 0, 90, 180, 270 degrees clockwise about (x, y), which is
// the symbol's own top-left corner. narrowWidth is the module in the layout's dots; a printer
// prints it as the nearest whole number of its own dots, every bar and space of the symbol a
// whole number of modules (wide ones the symbology's multiple of the narrow).
WINPSK_API int PTK_DrawBarcode(int x, int y, int direction, const char* typeCode, int narrowWidth,
                               int wideWidth, int height, char humanReadable, const char* data);
WINPSK_API int PTK_PrintLabel(int copies, int sets);

// Optional calls, beyond the maker's eleven; UTF-8 strings.
// OpenPort on a queue the caller already resolved (a run's): that queue alone, as CUPS names it
// (letter case aside), never one whose name or description merely looks alike. Returns 0 when
// the port is open.
WINPSK_API int PTK_OpenQueue(const char* queue);
// After OpenPort: the name of the CUPS queue the port prints on (UTF-8), which a name a person
// typed, or the fallback's, found loosely; empty in training. Copied into the buffer as
// PTK_LastErrorText copies; returns the name's full length in bytes, negative when no port is
// open.
WINPSK_API int PTK_PortQueue(char* buffer, int size);
// The title of the jobs the next labels make, until ClosePort or the next call; empty: the
// library's own title (the program and the label's first text). Returns 0.
WINPSK_API int PTK_SetJobTitle(const char* title);
// After OpenPort: 1 when the queue's jobs, finished ones included, hold one of exactly that title
// that was neither cancelled nor aborted, 0 when they hold none (always in training), negative
// when the scheduler cannot be asked.
WINPSK_API int PTK_JobTaken(const char* title);
// PTK_PrintLabel's result when the scheduler answered too late and its job history could not
// tell whether the queue took the label: the printer may have it, so it must not be printed again
// unless the history later shows it was not taken. Its other results: 0 the queue took the label
// (or training drew it), any other value the label was not printed.
#define PTK_FATE_UNKNOWN 2
// PTK_PrintLabel's result when the queue took the label but stands stopped (cupsdisable, a
// printer that failed): the label waits in the queue and prints once it takes up again, so it
// must not be printed again; PTK_LastErrorText names the queue and the reason it was stopped.
#define PTK_QUEUE_STOPPED 8
// Why the last call that failed failed, for the operator (UTF-8, in Chinese, naming the queue or
// printer where the scheduler gave the reason: a queue not accepting jobs with the reason it was
// given, no such queue, a scheduler out of reach or not answering); empty after a call that
// succeeded. ClosePort keeps it, so that it can be read once the job has ended, and a fallback
// OpenPort after a failed OpenPort adds its reason to the first one's: when it fails, or when a
// later call of its session fails. Copied into the
// buffer cut between characters to at most size - 1 bytes and ended by a zero (nothing is copied
// for a null buffer or a size of 0). Returns the text's full length in bytes.
WINPSK_API int PTK_LastErrorText(char* buffer, int size);

#ifdef __cplusplus
}
#endif

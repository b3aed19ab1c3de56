#pragma once
// The site's lists of the signals the I/O and M-signal screens show: I.txt and Q.txt (inputs
// and outputs) and M.txt (markers) in the program folder, one signal a line in screen order.
// A line is a code ("I157" is I15.7, "Q83" is Q8.3), any second word, and the signal's text;
// a marker line ends in its mode word, CRAWL (any case) for a hold button. Fields are separated
// by runs of spaces only. Lines that name no valid signal, or one already listed, are left out.

#include <filesystem>
#include <string>
#include <vector>

struct SignalLine {
    int Index = 0;  // byte * 8 + bit
    std::string Text;
};

struct MarkerLine {
    int Index = 0;  // byte * 8 + bit
    std::string Text;
    bool Hold = false;  // pressed and held, else toggled
};

// The inputs (letter 'I') or outputs ('Q') of bytes 0..15; none when the file does not open.
std::vector<SignalLine> ReadSignalList(const std::filesystem::path& file, char letter);
// The markers of bytes 0..31; none when the file does not open.
std::vector<MarkerLine> ReadMarkerList(const std::filesystem::path& file);

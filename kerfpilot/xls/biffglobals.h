#pragma once
// The workbook globals substream: the records the library keeps of it, in the order it writes
// them. Everything else of the globals (code page, formats, names, EXTSST ...) is dropped.

#include <vector>

#include "kerfpilot/xls/biffrecords.h"
#include "kerfpilot/xls/biffsst.h"

class CBiffGlobals {
public:
    CBiffGlobals() : bof(biff::kSubstreamGlobals) {}

    // From the BOF to the end of the stream's data; returns the bytes consumed, 0 for a record
    // that does not fit.
    std::size_t Read(BiffBytes stream);
    std::size_t Write(char* out);
    std::uint32_t RecordSize();

    CBiffBof bof;
    CBiffWindow1 window1;
    std::vector<CBiffFont> fonts;
    std::vector<CBiffXf> xfs;
    std::vector<CBiffStyle> styles;
    std::vector<CBiffBoundSheet> boundSheets;
    CBiffSst sst;
    CBiffExtSst extSst;  // never kept from a file nor written
    CBiffEof eof;
};

#pragma once
// The shared string table: the texts of all text cells of a workbook, stored once, with strings
// that may be cut across CONTINUE parts.

#include <cstdint>
#include <vector>

#include "kerfpilot/xls/biffrecord.h"
#include "kerfpilot/xls/biffrecords.h"

class CBiffSst : public CBiffRecord {
public:
    CBiffSst() : CBiffRecord(biff::kSst, 8) {}

    // Lays the strings out over parts, sets the part offsets and returns the data size.
    std::uint32_t DataSize() override;

    std::uint32_t totalCount = 0;
    std::uint32_t uniqueCount = 0;
    std::vector<CBiffLongString> strings;

protected:
    void Fields(CBiffFields& fields) override;
    bool Decode() override;
    void Encode() override;

private:
    // The layout of DataSize; with `out`, also writes the strings there, with the option byte
    // that opens each part in which a string goes on.
    std::uint32_t LayOut(char* out);
    bool ReadSplitString(std::size_t& position, CBiffLongString& string) const;
    std::size_t PartEndAtOrAfter(std::size_t position) const;
};

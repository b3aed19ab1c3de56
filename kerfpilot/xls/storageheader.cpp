/*
 * Encodes and decodes the 512-byte compound-file header. Write and Read share one offset table, so
 * both always use the same layout. Read then derives the byte sizes of sectors and mini sectors
 * from their shift fields, which the file compares with the one geometry it supports. A default
 * header describes a new file whose FAT is the single sector 0, with every other header DIFAT slot
 * free.
 */
#include "kerfpilot/xls/storageheader.h"

#include "kerfpilot/xls/bytecodec.h"

namespace {
constexpr std::size_t kDifatOffset = 76;
}

CStorageHeader::CStorageHeader() {
    difat.fill(kFreeSector);
    difat[0] = 0;
    UpdateSizes();
}

// Calls field(value, offset, count) for every field of the header, in file order.
template <typename Header, typename Field>
void CStorageHeader::ForEachField(Header& header, Field field) {
    field(header.signature, 0, 8);
    for (std::size_t i = 0; i < header.clsid.size(); ++i) {
        field(header.clsid[i], 8 + 4 * i, 4);
    }
    field(header.minorVersion, 24, 2);
    field(header.majorVersion, 26, 2);
    field(header.byteOrder, 28, 2);
    field(header.sectorShift, 30, 2);
    field(header.miniSectorShift, 32, 4);
    field(header.reserved, 36, 4);
    field(header.numDirSectors, 40, 4);
    field(header.numFatSectors, 44, 4);
    field(header.firstDirSector, 48, 4);
    field(header.transactionSignature, 52, 4);
    field(header.miniStreamCutoff, 56, 4);
    field(header.firstMiniFatSector, 60, 4);
    field(header.numMiniFatSectors, 64, 4);
    field(header.firstDifatSector, 68, 4);
    field(header.numDifatSectors, 72, 4);
    for (std::size_t i = 0; i < header.difat.size(); ++i) {
        // The 109 slots start at byte 76 and end at 76 + 4 * 109 = 512, the end of the header.
        field(header.difat[i], kDifatOffset + 4 * i, 4);
    }
}

void CStorageHeader::Write(char* buffer) const {
    ForEachField(*this, [buffer](auto value, std::size_t offset, unsigned count) {
        PutLE(buffer, value, offset, count);
    });
}

void CStorageHeader::Read(const char* buffer) {
    ForEachField(*this, [buffer](auto& value, std::size_t offset, unsigned count) {
        GetLE(buffer, value, offset, count);
    });
    UpdateSizes();
}

// Shifts beyond the supported range give size 0, which the file's checks refuse.
void CStorageHeader::UpdateSizes() {
    // The default shifts give 1 << 9 = 512 and 1 << 6 = 64, matching the supported sizes.
    sectorSize = (sectorShift >= 0 && sectorShift < 32) ? (1u << sectorShift) : 0;
    miniSectorSize = (miniSectorShift >= 0 && miniSectorShift < 32) ? (1u << miniSectorShift) : 0;
}

#pragma once
// The 512-byte compound-file header, field for field as it lies in the file.

#include <array>
#include <cstdint>

// Special sector numbers.
constexpr std::int32_t kFreeSector = -1;
constexpr std::int32_t kEndOfChain = -2;
constexpr std::int32_t kFatSector = -3;
constexpr std::int32_t kDifatSector = -4;

// The one geometry the library handles.
constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kEntriesPerTableSector = 128;
constexpr std::uint32_t kDirEntriesPerSector = 4;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kHeaderDifatSlots = 109;
// A DIFAT sector lists 127 FAT sectors; its last 4 bytes link to the next DIFAT sector.
constexpr std::uint32_t kFatSectorsPerDifatSector = kEntriesPerTableSector - 1;

class CStorageHeader {
public:
    static constexpr std::int64_t kSignature = static_cast<std::int64_t>(0xE11AB1A1E011CFD0ull);

    CStorageHeader();

    void Write(char* buffer) const;
    void Read(const char* buffer);

    std::int64_t signature = kSignature;
    std::array<std::uint32_t, 4> clsid{};
    std::int16_t minorVersion = 0x003B;
    std::int16_t majorVersion = 3;
    std::uint16_t byteOrder = 0xFFFE;
    std::int16_t sectorShift = 9;
    std::int32_t miniSectorShift = 6;
    std::int32_t reserved = 0;
    std::int32_t numDirSectors = 0;
    std::int32_t numFatSectors = 1;
    std::int32_t firstDirSector = 1;
    std::int32_t transactionSignature = 0;
    std::int32_t miniStreamCutoff = kMiniStreamCutoff;
    std::int32_t firstMiniFatSector = kEndOfChain;
    std::int32_t numMiniFatSectors = 0;
    std::int32_t firstDifatSector = kEndOfChain;
    std::int32_t numDifatSectors = 0;
    std::array<std::int32_t, kHeaderDifatSlots> difat;

    std::uint32_t sectorSize = kSectorSize;
    std::uint32_t miniSectorSize = kMiniSectorSize;

private:
    template <typename Header, typename Field>
    static void ForEachField(Header& header, Field field);
    void UpdateSizes();
};

#pragma once
// The OPC Data Access calls the station makes on a PLC's OPC server, as C++ interfaces: the
// server, one group with its items, the group's state, synchronous reads and writes, and the
// data callback. Arrays and texts the server hands back are owned by the caller's containers.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace opc {

using HRESULT = std::int32_t;
using OPCHANDLE = std::uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;  // done, but some items have their own error
constexpr HRESULT OPC_S_UNSUPPORTEDRATE = 0x0004000D;
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005);
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002);
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057);
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT kInvalidClassString = static_cast<HRESULT>(0x800401F3);
constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);
constexpr HRESULT kNoConnection = static_cast<HRESULT>(0x80040200);
constexpr HRESULT kCannotConnect = static_cast<HRESULT>(0x80040202);
constexpr HRESULT kInvalidHandle = static_cast<HRESULT>(0xC0040001);
constexpr HRESULT kBadType = static_cast<HRESULT>(0xC0040004);
constexpr HRESULT kBadRights = static_cast<HRESULT>(0xC0040006);
constexpr HRESULT kUnknownItemId = static_cast<HRESULT>(0xC0040007);
constexpr HRESULT kInvalidItemId = static_cast<HRESULT>(0xC0040008);

constexpr bool Succeeded(HRESULT result) {
    return result >= 0;
}
constexpr bool Failed(HRESULT result) {
    return result < 0;
}

constexpr std::uint32_t kLocaleEnglish = 1033;

enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_R4 = 4,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_UI2 = 18,
};

constexpr std::int16_t VARIANT_TRUE = -1;
constexpr std::int16_t VARIANT_FALSE = 0;

// The value types the S7-200 items carry.
struct Variant {
    VarType vt = VT_EMPTY;
    union {
        std::uint8_t bVal;
        std::int16_t boolVal;
        std::uint16_t uiVal;
        float fltVal = 0.0f;
    };

    static Variant Byte(std::uint8_t value);
    static Variant Bool(bool value);
    static Variant Word(std::uint16_t value);
    static Variant Real(float value);
};

// The value as a number, whatever its type; 0 for an empty one (a boolean true gives 1).
double VariantToDouble(const Variant& value);
// The value's bits as its type holds them, to tell whether it changed; 0 for an empty one.
std::uint32_t VariantBits(const Variant& value);

// Item qualities.
constexpr std::uint16_t kQualityGood = 0xC0;
constexpr std::uint16_t kQualityCommFailure = 0x18;  // bad: the device is out of reach
constexpr std::uint16_t kQualityLastUsable = 0x44;   // uncertain: the device has not been read
                                                     // for too long, the value is the last read
// Good whatever its limit bits and substatus say.
constexpr bool IsGoodQuality(std::uint16_t quality) {
    return (quality & 0xC0) == 0xC0;
}
constexpr bool IsUncertainQuality(std::uint16_t quality) {
    return (quality & 0xC0) == 0x40;
}

enum OPCDATASOURCE : std::uint32_t {
    OPC_DS_CACHE = 1,
    OPC_DS_DEVICE = 2,
};

struct OpcItemDef {
    std::string AccessPath;
    std::string ItemId;
    bool Active = true;
    OPCHANDLE ClientHandle = 0;
    VarType RequestedType = VT_EMPTY;
};

struct OpcItemResult {
    OPCHANDLE ServerHandle = 0;
    VarType CanonicalType = VT_EMPTY;
};

struct OpcItemState {
    OPCHANDLE ClientHandle = 0;
    Variant Value;
    std::uint16_t Quality = 0;
};

class IOPCItemMgt;

class IOPCServer {
public:
    virtual ~IOPCServer() = default;
    // OPC_S_UNSUPPORTEDRATE still adds the group, at the revised rate.
    virtual HRESULT AddGroup(std::string_view name, bool active, std::uint32_t requestedRate,
                             OPCHANDLE clientGroup, std::int32_t timeBias, float percentDeadband,
                             std::uint32_t locale, OPCHANDLE* serverGroup,
                             std::uint32_t* revisedRate, std::shared_ptr<IOPCItemMgt>* group) = 0;
    virtual HRESULT GetErrorString(HRESULT error, std::uint32_t locale, std::string* text) = 0;
    virtual HRESULT RemoveGroup(OPCHANDLE serverGroup, bool force) = 0;
};

// The group's interfaces; one object serves them all, reached through QueryInterface.
class IOPCItemMgt {
public:
    virtual ~IOPCItemMgt() = default;
    // S_FALSE: added, but some items were refused (their error is not S_OK).
    virtual HRESULT AddItems(std::span<const OpcItemDef> items, std::vector<OpcItemResult>* results,
                             std::vector<HRESULT>* errors) = 0;
    virtual HRESULT RemoveItems(std::span<const OPCHANDLE> serverHandles,
                                std::vector<HRESULT>* errors) = 0;
};

class IOPCGroupStateMgt {
public:
    virtual ~IOPCGroupStateMgt() = default;
    // A null argument leaves that part of the state as it is.
    virtual HRESULT SetState(const std::uint32_t* requestedRate, std::uint32_t* revisedRate,
                             const bool* active) = 0;
};

class IOPCSyncIO {
public:
    virtual ~IOPCSyncIO() = default;
    virtual HRESULT Read(OPCDATASOURCE source, std::span<const OPCHANDLE> serverHandles,
                         std::vector<OpcItemState>* states, std::vector<HRESULT>* errors) = 0;
    // S_FALSE: some items were not written (their error is not S_OK).
    virtual HRESULT Write(std::span<const OPCHANDLE> serverHandles, std::span<const Variant> values,
                          std::vector<HRESULT>* errors) = 0;
};

// Writes answered later through the data callback's OnWriteComplete with the caller's
// transaction id, on the thread that connected and never inside the call. A call's own result and
// errors speak only of handles it could not take (S_FALSE: those items are left out of the
// completion); the completion carries the rest. A group's writes reach the device in the order they
// were made.
class IOPCAsyncIO2 {
public:
    virtual ~IOPCAsyncIO2() = default;
    virtual HRESULT Write(std::span<const OPCHANDLE> serverHandles, std::span<const Variant> values,
                          std::uint32_t transactionId, std::uint32_t* cancelId,
                          std::vector<HRESULT>* errors) = 0;
};

// The client's side: the server calls it on the thread that connected.
class IOPCDataCallback {
public:
    virtual ~IOPCDataCallback() = default;
    virtual HRESULT OnDataChange(std::uint32_t transactionId, OPCHANDLE group,
                                 HRESULT masterQuality, HRESULT masterError,
                                 std::span<const OPCHANDLE> clientHandles,
                                 std::span<const Variant> values,
                                 std::span<const std::uint16_t> qualities,
                                 std::span<const std::uint64_t> timeStamps,
                                 std::span<const HRESULT> errors) = 0;
    virtual HRESULT OnReadComplete(std::uint32_t transactionId, OPCHANDLE group,
                                   HRESULT masterQuality, HRESULT masterError,
                                   std::span<const OPCHANDLE> clientHandles,
                                   std::span<const Variant> values,
                                   std::span<const std::uint16_t> qualities,
                                   std::span<const std::uint64_t> timeStamps,
                                   std::span<const HRESULT> errors) = 0;
    virtual HRESULT OnWriteComplete(std::uint32_t transactionId, OPCHANDLE group,
                                    HRESULT masterError, std::span<const OPCHANDLE> clientHandles,
                                    std::span<const HRESULT> errors) = 0;
    virtual HRESULT OnCancelComplete(std::uint32_t transactionId, OPCHANDLE group) = 0;
};

// A group's connection point for the data callback.
class IDataCallbackPoint {
public:
    virtual ~IDataCallbackPoint() = default;
    virtual HRESULT Advise(std::shared_ptr<IOPCDataCallback> sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};

// Another interface of the object behind from; kNoInterface when it has none.
template <class Wanted, class Held>
HRESULT QueryInterface(const std::shared_ptr<Held>& from, std::shared_ptr<Wanted>* out) {
    *out = std::dynamic_pointer_cast<Wanted>(from);
    return *out ? S_OK : kNoInterface;
}

// Connects the data callback to the group's connection point, and disconnects it again.
HRESULT Advise(const std::shared_ptr<IOPCGroupStateMgt>& group,
               std::shared_ptr<IOPCDataCallback> sink, std::uint32_t* cookie);
HRESULT Unadvise(const std::shared_ptr<IOPCGroupStateMgt>& group, std::uint32_t cookie);

}  // namespace opc

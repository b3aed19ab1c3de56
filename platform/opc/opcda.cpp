/*
 * Builds tagged Variant values and reads them back as a number or as raw bits. Advise and Unadvise
 * connect a data-change sink to a group through the group's callback point.
 */
#include "platform/opc/opcda.h"

#include <bit>

namespace opc {

Variant Variant::Byte(std::uint8_t value) {
    Variant v;
    v.vt = VT_UI1;
    v.bVal = value;
    return v;
}

Variant Variant::Bool(bool value) {
    Variant v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

Variant Variant::Word(std::uint16_t value) {
    Variant v;
    v.vt = VT_UI2;
    v.uiVal = value;
    return v;
}

Variant Variant::Real(float value) {
    Variant v;
    v.vt = VT_R4;
    v.fltVal = value;
    return v;
}

double VariantToDouble(const Variant& value) {
    switch (value.vt) {
        case VT_UI1:
            return value.bVal;
        case VT_BOOL:
            // Any nonzero boolVal reads as 1.
            return value.boolVal != VARIANT_FALSE ? 1.0 : 0.0;
        case VT_UI2:
            return value.uiVal;
        case VT_R4:
            return value.fltVal;
        case VT_EMPTY:
            break;
    }
    // VT_EMPTY, and any tag not listed, reads as 0.
    return 0.0;
}

std::uint32_t VariantBits(const Variant& value) {
    switch (value.vt) {
        case VT_UI1:
            return value.bVal;
        case VT_BOOL:
            // Truncated to its low 16 bits before widening.
            return static_cast<std::uint16_t>(value.boolVal);
        case VT_UI2:
            return value.uiVal;
        case VT_R4:
            // The float's stored bit pattern, not its value: 1.0f gives 0x3F800000.
            return std::bit_cast<std::uint32_t>(value.fltVal);
        case VT_EMPTY:
            break;
    }
    return 0;
}

HRESULT Advise(const std::shared_ptr<IOPCGroupStateMgt>& group,
               std::shared_ptr<IOPCDataCallback> sink, std::uint32_t* cookie) {
    std::shared_ptr<IDataCallbackPoint> point;
    // A null group, or one without the callback point, gives kNoInterface before the sink is used.
    if (!group || Failed(QueryInterface(group, &point))) {
        return kNoInterface;
    }
    return point->Advise(std::move(sink), cookie);
}

HRESULT Unadvise(const std::shared_ptr<IOPCGroupStateMgt>& group, std::uint32_t cookie) {
    std::shared_ptr<IDataCallbackPoint> point;
    // Same lookup as Advise; the cookie is the one Advise wrote.
    if (!group || Failed(QueryInterface(group, &point))) {
        return kNoInterface;
    }
    return point->Unadvise(cookie);
}

}  // namespace opc

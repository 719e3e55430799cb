// The exported value factories. Which class answers which type code is one table; a value is
// built whole (its initialisation step and the setter the factory names) or destroyed. The same
// table makes values in storage an owner provides.
#include "asn/asn_null.h"
#include "asn/asn_numbers.h"
#include "asn/asn_object_id.h"
#include "asn/asn_octets.h"
#include "asn/asn_placed.h"

using NPmcAsnValue::EAsnType;
using NPmcResult::ECode;

namespace {

using MakeFn = IPmcAsnValue* (*)(EAsnType type, ECode* code);

// Adapter that gives each class the MakeFn signature the table needs. The type is ignored because
// T already fixes it.
template <typename T>
IPmcAsnValue* Make(EAsnType, ECode* code) {
    return Pmc_MakeValue<T>(code);
}

// One class stands for three type codes, so here the code must reach the constructor.
IPmcAsnValue* MakeException(EAsnType type, ECode* code) {
    return Pmc_MakeValue<CPmcAsnException>(code, type);
}

using PlaceFn = CPmcAsnValueBase* (*)(EAsnType type, void* storage, Pmc_ReleaseFn release,
                                      void* owner);

// A failed initialisation ends the value without a release: its owner never had it.
template <typename T, typename... Args>
CPmcAsnValueBase* PlaceValue(void* storage, Pmc_ReleaseFn release, void* owner, Args... args) {
    // The owner's storage has a fixed size and alignment. A class that outgrows them stops the
    // build here and does not overrun the storage at run time.
    static_assert(sizeof(CPmcPlacedValue<T>) <= kPmcPlacedValueSize &&
                  alignof(CPmcPlacedValue<T>) <= kPmcPlacedValueAlign);
    auto* value = new (storage) CPmcPlacedValue<T>(release, owner, args...);
    if (value->init() != NPmcResult::kSuccess) {
        // The destructor is called by hand because the memory belongs to the caller and must not
        // be freed.
        value->~CPmcPlacedValue<T>();
        return nullptr;
    }
    return value;
}

template <typename T>
CPmcAsnValueBase* Place(EAsnType, void* storage, Pmc_ReleaseFn release, void* owner) {
    return PlaceValue<T>(storage, release, owner);
}

// Passes the type on as the last constructor argument, after the release function and owner that
// every placed value takes.
CPmcAsnValueBase* PlaceException(EAsnType type, void* storage, Pmc_ReleaseFn release, void* owner) {
    return PlaceValue<CPmcAsnException>(storage, release, owner, type);
}

// One row of the table: a type code, how to make its value on its own, and how to build it in
// storage given by an owner.
struct TypeClass {
    EAsnType type;
    MakeFn make;
    PlaceFn place;
};

// Both lookups below search this table in order, so a new type needs one row and is then known to
// both. The make and place entries of a row must name the same class.
constexpr TypeClass kTypeClasses[] = {
    {NPmcAsnValue::kInteger, Make<CPmcAsnInteger>, Place<CPmcAsnInteger>},
    {NPmcAsnValue::kOctetString, Make<CPmcAsnOctetString>, Place<CPmcAsnOctetString>},
    {NPmcAsnValue::kNull, Make<CPmcAsnNull>, Place<CPmcAsnNull>},
    {NPmcAsnValue::kObjectID, Make<CPmcAsnObjectID>, Place<CPmcAsnObjectID>},
    {NPmcAsnValue::kIpAddress, Make<CPmcAsnIpAddress>, Place<CPmcAsnIpAddress>},
    {NPmcAsnValue::kCounter32, Make<CPmcAsnCounter32>, Place<CPmcAsnCounter32>},
    {NPmcAsnValue::kGauge32, Make<CPmcAsnGauge32>, Place<CPmcAsnGauge32>},
    {NPmcAsnValue::kTimeTicks, Make<CPmcAsnTimeTicks>, Place<CPmcAsnTimeTicks>},
    {NPmcAsnValue::kOpaque, Make<CPmcAsnOpaque>, Place<CPmcAsnOpaque>},
    {NPmcAsnValue::kCounter64, Make<CPmcAsnCounter64>, Place<CPmcAsnCounter64>},
    {NPmcAsnValue::kNoSuchObject, MakeException, PlaceException},
    {NPmcAsnValue::kNoSuchInstance, MakeException, PlaceException},
    {NPmcAsnValue::kEndOfMibView, MakeException, PlaceException},
    {NPmcAsnValue::kUdpAddress, Make<CPmcAsnUdpAddress>, Place<CPmcAsnUdpAddress>},
    {NPmcAsnValue::kIpxAddress, Make<CPmcAsnIpxAddress>, Place<CPmcAsnIpxAddress>},
};

// The value made by `make`, then given its contents by `fill`; NULL with the failing code.
template <typename Fill>
IPmcAsnValue* MakeFilled(EAsnType type, ECode* code, Fill fill) {
    // Stands in when the caller wants no code, so that the assignment on failure below has
    // somewhere to write.
    ECode local = NPmcResult::kSuccess;
    if (!code) code = &local;
    IPmcAsnValue* value = pmc_create_asn_value(type, code);
    if (!value) return nullptr;
    // A value whose contents were refused is destroyed before returning, so the caller gets either
    // a filled value or null and never has to clean up.
    if (ECode filled = fill(value); filled != NPmcResult::kSuccess) {
        value->destroy();
        *code = filled;
        return nullptr;
    }
    return value;
}

}  // namespace

// The type-only factory, which the overloads with contents also go through. A code without a row
// gives kInvalidArgument.
IPmcAsnValue* pmc_create_asn_value(EAsnType type, ECode* code) {
    for (const TypeClass& entry : kTypeClasses)
        if (entry.type == type) return entry.make(type, code);
    Pmc_Report(code, NPmcResult::kInvalidArgument);
    return nullptr;
}

// Has no way to report a code: null means either an unknown type or a failed initialisation.
CPmcAsnValueBase* Pmc_PlaceAsnValue(EAsnType type, void* storage, Pmc_ReleaseFn release,
                                    void* owner) {
    for (const TypeClass& entry : kTypeClasses)
        if (entry.type == type) return entry.place(type, storage, release, owner);
    return nullptr;
}

// The class behind the type decides whether it takes a LONG, and its refusal becomes the factory's
// failure.
IPmcAsnValue* pmc_create_asn_value(LONG value, EAsnType type, ECode* code) {
    return MakeFilled(type, code, [value](IPmcAsnValue* made) { return made->set_long(value); });
}

// With kCounter64 the number fills the low half and the high half is zero.
IPmcAsnValue* pmc_create_asn_value(ULONG value, EAsnType type, ECode* code) {
    return MakeFilled(type, code,
                      [value](IPmcAsnValue* made) { return made->set_unsigned_long(value); });
}

IPmcAsnValue* pmc_create_asn_value(const char* text, EAsnType type, ECode* code) {
    // Checked before anything is made, so there is nothing to destroy.
    if (!text) {
        Pmc_Report(code, NPmcResult::kInvalidArgument);
        return nullptr;
    }
    return MakeFilled(type, code, [text](IPmcAsnValue* made) {
        // The setter's own error comes first, and a value that took the text but is not valid
        // afterwards is refused as well. So "-1" makes a Gauge32 of 4294967295 but no Counter64.
        ECode set = made->set_text(text);
        if (set != NPmcResult::kSuccess) return set;
        return made->is_valid() ? NPmcResult::kSuccess : NPmcResult::kInvalidArgument;
    });
}

IPmcAsnValue* pmc_create_asn_counter_64(ULONG high, ULONG low, ECode* code) {
    return MakeFilled(NPmcAsnValue::kCounter64, code, [high, low](IPmcAsnValue* made) {
        // The result of set_high can be dropped because CPmcAsnCounter64 accepts any half. High 1
        // and low 0 make 4294967296.
        made->set_high(high);
        return made->set_low(low);
    });
}

IPmcAsnObjectID* pmc_create_asn_object_id(ECode* code) {
    return Pmc_MakeValue<CPmcAsnObjectID>(code);
}

// Repeats the steps of MakeFilled on the concrete class, because the result must be an
// IPmcAsnObjectID and MakeFilled returns the general IPmcAsnValue.
IPmcAsnObjectID* pmc_create_asn_object_id(const char* text, ECode* code) {
    CPmcAsnObjectID* oid = Pmc_MakeValue<CPmcAsnObjectID>(code);
    if (!oid) return nullptr;
    ECode set = oid->set_text(text);
    if (set == NPmcResult::kSuccess && !oid->is_valid()) set = NPmcResult::kInvalidArgument;
    if (set != NPmcResult::kSuccess) {
        oid->destroy();
        Pmc_Report(code, set);
        return nullptr;
    }
    return oid;
}

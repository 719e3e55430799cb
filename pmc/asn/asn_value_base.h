// The common base of every ASN.1 value class: the default answer of each IPmcAsnValue slot, and
// the initialisation step a factory runs once after construction (the fixed-length address
// classes size their bytes there). clone, copy, clear, get_type and equals are each class's own.
#pragma once

#include <new>

#include "pmc_asn_object_id.h"
#include "pmc_asn_value.h"

// Writes a result through an optional code pointer.
inline void Pmc_Report(NPmcResult::ECode* code, NPmcResult::ECode value) {
    if (code) *code = value;
}

class CPmcAsnValueBase : public virtual IPmcAsnValue {
  public:
    CPmcAsnValueBase() = default;
    CPmcAsnValueBase(const CPmcAsnValueBase&) = delete;
    CPmcAsnValueBase& operator=(const CPmcAsnValueBase&) = delete;
    virtual ~CPmcAsnValueBase() = default;

    virtual NPmcResult::ECode init() { return NPmcResult::kSuccess; }

    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    void destroy() override { delete this; }
    IPmcAsnObjectID* get_object_id() override { return nullptr; }
    void query(unsigned id, void** out) const override;
    bool is_valid() const override { return true; }
    LONG get_long(NPmcResult::ECode* code) const override;
    ULONG get_unsigned_long(NPmcResult::ECode* code) const override;
    IPmcBuffer* to_text(NPmcResult::ECode* code) const override;
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    const unsigned char* get_octets(unsigned* length, NPmcResult::ECode* code) const override;
    IPmcBuffer* get_octets(NPmcResult::ECode* code) const override;
    NPmcResult::ECode get_octets(IPmcBuffer* out) const override;
    USHORT get_port(NPmcResult::ECode* code) const override;
    ULONG get_high(NPmcResult::ECode* code) const override;
    ULONG get_low(NPmcResult::ECode* code) const override;
    NPmcResult::ECode set_long(LONG value) override;
    NPmcResult::ECode set_unsigned_long(ULONG value) override;
    NPmcResult::ECode set_text(const char* text) override;
    NPmcResult::ECode set_text(const IPmcBuffer* text) override;
    NPmcResult::ECode set_octets(const unsigned char* bytes, unsigned length) override;
    NPmcResult::ECode set_octets(const IPmcBuffer* bytes) override;
    NPmcResult::ECode set_port(USHORT port) override;
    NPmcResult::ECode set_high(ULONG value) override;
    NPmcResult::ECode set_low(ULONG value) override;
    unsigned get_count() const override { return 0; }
    unsigned get_index_length(bool) const override { return get_count(); }
    ULONG get_element(unsigned index, NPmcResult::ECode* code) const override;
    NPmcResult::ECode append_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                      unsigned length) override;
};

// A new object of class T made ready by its initialisation step; NULL with the step's code or -3.
template <typename T, typename... Args>
T* Pmc_MakeValue(NPmcResult::ECode* code, Args... args) {
    T* value = new (std::nothrow) T(args...);
    if (!value) {
        Pmc_Report(code, NPmcResult::kOutOfMemory);
        return nullptr;
    }
    if (NPmcResult::ECode step = value->init(); step != NPmcResult::kSuccess) {
        value->destroy();
        Pmc_Report(code, step);
        return nullptr;
    }
    Pmc_Report(code, NPmcResult::kSuccess);
    return value;
}

// clone(): a new object of the same class filled by copy from `self`.
template <typename T, typename... Args>
IPmcAsnValue* Pmc_CloneValue(const T* self, NPmcResult::ECode* code, Args... args) {
    T* value = Pmc_MakeValue<T>(code, args...);
    if (!value) return nullptr;
    if (NPmcResult::ECode copied = value->copy(self); copied != NPmcResult::kSuccess) {
        value->destroy();
        Pmc_Report(code, copied);
        return nullptr;
    }
    return value;
}

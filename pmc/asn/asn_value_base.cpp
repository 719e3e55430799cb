// Defaults of the IPmcAsnValue slots: an operation a type does not have answers -5 (getters -1,
// 0xFFFF or NULL with -5); the buffer-handing forms make the buffer and fill it through the
// class's own slot.
#include "asn/asn_value_base.h"

#include "buffer_object.h"

using NPmcResult::ECode;

namespace {

// Slots 12 and 15: the buffer goes to the caller even when filling it failed.
template <typename Fill>
IPmcBuffer* HandOutBuffer(ECode* code, Fill fill) {
    IPmcBuffer* buffer = Pmc_NewBuffer();
    if (!buffer) {
        Pmc_Report(code, NPmcResult::kOutOfMemory);
        return nullptr;
    }
    // A non-null return is no proof of success: the fill's result goes out only through `code`, so
    // a caller that passes NULL there can't tell a failed fill from an empty value.
    Pmc_Report(code, fill(buffer));
    return buffer;
}

}  // namespace

ECode CPmcAsnValueBase::accept(IPmcAsnValueVisitor*) const {
    return NPmcResult::kNotSupported;
}

void CPmcAsnValueBase::query(unsigned id, void** out) const {
    if (!out) return;
    // The answer travels as void*, and the virtually inherited interface can sit at another
    // address than the base class. Each branch therefore converts to the exact type its id stands
    // for, and the receiver must cast back to that same type. Nothing is counted or copied, so the
    // pointer is good only while this object lives.
    if (id == NPmcAsnValue::kQueryValue) {
        *out = const_cast<IPmcAsnValue*>(static_cast<const IPmcAsnValue*>(this));
    } else if (id == NPmcAsnValue::kQueryBase) {
        *out = const_cast<CPmcAsnValueBase*>(this);
    } else {
        *out = nullptr;
    }
}

LONG CPmcAsnValueBase::get_long(ECode* code) const {
    Pmc_Report(code, NPmcResult::kNotSupported);
    return -1;
}

ULONG CPmcAsnValueBase::get_unsigned_long(ECode* code) const {
    Pmc_Report(code, NPmcResult::kNotSupported);
    return 0xFFFFFFFF;
}

IPmcBuffer* CPmcAsnValueBase::to_text(ECode* code) const {
    // The one-argument call is virtual, so a class that overrides just the buffer-filling form
    // gets this one as well. Without such an override the caller receives an empty buffer with
    // kNotSupported.
    return HandOutBuffer(code, [this](IPmcBuffer* buffer) { return to_text(buffer); });
}

ECode CPmcAsnValueBase::to_text(IPmcBuffer*) const {
    return NPmcResult::kNotSupported;
}

const unsigned char* CPmcAsnValueBase::get_octets(unsigned*, ECode* code) const {
    Pmc_Report(code, NPmcResult::kNotSupported);
    return nullptr;
}

IPmcBuffer* CPmcAsnValueBase::get_octets(ECode* code) const {
    return HandOutBuffer(code, [this](IPmcBuffer* buffer) { return get_octets(buffer); });
}

ECode CPmcAsnValueBase::get_octets(IPmcBuffer* out) const {
    if (!out) return NPmcResult::kInvalidArgument;
    unsigned length = 0;
    ECode code = NPmcResult::kSuccess;
    const unsigned char* bytes = get_octets(&length, &code);
    // Leaving here keeps the previous contents of `out`. On success assign copies the bytes, and a
    // length of 0 empties `out` even if `bytes` is NULL.
    if (code != NPmcResult::kSuccess) return code;
    return out->assign(bytes, length);
}

USHORT CPmcAsnValueBase::get_port(ECode* code) const {
    Pmc_Report(code, NPmcResult::kNotSupported);
    return 0xFFFF;
}

ULONG CPmcAsnValueBase::get_high(ECode* code) const {
    Pmc_Report(code, NPmcResult::kNotSupported);
    return 0xFFFFFFFF;
}

// The failure value is also a legal half: 0x1FFFFFFFF has the low part 0xFFFFFFFF. Only the code
// tells the two apart.
ULONG CPmcAsnValueBase::get_low(ECode* code) const {
    Pmc_Report(code, NPmcResult::kNotSupported);
    return 0xFFFFFFFF;
}

ECode CPmcAsnValueBase::set_long(LONG) {
    return NPmcResult::kNotSupported;
}

ECode CPmcAsnValueBase::set_unsigned_long(ULONG) {
    return NPmcResult::kNotSupported;
}

ECode CPmcAsnValueBase::set_text(const char*) {
    return NPmcResult::kNotSupported;
}

ECode CPmcAsnValueBase::set_text(const IPmcBuffer* text) {
    if (!text) return NPmcResult::kInvalidArgument;
    // An empty buffer passes NULL on, so overrides of the pointer form must expect it. The size is
    // dropped here: "1.3", a NUL and "4" read as C text gives just "1.3".
    return set_text(text->data());
}

ECode CPmcAsnValueBase::set_octets(const unsigned char*, unsigned) {
    return NPmcResult::kNotSupported;
}

ECode CPmcAsnValueBase::set_octets(const IPmcBuffer* bytes) {
    if (!bytes) return NPmcResult::kInvalidArgument;
    // Unlike the text form, the size goes along, so embedded zero bytes count. An empty buffer
    // arrives as NULL with length 0.
    return set_octets(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
}

ECode CPmcAsnValueBase::set_port(USHORT) {
    return NPmcResult::kNotSupported;
}

ECode CPmcAsnValueBase::set_high(ULONG) {
    return NPmcResult::kNotSupported;
}

ECode CPmcAsnValueBase::set_low(ULONG) {
    return NPmcResult::kNotSupported;
}

ULONG CPmcAsnValueBase::get_element(unsigned, ECode* code) const {
    Pmc_Report(code, NPmcResult::kNotSupported);
    return 0xFFFFFFFF;
}

ECode CPmcAsnValueBase::append_to_oid(IPmcAsnObjectID* oid, bool) const {
    // A NULL identifier is reported as a bad argument even though the type lacks the operation.
    return oid ? NPmcResult::kNotSupported : NPmcResult::kInvalidArgument;
}

ECode CPmcAsnValueBase::assign_to_oid(IPmcAsnObjectID* oid, bool) const {
    return oid ? NPmcResult::kNotSupported : NPmcResult::kInvalidArgument;
}

ECode CPmcAsnValueBase::assign_from_oid(const IPmcAsnObjectID* oid, bool, unsigned) {
    return oid ? NPmcResult::kNotSupported : NPmcResult::kInvalidArgument;
}

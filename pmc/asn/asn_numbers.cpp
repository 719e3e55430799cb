// The number types. Gauge32 reads text as strtoul does, so "-1" is 4294967295; INTEGER reads no
// text at all. Counter64's text is its 64-bit value in plain unsigned decimal, both ways.
#include "asn/asn_numbers.h"

#include <cstdio>

#include "asn/asn_text.h"

using NPmcResult::ECode;

namespace {

// Compares exact type codes, so a Gauge32 and a Counter32 with the same number are not the same
// type. A null other gives false, which lets copy and equals use it as their null check too.
bool SameType(const IPmcAsnValue* self, const IPmcAsnValue* other) {
    return other && other->get_type() == self->get_type();
}

// The format must take exactly one unsigned long long; 32-bit callers are widened by the
// parameter. The largest value, 18446744073709551615, has 20 digits, so 24 bytes hold it with its
// terminator.
ECode WriteText(IPmcBuffer* out, const char* format, unsigned long long value) {
    if (!out) return NPmcResult::kInvalidArgument;
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    return out->assign(text);
}

// Writes to value even when the read fails. Callers therefore pass a local variable and keep their
// old number on an error.
ECode ReadElement0(const IPmcAsnObjectID* oid, ULONG* value) {
    ECode code = NPmcResult::kSuccess;
    *value = oid->get_element(0, &code);
    return code;
}

}  // namespace

// INTEGER

ECode CPmcAsnInteger::accept(IPmcAsnValueVisitor* visitor) const {
    // Sends the value to the visitor method for its class; the other types below do the same with
    // theirs.
    return visitor ? visitor->visit_integer(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnInteger::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

ECode CPmcAsnInteger::copy(const IPmcAsnValue* other) {
    // Must come before the read: it rules out null and any other type, and a refused copy leaves
    // the old number in place.
    if (!SameType(this, other)) return NPmcResult::kInvalidArgument;
    m_value = other->get_long(nullptr);
    return NPmcResult::kSuccess;
}

bool CPmcAsnInteger::equals(const IPmcAsnValue* other) const {
    return SameType(this, other) && other->get_long(nullptr) == m_value;
}

void CPmcAsnInteger::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kInteger) {
        *out = const_cast<CPmcAsnInteger*>(this);
    } else {
        CPmcAsnValueBase::query(id, out);
    }
}

LONG CPmcAsnInteger::get_long(ECode* code) const {
    Pmc_Report(code, NPmcResult::kSuccess);
    return m_value;
}

// Formats by itself because WriteText is unsigned. The longest text, -2147483648, takes 11
// characters and a terminator.
ECode CPmcAsnInteger::to_text(IPmcBuffer* out) const {
    if (!out) return NPmcResult::kInvalidArgument;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(m_value));
    return out->assign(text);
}

ECode CPmcAsnInteger::set_long(LONG value) {
    m_value = value;
    return NPmcResult::kSuccess;
}

// A negative number goes into an index as its 32-bit pattern and comes back from it.
ECode CPmcAsnInteger::append_to_oid(IPmcAsnObjectID* oid, bool) const {
    // So -1 is appended as 4294967295. The flag makes no difference for a number, which takes a
    // single element.
    return oid ? oid->append(static_cast<ULONG>(m_value)) : NPmcResult::kInvalidArgument;
}

ECode CPmcAsnInteger::assign_to_oid(IPmcAsnObjectID* oid, bool) const {
    return oid ? oid->set_unsigned_long(static_cast<ULONG>(m_value)) : NPmcResult::kInvalidArgument;
}

ECode CPmcAsnInteger::assign_from_oid(const IPmcAsnObjectID* oid, bool, unsigned) {
    if (!oid) return NPmcResult::kInvalidArgument;
    ULONG element = 0;
    if (ECode code = ReadElement0(oid, &element); code != NPmcResult::kSuccess) return code;
    // The reverse of append_to_oid: element 4294967295 becomes -1 again.
    m_value = static_cast<LONG>(element);
    return NPmcResult::kSuccess;
}

// Gauge32, and through it Counter32 and TimeTicks

ECode CPmcAsnGauge32::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_gauge32(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnGauge32::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

ECode CPmcAsnGauge32::copy(const IPmcAsnValue* other) {
    // Counter32 and TimeTicks use this copy as well. The check asks the virtual get_type of the
    // object itself, so it follows the derived type's own code.
    if (!SameType(this, other)) return NPmcResult::kInvalidArgument;
    m_value = other->get_unsigned_long(nullptr);
    return NPmcResult::kSuccess;
}

bool CPmcAsnGauge32::equals(const IPmcAsnValue* other) const {
    return SameType(this, other) && other->get_unsigned_long(nullptr) == m_value;
}

void CPmcAsnGauge32::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kGauge32) {
        *out = const_cast<CPmcAsnGauge32*>(this);
    } else {
        CPmcAsnValueBase::query(id, out);
    }
}

ULONG CPmcAsnGauge32::get_unsigned_long(ECode* code) const {
    Pmc_Report(code, NPmcResult::kSuccess);
    return m_value;
}

ECode CPmcAsnGauge32::to_text(IPmcBuffer* out) const {
    // The 32-bit value is widened to unsigned long long on the way in, which is what the format
    // expects.
    return WriteText(out, "%llu", m_value);
}

ECode CPmcAsnGauge32::set_unsigned_long(ULONG value) {
    m_value = value;
    return NPmcResult::kSuccess;
}

ECode CPmcAsnGauge32::set_text(const char* text) {
    if (!text) return NPmcResult::kInvalidArgument;
    // The conversion reports no failure, so null is the one text refused here. A number too large
    // is reduced modulo 2 to the power of 32: "4294967297" gives 1.
    m_value = Asn_DecimalModulo32(text);
    return NPmcResult::kSuccess;
}

ECode CPmcAsnGauge32::append_to_oid(IPmcAsnObjectID* oid, bool) const {
    return oid ? oid->append(m_value) : NPmcResult::kInvalidArgument;
}

ECode CPmcAsnGauge32::assign_to_oid(IPmcAsnObjectID* oid, bool) const {
    return oid ? oid->set_unsigned_long(m_value) : NPmcResult::kInvalidArgument;
}

ECode CPmcAsnGauge32::assign_from_oid(const IPmcAsnObjectID* oid, bool, unsigned) {
    if (!oid) return NPmcResult::kInvalidArgument;
    // Read into a local first, so a failed read leaves the gauge unchanged.
    ULONG element = 0;
    if (ECode code = ReadElement0(oid, &element); code != NPmcResult::kSuccess) return code;
    m_value = element;
    return NPmcResult::kSuccess;
}

// Overridden because the inherited accept would present the counter to the visitor as a gauge.
ECode CPmcAsnCounter32::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_counter32(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnCounter32::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

void CPmcAsnCounter32::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kCounter32) {
        *out = const_cast<CPmcAsnCounter32*>(this);
    } else {
        // Falls back to Gauge32 and not straight to the base, so a counter can also be asked for
        // as the gauge it derives from.
        CPmcAsnGauge32::query(id, out);
    }
}

ECode CPmcAsnTimeTicks::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_time_ticks(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnTimeTicks::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

// Works as in Counter32: its own id first, then Gauge32's, then those of the base.
void CPmcAsnTimeTicks::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kTimeTicks) {
        *out = const_cast<CPmcAsnTimeTicks*>(this);
    } else {
        CPmcAsnGauge32::query(id, out);
    }
}

// Counter64

ECode CPmcAsnCounter64::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_counter64(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnCounter64::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

// The two halves are held and copied separately; together they are one 64-bit number.
ECode CPmcAsnCounter64::copy(const IPmcAsnValue* other) {
    if (!SameType(this, other)) return NPmcResult::kInvalidArgument;
    m_high = other->get_high(nullptr);
    m_low = other->get_low(nullptr);
    return NPmcResult::kSuccess;
}

bool CPmcAsnCounter64::equals(const IPmcAsnValue* other) const {
    // Both halves must match, or 5 would equal 4294967301, whose low half is also 5.
    return SameType(this, other) && other->get_high(nullptr) == m_high &&
           other->get_low(nullptr) == m_low;
}

void CPmcAsnCounter64::query(unsigned id, void** out) const {
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kCounter64) {
        *out = const_cast<CPmcAsnCounter64*>(this);
    } else {
        CPmcAsnValueBase::query(id, out);
    }
}

// Answers the low half alone and reports success whatever the high half holds. A caller that needs
// the full number must read get_high as well.
ULONG CPmcAsnCounter64::get_unsigned_long(ECode* code) const {
    Pmc_Report(code, NPmcResult::kSuccess);
    return m_low;
}

ULONG CPmcAsnCounter64::get_high(ECode* code) const {
    Pmc_Report(code, NPmcResult::kSuccess);
    return m_high;
}

ULONG CPmcAsnCounter64::get_low(ECode* code) const {
    Pmc_Report(code, NPmcResult::kSuccess);
    return m_low;
}

ECode CPmcAsnCounter64::to_text(IPmcBuffer* out) const {
    // The cast must come before the shift, since shifting a 32-bit ULONG by 32 is undefined. High
    // 1 and low 5 give 4294967301.
    return WriteText(out, "%llu", (static_cast<unsigned long long>(m_high) << 32) | m_low);
}

ECode CPmcAsnCounter64::set_unsigned_long(ULONG value) {
    // Clears the high half, or an earlier large value would remain in the upper 32 bits.
    m_high = 0;
    m_low = value;
    return NPmcResult::kSuccess;
}

// Only digits, and no more than 64 bits of them: a counter is never read wrapped.
ECode CPmcAsnCounter64::set_text(const char* text) {
    if (!text || *text == '\0') return NPmcResult::kInvalidArgument;
    unsigned long long value = 0;
    for (const char* p = text; *p; ++p) {
        // Refuses signs, spaces and points wherever they stand, so "-1" fails at its first
        // character.
        if (*p < '0' || *p > '9') return NPmcResult::kInvalidArgument;
        const unsigned digit = static_cast<unsigned>(*p - '0');
        // Tests for overflow before multiplying, when it can still be seen. After
        // 1844674407370955161 a digit 5 gives exactly the largest 64-bit value and passes; with a
        // digit 6 the limit drops to 1844674407370955160 and the text is refused.
        if (value > (~0ull - digit) / 10) return NPmcResult::kInvalidArgument;
        value = value * 10 + digit;
    }
    // The halves are stored only once the whole text has been read, so refused text leaves the
    // counter as it was.
    m_high = static_cast<ULONG>(value >> 32);
    m_low = static_cast<ULONG>(value);
    return NPmcResult::kSuccess;
}

// Changes one half and keeps the other, as set_low does, so a new number needs both calls, in
// either order.
ECode CPmcAsnCounter64::set_high(ULONG value) {
    m_high = value;
    return NPmcResult::kSuccess;
}

ECode CPmcAsnCounter64::set_low(ULONG value) {
    m_low = value;
    return NPmcResult::kSuccess;
}

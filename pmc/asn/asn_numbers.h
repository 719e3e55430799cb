// The number types: INTEGER (signed 32-bit), Gauge32 with Counter32 and TimeTicks derived from
// it (unsigned 32-bit), and Counter64 (two unsigned halves). A 32-bit number is one index
// sub-identifier; Counter64 is no index type.
#pragma once

#include "asn/asn_value_base.h"

// The number starts at zero and clear() puts it back there, so there is no unset state: a cleared
// INTEGER and one set to 0 cannot be told apart.
class CPmcAsnInteger : public CPmcAsnValueBase {
  public:
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcResult::ECode copy(const IPmcAsnValue* other) override;
    void clear() override { m_value = 0; }
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kInteger; }
    bool equals(const IPmcAsnValue* other) const override;
    void query(unsigned id, void** out) const override;
    LONG get_long(NPmcResult::ECode* code) const override;
    // Declaring this overload hides the base's other to_text overloads from callers of this class.
    // The using line below brings them back, and an override added without one would drop them.
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    using CPmcAsnValueBase::to_text;
    NPmcResult::ECode set_long(LONG value) override;
    unsigned get_count() const override { return 1; }
    // CPmcAsnObjectID::append_index passes itself in as oid, so each value type decides how it is
    // written as an index.
    NPmcResult::ECode append_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    // Serves both peek_index and detach_index of CPmcAsnObjectID. It only reads oid; detach_index
    // erases the consumed sub-identifiers afterwards.
    NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                      unsigned length) override;

  private:
    LONG m_value = 0;
};

class CPmcAsnGauge32 : public CPmcAsnValueBase {
  public:
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcResult::ECode copy(const IPmcAsnValue* other) override;
    void clear() override { m_value = 0; }
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kGauge32; }
    bool equals(const IPmcAsnValue* other) const override;
    void query(unsigned id, void** out) const override;
    ULONG get_unsigned_long(NPmcResult::ECode* code) const override;
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    using CPmcAsnValueBase::to_text;
    NPmcResult::ECode set_unsigned_long(ULONG value) override;
    NPmcResult::ECode set_text(const char* text) override;
    using CPmcAsnValueBase::set_text;
    unsigned get_count() const override { return 1; }
    NPmcResult::ECode append_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                      unsigned length) override;

  private:
    // Private, so the derived Counter32 and TimeTicks reach the number only through the inherited
    // methods. The range is 0 to 4294967295.
    ULONG m_value = 0;
};

// Adds no state, only identity: without these overrides the inherited get_type would answer
// kGauge32. Text, comparison and index handling come from the gauge, so a change there changes
// this type too.
class CPmcAsnCounter32 : public CPmcAsnGauge32 {
  public:
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kCounter32; }
    void query(unsigned id, void** out) const override;
};

// Follows the same pattern as Counter32. A further type built on the gauge needs the same four
// overrides: accept, clone, get_type and query.
class CPmcAsnTimeTicks : public CPmcAsnGauge32 {
  public:
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kTimeTicks; }
    void query(unsigned id, void** out) const override;
};

// Declares none of the oid methods that the 32-bit types override, so index calls on it end in the
// base class.
class CPmcAsnCounter64 : public CPmcAsnValueBase {
  public:
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcResult::ECode copy(const IPmcAsnValue* other) override;
    void clear() override { m_high = m_low = 0; }
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kCounter64; }
    bool equals(const IPmcAsnValue* other) const override;
    void query(unsigned id, void** out) const override;
    ULONG get_unsigned_long(NPmcResult::ECode* code) const override;
    // The full number takes two calls, since a ULONG result holds one half: get_high times
    // 4294967296 plus get_low.
    ULONG get_high(NPmcResult::ECode* code) const override;
    ULONG get_low(NPmcResult::ECode* code) const override;
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    using CPmcAsnValueBase::to_text;
    NPmcResult::ECode set_unsigned_long(ULONG value) override;
    NPmcResult::ECode set_text(const char* text) override;
    using CPmcAsnValueBase::set_text;
    NPmcResult::ECode set_high(ULONG value) override;
    NPmcResult::ECode set_low(ULONG value) override;
    unsigned get_count() const override { return 1; }

  private:
    // Upper 32 bits; the value is m_high * 4294967296 + m_low. For example, 5000000000 is held as
    // m_high 1 and m_low 705032704.
    ULONG m_high = 0;
    ULONG m_low = 0;
};

// Values that carry no data: NULL, and the three SNMPv2 exceptions (noSuchObject,
// noSuchInstance, endOfMibView), one class that keeps the code it was made with.
#pragma once

#include "asn/asn_value_base.h"

class CPmcAsnNull : public CPmcAsnValueBase {
  public:
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcResult::ECode copy(const IPmcAsnValue* other) override;
    void clear() override {}
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kNull; }
    bool equals(const IPmcAsnValue* other) const override;
    void query(unsigned id, void** out) const override;
};

class CPmcAsnException : public CPmcAsnValueBase {
  public:
    explicit CPmcAsnException(NPmcAsnValue::EAsnType type) : m_type(type) {}

    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnValue* clone(NPmcResult::ECode* code) const override;
    NPmcResult::ECode copy(const IPmcAsnValue* other) override;
    void clear() override {}
    NPmcAsnValue::EAsnType get_type() const override { return m_type; }
    bool equals(const IPmcAsnValue* other) const override;
    void query(unsigned id, void** out) const override;

  private:
    NPmcAsnValue::EAsnType m_type;
};

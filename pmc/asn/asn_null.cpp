// NULL and the exception values: equal to any value of their own type, nothing to copy.
#include "asn/asn_null.h"

using NPmcResult::ECode;

// The value picks the visitor method for its own class, so a visitor needs no type test. A null
// visitor is an error and not a crash.
ECode CPmcAsnNull::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_null(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnNull::clone(ECode* code) const {
    return Pmc_CloneValue(this, code);
}

ECode CPmcAsnNull::copy(const IPmcAsnValue* other) {
    // There is no data to take over, so copying comes down to checking the type.
    return equals(other) ? NPmcResult::kSuccess : NPmcResult::kInvalidArgument;
}

bool CPmcAsnNull::equals(const IPmcAsnValue* other) const {
    return other && other->get_type() == NPmcAsnValue::kNull;
}

void CPmcAsnNull::query(unsigned id, void** out) const {
    // Answers its own class id and leaves everything else, a null out included, to the base.
    if (out && id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kNull) {
        *out = const_cast<CPmcAsnNull*>(this);
    } else {
        CPmcAsnValueBase::query(id, out);
    }
}

ECode CPmcAsnException::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_exception(this) : NPmcResult::kInvalidArgument;
}

IPmcAsnValue* CPmcAsnException::clone(ECode* code) const {
    // The type goes along because the constructor requires it.
    return Pmc_CloneValue(this, code, m_type);
}

ECode CPmcAsnException::copy(const IPmcAsnValue* other) {
    return equals(other) ? NPmcResult::kSuccess : NPmcResult::kInvalidArgument;
}

bool CPmcAsnException::equals(const IPmcAsnValue* other) const {
    // Two exceptions are equal only if their codes match: noSuchObject differs from endOfMibView
    // although the class is the same.
    return other && other->get_type() == m_type;
}

void CPmcAsnException::query(unsigned id, void** out) const {
    // One id serves all three exceptions; get_type tells them apart.
    if (out && id == NPmcAsnValue::kQueryException) {
        *out = const_cast<CPmcAsnException*>(this);
    } else {
        CPmcAsnValueBase::query(id, out);
    }
}

// IPmcAsnObjectID: the operations only object identifiers have, beside the IPmcAsnValue slots
// the same object answers (the value interface is its virtual base, so either pointer reaches
// destroy). The identifier is dotted decimal text; compare() answers a relation code.
#pragma once

#include "pmc_asn_value.h"

namespace NPmcAsnObjectID {

// The relation of this identifier to the other one, by character order of the texts (the dot
// sorts before every digit: 1.10 before 1.9).
enum ERelation : int {
    kEqual = 0,
    kPrefixOfOther = 1,  // the other continues with a dot after this text
    kOtherIsPrefix = 2,  // this continues with a dot after the other's text
    kBefore = 3,
    kAfter = 4,
};

// The count of erase() that reaches to the end.
constexpr unsigned kToEnd = 0xFFFFFFFF;

}  // namespace NPmcAsnObjectID

class IPmcAsnObjectID : public virtual IPmcAsnValue {
  public:
    IPmcAsnObjectID* clone(NPmcResult::ECode* code) const override = 0;
    // A relation code; -1 with -2 for NULL.
    virtual int compare(const char* text, NPmcResult::ECode* code) const = 0;
    virtual int compare(const IPmcAsnObjectID* other, NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode remove_prefix(const char* text) = 0;
    virtual NPmcResult::ECode remove_prefix(const IPmcAsnObjectID* other) = 0;
    // The text is appended unchecked.
    virtual NPmcResult::ECode append(const char* text) = 0;
    virtual NPmcResult::ECode append(ULONG sub_id) = 0;
    virtual NPmcResult::ECode append(const IPmcAsnObjectID* other) = 0;
    virtual NPmcResult::ECode append_index(const char* text, NPmcAsnValue::EAsnType type,
                                           bool implied) = 0;
    virtual NPmcResult::ECode append_index(const IPmcAsnValue* value, bool implied) = 0;
    virtual IPmcAsnObjectID* split_front(unsigned n, NPmcResult::ECode* code) = 0;
    virtual NPmcResult::ECode split_front(IPmcAsnObjectID* out, unsigned n) = 0;
    virtual ULONG detach_front(NPmcResult::ECode* code) = 0;
    virtual IPmcBuffer* split_front_text(unsigned n, NPmcResult::ECode* code) = 0;
    virtual NPmcResult::ECode split_front_text(IPmcBuffer* out, unsigned n) = 0;
    virtual IPmcAsnValue* detach_index(NPmcAsnValue::EAsnType type, bool implied, unsigned length,
                                       NPmcResult::ECode* code) = 0;
    virtual NPmcResult::ECode detach_index(IPmcAsnValue* out, bool implied, unsigned length) = 0;
    virtual NPmcResult::ECode erase(unsigned index, unsigned count) = 0;
    virtual IPmcAsnValue* peek_index(NPmcAsnValue::EAsnType type, bool implied,
                                     NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode peek_index(IPmcAsnValue* out, bool implied) const = 0;
    virtual NPmcResult::ECode assign_index(const IPmcAsnValue* value, bool implied) = 0;

  protected:
    ~IPmcAsnObjectID() = default;
};

// An empty identifier.
IPmcAsnObjectID* pmc_create_asn_object_id(NPmcResult::ECode* code);
// The identifier of the text (NULL: empty); text that is no valid identifier gives NULL with -2.
IPmcAsnObjectID* pmc_create_asn_object_id(const char* text, NPmcResult::ECode* code);

// OBJECT IDENTIFIER: dotted decimal text with a cached count of its sub-identifiers (-1 while
// unknown), answering the value slots and the identifier operations of IPmcAsnObjectID.
#pragma once

#include "asn/asn_value_base.h"
#include "pmc_string.h"

// The dotted text of an identifier. Texts of up to kInline - 1 bytes live in the object, so an
// identifier read from a message costs no allocation besides its own; longer ones take the heap
// in steps of kInline. A failed growth leaves an assignment empty and an append unchanged.
class CPmcOidText {
  public:
    static constexpr unsigned kToEnd = 0xFFFFFFFF;

    CPmcOidText() { m_inline[0] = '\0'; }
    CPmcOidText(const CPmcOidText&) = delete;
    CPmcOidText& operator=(const CPmcOidText& other) {
        if (&other != this) assign(other.m_text, other.m_length);
        return *this;
    }
    ~CPmcOidText() {
        if (m_text != m_inline) delete[] m_text;
    }

    const char* c_str() const { return m_text; }
    unsigned size() const { return m_length; }
    bool empty() const { return m_length == 0; }

    void assign(const char* text, unsigned length);
    void append(const char* bytes, unsigned length);
    void append(char c) { append(&c, 1); }
    // `count` bytes from `pos`, kToEnd for all of the rest.
    void erase(unsigned pos, unsigned count);

  private:
    static constexpr unsigned kInline = 64;

    char* m_text = m_inline;
    unsigned m_length = 0;
    unsigned m_capacity = kInline;
    char m_inline[kInline];
};

class CPmcAsnObjectID : public CPmcAsnValueBase, public IPmcAsnObjectID {
  public:
    // IPmcAsnValue
    NPmcResult::ECode accept(IPmcAsnValueVisitor* visitor) const override;
    IPmcAsnObjectID* clone(NPmcResult::ECode* code) const override;
    NPmcResult::ECode copy(const IPmcAsnValue* other) override;
    void clear() override;
    NPmcAsnValue::EAsnType get_type() const override { return NPmcAsnValue::kObjectID; }
    bool equals(const IPmcAsnValue* other) const override;
    IPmcAsnObjectID* get_object_id() override { return this; }
    void query(unsigned id, void** out) const override;
    bool is_valid() const override;
    LONG get_long(NPmcResult::ECode* code) const override;
    NPmcResult::ECode to_text(IPmcBuffer* out) const override;
    using CPmcAsnValueBase::to_text;
    const unsigned char* get_octets(unsigned* length, NPmcResult::ECode* code) const override;
    using CPmcAsnValueBase::get_octets;
    NPmcResult::ECode set_unsigned_long(ULONG value) override;
    NPmcResult::ECode set_text(const char* text) override;
    using CPmcAsnValueBase::set_text;
    NPmcResult::ECode set_octets(const unsigned char* bytes, unsigned length) override;
    using CPmcAsnValueBase::set_octets;
    unsigned get_count() const override;
    unsigned get_index_length(bool implied) const override;
    ULONG get_element(unsigned index, NPmcResult::ECode* code) const override;
    NPmcResult::ECode append_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_to_oid(IPmcAsnObjectID* oid, bool implied) const override;
    NPmcResult::ECode assign_from_oid(const IPmcAsnObjectID* oid, bool implied,
                                      unsigned length) override;

    // IPmcAsnObjectID
    int compare(const char* text, NPmcResult::ECode* code) const override;
    int compare(const IPmcAsnObjectID* other, NPmcResult::ECode* code) const override;
    NPmcResult::ECode remove_prefix(const char* text) override;
    NPmcResult::ECode remove_prefix(const IPmcAsnObjectID* other) override;
    NPmcResult::ECode append(const char* text) override;
    NPmcResult::ECode append(ULONG sub_id) override;
    NPmcResult::ECode append(const IPmcAsnObjectID* other) override;
    NPmcResult::ECode append_index(const char* text, NPmcAsnValue::EAsnType type,
                                   bool implied) override;
    NPmcResult::ECode append_index(const IPmcAsnValue* value, bool implied) override;
    IPmcAsnObjectID* split_front(unsigned n, NPmcResult::ECode* code) override;
    NPmcResult::ECode split_front(IPmcAsnObjectID* out, unsigned n) override;
    ULONG detach_front(NPmcResult::ECode* code) override;
    IPmcBuffer* split_front_text(unsigned n, NPmcResult::ECode* code) override;
    NPmcResult::ECode split_front_text(IPmcBuffer* out, unsigned n) override;
    IPmcAsnValue* detach_index(NPmcAsnValue::EAsnType type, bool implied, unsigned length,
                               NPmcResult::ECode* code) override;
    NPmcResult::ECode detach_index(IPmcAsnValue* out, bool implied, unsigned length) override;
    NPmcResult::ECode erase(unsigned index, unsigned count) override;
    IPmcAsnValue* peek_index(NPmcAsnValue::EAsnType type, bool implied,
                             NPmcResult::ECode* code) const override;
    NPmcResult::ECode peek_index(IPmcAsnValue* out, bool implied) const override;
    NPmcResult::ECode assign_index(const IPmcAsnValue* value, bool implied) override;

    // The syntax every factory requires: the empty text, or components of decimal digits
    // without leading zeros, each at most 0xFFFFFFFF, the first 0-2 and the second at most 39
    // under a first of 0 or 1, so that every valid identifier has a BER form.
    static bool IsValidText(const char* text, unsigned length);

  private:
    // Offset of component k (k below the count).
    unsigned ComponentStart(unsigned k) const;
    // Appends the bytes as a new last component (or the first one); -3 and no change when the
    // text cannot grow.
    NPmcResult::ECode AppendComponents(const char* bytes, unsigned length, int addedCount);
    // Leaves the first n components in `prefix` without their dot.
    NPmcResult::ECode CopyFront(unsigned n, CPmcString& prefix) const;
    void EraseFront(unsigned n);

    CPmcOidText m_text;
    mutable int m_count = 0;
};

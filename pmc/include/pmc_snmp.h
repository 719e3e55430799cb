// The in-memory form of an SNMP message: var binds and their list, the PDU, the community
// target, the packet (PDU and target) and the lists of PDUs and packets with their iterators.
// Every object owns what it holds: set takes ownership and destroys what was held, detach
// hands the held object to the caller, get lends it. A set or add that fails takes nothing:
// what was given stays the caller's.
#pragma once

#include "pmc_asn_object_id.h"
#include "pmc_net_address.h"
#include "pmc_result.h"
#include "pmc_snmp_vocabulary.h"

namespace NPmcSnmpTarget {

// The one kind of target, and the identifiers of IPmcSnmpTarget::query.
constexpr int kCommunityKind = 0;
constexpr int kQueryTarget = 0;
constexpr int kQueryCommon = 1;
constexpr int kQueryCommunity = 2;
constexpr int kQueryCommunityToo = 3;

}  // namespace NPmcSnmpTarget

class IPmcVarBind {
  public:
    virtual void destroy() = 0;
    // Clones of the identifier and the value; the clone's error status is 0.
    virtual IPmcVarBind* clone(NPmcResult::ECode* code) const = 0;
    virtual bool equals(const IPmcVarBind* other) const = 0;
    // Both held parts go; a NULL value becomes a NULL-type value.
    virtual NPmcResult::ECode set(IPmcAsnObjectID* oid, IPmcAsnValue* value) = 0;
    // The same, with the identifier given through its value interface (an OBJECT IDENTIFIER
    // value; another type gives -2).
    virtual NPmcResult::ECode set(IPmcAsnValue* oid, IPmcAsnValue* value) = 0;
    // A NULL out-pointer destroys that part instead of handing it out.
    virtual void detach(IPmcAsnObjectID** oid, IPmcAsnValue** value) = 0;
    virtual void set_oid(IPmcAsnObjectID* oid) = 0;
    // Stores what it is given, NULL included.
    virtual void set_value(IPmcAsnValue* value) = 0;
    virtual IPmcAsnObjectID* get_oid() const = 0;
    virtual IPmcAsnValue* get_value() const = 0;
    virtual int get_error_status() const = 0;
    virtual void set_error_status(int status) = 0;

  protected:
    ~IPmcVarBind() = default;
};

class IPmcVarBindList {
  public:
    virtual void destroy() = 0;
    virtual IPmcVarBindList* clone(NPmcResult::ECode* code) const = 0;
    virtual bool equals(const IPmcVarBindList* other) const = 0;
    virtual unsigned size() const = 0;
    virtual NPmcResult::ECode add(IPmcAsnObjectID* oid, IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode add(IPmcVarBind* varBind) = 0;
    virtual NPmcResult::ECode add_front(IPmcAsnObjectID* oid, IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode add_front(IPmcVarBind* varBind) = 0;
    // Hands the var bind out, or destroys it for a NULL out-pointer.
    virtual NPmcResult::ECode remove_at(unsigned index, IPmcVarBind** varBind) = 0;
    virtual void detach_front(IPmcAsnObjectID** oid, IPmcAsnValue** value) = 0;
    virtual IPmcVarBind* detach_front() = 0;
    virtual IPmcVarBind* get_at(unsigned index) const = 0;
    // Clones from the start, at most `count`.
    virtual IPmcVarBindList* sub_list(unsigned start, unsigned count,
                                      NPmcResult::ECode* code) const = 0;
    // The first min(count, size) var binds themselves move to the new list.
    virtual IPmcVarBindList* split_front(unsigned count, NPmcResult::ECode* code) = 0;
    // The var bind at the 1-based index gets the status, every other one 100.
    virtual void set_error_status(int status, int index) = 0;
    virtual void set_error_status_all(int status) = 0;

  protected:
    ~IPmcVarBindList() = default;
};

class IPmcPdu {
  public:
    virtual void destroy() = 0;
    virtual void clear() = 0;
    virtual IPmcPdu* clone(NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode copy(const IPmcPdu* other) = 0;
    virtual NPmcResult::ECode copy_header(const IPmcPdu* other) = 0;
    virtual bool matches(const IPmcPdu* other) const = 0;
    virtual int get_type() const = 0;
    virtual void set_type(int type) = 0;
    virtual IPmcVarBindList* get_var_bind_list() const = 0;
    virtual void set_var_bind_list(IPmcVarBindList* list) = 0;
    virtual IPmcVarBindList* detach_var_bind_list() = 0;
    virtual NPmcResult::ECode add_var_bind(IPmcAsnObjectID* oid, IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode add_var_bind(IPmcVarBind* varBind) = 0;
    virtual NPmcResult::ECode add_var_bind_front(IPmcAsnObjectID* oid, IPmcAsnValue* value) = 0;
    virtual NPmcResult::ECode add_var_bind_front(IPmcVarBind* varBind) = 0;
    virtual void detach_first_var_bind(IPmcAsnObjectID** oid, IPmcAsnValue** value) = 0;
    virtual IPmcVarBind* detach_first_var_bind() = 0;
    virtual int get_request_id() const = 0;
    virtual int get_error_status() const = 0;
    virtual int get_error_index() const = 0;
    virtual void set_request_id(int id) = 0;
    virtual void set_error_status(int status) = 0;
    virtual void set_error_index(int index) = 0;
    virtual IPmcAsnValue* get_time_stamp() const = 0;
    virtual IPmcAsnObjectID* get_trap_oid() const = 0;
    virtual IPmcAsnValue* detach_time_stamp() = 0;
    virtual IPmcAsnObjectID* detach_trap_oid() = 0;
    // TimeTicks only.
    virtual NPmcResult::ECode set_time_stamp(IPmcAsnValue* value) = 0;
    // OBJECT IDENTIFIER only.
    virtual NPmcResult::ECode set_trap_oid(IPmcAsnValue* value) = 0;

  protected:
    ~IPmcPdu() = default;
};

class IPmcSnmpCTarget;

// The codec visits a target to read its kind's fields.
class IPmcSnmpTargetVisitor {
  public:
    virtual NPmcResult::ECode visit(IPmcSnmpCTarget* target) = 0;

  protected:
    ~IPmcSnmpTargetVisitor() = default;
};

class IPmcSnmpTarget {
  public:
    virtual NPmcResult::ECode accept(IPmcSnmpTargetVisitor* visitor) = 0;
    virtual void destroy() = 0;
    // Forgets the community; the other fields stay.
    virtual void clear() = 0;
    virtual IPmcSnmpTarget* clone(NPmcResult::ECode* code) const = 0;
    virtual NPmcResult::ECode copy(const IPmcSnmpTarget* other) = 0;
    // By the community alone.
    virtual bool equals(const IPmcSnmpTarget* other) const = 0;
    virtual int get_kind() const = 0;
    virtual void query(int id, void** out) const = 0;
    virtual int set_version(int version) = 0;
    virtual int set_time_out(int milliseconds) = 0;
    virtual int set_retries(int retries) = 0;
    virtual unsigned set_max_size(unsigned bytes) = 0;
    virtual int get_version() const = 0;
    virtual int get_time_out() const = 0;
    virtual int get_retries() const = 0;
    virtual unsigned get_max_size() const = 0;
    // Keeps a clone of the address (none for NULL); the caller keeps its own.
    virtual NPmcResult::ECode set_address(const IPmcNetworkAddress* address) = 0;
    virtual IPmcNetworkAddress* get_address() const = 0;

  protected:
    ~IPmcSnmpTarget() = default;
};

class IPmcSnmpCTarget : public IPmcSnmpTarget {
  public:
    // A copy of the text, or none for NULL.
    virtual NPmcResult::ECode set_community(const char* community) = 0;
    virtual const char* get_community() const = 0;

  protected:
    ~IPmcSnmpCTarget() = default;
};

class IPmcSnmpPacket {
  public:
    virtual void destroy() = 0;
    virtual IPmcSnmpPacket* clone(NPmcResult::ECode* code) const = 0;
    virtual bool equals(const IPmcSnmpPacket* other) const = 0;
    virtual void set_target(IPmcSnmpTarget* target) = 0;
    virtual void set_pdu(IPmcPdu* pdu) = 0;
    virtual IPmcSnmpTarget* detach_target() = 0;
    virtual IPmcPdu* detach_pdu() = 0;
    virtual IPmcSnmpTarget* get_target() const = 0;
    virtual IPmcPdu* get_pdu() const = 0;

  protected:
    ~IPmcSnmpPacket() = default;
};

class IPmcListIterator {
  public:
    virtual void destroy() = 0;

  protected:
    ~IPmcListIterator() = default;
};

// The lists of PDUs and of packets, alike but for their items. An iterator is valid until its
// list is destroyed or its item is removed by another way than remove_at.
template <typename Item>
class IPmcItemList {
  public:
    virtual NPmcResult::ECode add_head(Item* item) = 0;
    virtual NPmcResult::ECode add_tail(Item* item) = 0;
    // Each destroys the removed item.
    virtual void remove_head() = 0;
    virtual void remove_tail() = 0;
    virtual void clear() = 0;
    virtual unsigned size() const = 0;
    virtual IPmcListIterator* create_iterator(NPmcResult::ECode* code) = 0;
    virtual void reset_iterator(IPmcListIterator* iterator) = 0;
    virtual void release_iterator(IPmcListIterator* iterator) = 0;
    // NULL at the end.
    virtual Item* get_item(IPmcListIterator* iterator) const = 0;
    virtual IPmcListIterator* next(IPmcListIterator* iterator) = 0;
    // Unlinks the item (which becomes the caller's) and moves to the next.
    virtual void remove_at(IPmcListIterator* iterator) = 0;
    virtual void* get_implementation() = 0;
    virtual void destroy() = 0;

  protected:
    ~IPmcItemList() = default;
};

class IPmcPduList : public IPmcItemList<IPmcPdu> {
  protected:
    ~IPmcPduList() = default;
};

class IPmcSnmpPacketList : public IPmcItemList<IPmcSnmpPacket> {
  protected:
    ~IPmcSnmpPacketList() = default;
};

// Exported by their plain names, as importers bind them.
extern "C" {
IPmcVarBind* pms_create_var_bind(NPmcResult::ECode* code);
IPmcVarBindList* pms_create_var_bind_list(NPmcResult::ECode* code);
IPmcPdu* pms_create_pdu(NPmcResult::ECode* code);
// Kind 0 only (the community target); another gives -2.
IPmcSnmpTarget* pms_create_snmp_target(int kind, NPmcResult::ECode* code);
IPmcSnmpCTarget* pms_create_snmp_c_target(NPmcResult::ECode* code);
IPmcSnmpPacket* pms_create_snmp_packet(NPmcResult::ECode* code);
IPmcSnmpPacketList* pms_create_snmp_packet_list(NPmcResult::ECode* code);
IPmcPduList* pms_create_pdu_list(NPmcResult::ECode* code);
}

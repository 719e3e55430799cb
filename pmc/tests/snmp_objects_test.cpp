// The SNMP message objects: var binds and their list, the PDU, the community target, packets
// and the item lists; who owns what after each operation (the sanitizer tree catches a double
// destroy or a leak), and the error statuses spread over a decoded list.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "asn_test_support.h"
#include "no_memory.h"
#include "pmc_owned.h"
#include "pmc_snmp.h"

namespace {

using namespace NPmcResult;
using pmctest::Value;

// The caller owns the result until a set or add call takes it. The creation code is not passed on,
// so the text given here has to be a valid OID.
IPmcAsnObjectID* NewOid(const char* text) {
    ECode code;
    return pmc_create_asn_object_id(text, &code);
}
// Owned by the caller like the result of NewOid. Tests that expect a refusal wrap it in Value,
// because a refused call leaves the ownership where it was.
IPmcAsnValue* NewInteger(LONG n) {
    ECode code;
    return pmc_create_asn_value(n, NPmcAsnValue::kInteger, &code);
}
// A value of type TimeTicks, which set_time_stamp accepts, where it refuses the one from
// NewInteger.
IPmcAsnValue* NewTicks(ULONG n) {
    ECode code;
    return pmc_create_asn_value(n, NPmcAsnValue::kTimeTicks, &code);
}

// A list of var binds 1.3.6.1.<i> = i for i in 1..n.
PmcOwned<IPmcVarBindList> ListOf(int n) {
    ECode code;
    PmcOwned<IPmcVarBindList> list(pms_create_var_bind_list(&code));
    // With n = 0 the loop adds nothing and the result is an empty list, not a null one; the clone
    // test relies on that.
    for (int i = 1; i <= n; ++i) {
        std::string oid = "1.3.6.1." + std::to_string(i);
        // The list takes both new objects. EXPECT is used because ASSERT returns without a value
        // and does not compile in a function that returns the list.
        EXPECT_EQ(list->add(NewOid(oid.c_str()), NewInteger(i)), kSuccess);
    }
    return list;
}

// Follows one var bind and its clone through every way of filling and emptying them. Pointer
// comparisons tell a taken object from a copied one.
TEST(PmcVarBind, SetGetDetachAndClone) {
    ECode code = kFailed;
    PmcOwned<IPmcVarBind> vb(pms_create_var_bind(&code));
    ASSERT_EQ(code, kSuccess);
    // A new var bind holds null pointers. That is a different state from holding a value of type
    // kNull, which set makes below.
    EXPECT_EQ(vb->get_oid(), nullptr);
    EXPECT_EQ(vb->get_value(), nullptr);
    EXPECT_EQ(vb->get_error_status(), 0);

    // A NULL value becomes a NULL-type value.
    ASSERT_EQ(vb->set(NewOid("1.3.6.1.2.1.1.1.0"), static_cast<IPmcAsnValue*>(nullptr)), kSuccess);
    ASSERT_NE(vb->get_value(), nullptr);
    EXPECT_EQ(vb->get_value()->get_type(), NPmcAsnValue::kNull);
    // set_value stores what it is given, NULL too.
    vb->set_value(nullptr);
    EXPECT_EQ(vb->get_value(), nullptr);
    vb->set_value(NewInteger(5));
    vb->set_error_status(2);

    // The clone copies the OID and value but starts with error status 0, although the source has
    // 2. Since equals counts the status, the two compare equal only after the copy's status is set
    // as well.
    PmcOwned<IPmcVarBind> copy(vb->clone(&code));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->get_oid(), vb->get_oid());
    EXPECT_EQ(copy->get_error_status(), 0);
    EXPECT_FALSE(copy->equals(vb.get()));  // the error statuses differ
    copy->set_error_status(2);
    EXPECT_TRUE(copy->equals(vb.get()));
    // The statuses agree by now, so the value alone, 6 against 5, makes the difference.
    copy->set_value(NewInteger(6));
    EXPECT_FALSE(copy->equals(vb.get()));

    // The second form takes the identifier through its value interface, and only an identifier.
    Value integer(NewInteger(1));
    // The same object can be passed twice while the Value wrapper still owns it, because a refused
    // set takes neither argument. A refusal that kept or destroyed one would lead to a double
    // destroy.
    EXPECT_EQ(copy->set(integer.get(), integer.get()), kInvalidArgument);  // takes nothing
    IPmcAsnObjectID* oid = NewOid("1.3.6.1.2.1.1.5.0");
    // The conversion to the value interface selects the second overload; passing oid itself would
    // select the one used at the start of the test.
    IPmcAsnValue* asValue = oid;
    ASSERT_EQ(copy->set(asValue, NewInteger(1)), kSuccess);
    // The same pointer comes back, so set takes over the object and does not clone it.
    EXPECT_EQ(copy->get_oid(), oid);

    // Detach hands the parts out, or destroys one given no place.
    IPmcAsnObjectID* outOid = nullptr;
    copy->detach(&outOid, nullptr);
    EXPECT_EQ(outOid, oid);
    EXPECT_EQ(copy->get_value(), nullptr);
    // After detach the var bind no longer owns the identifier, so the test has to end it.
    outOid->destroy();
}

// Removal comes in two forms, one that hands the var bind to the caller and one that destroys it.
// The values 0 to 3 at the end of the OIDs show which entries are left at each step.
TEST(PmcVarBindList, AddRemoveAndDetach) {
    PmcOwned<IPmcVarBindList> list = ListOf(3);
    EXPECT_EQ(list->size(), 3u);
    Value refused(NewInteger(1));
    EXPECT_EQ(list->add(nullptr, refused.get()), kInvalidArgument);  // takes nothing
    EXPECT_EQ(list->add(static_cast<IPmcVarBind*>(nullptr)), kInvalidArgument);
    // The list now holds the OIDs ending in 0, 1, 2 and 3, so each earlier entry has moved up by
    // one index.
    ASSERT_EQ(list->add_front(NewOid("1.3.6.1.0"), nullptr), kSuccess);
    ECode code;
    EXPECT_EQ(list->get_at(0)->get_oid()->compare("1.3.6.1.0", &code), NPmcAsnObjectID::kEqual);
    // Four entries have the indices 0 to 3, so 4 is the first one out of range. Reading there
    // gives null, while remove_at reports an error.
    EXPECT_EQ(list->get_at(4), nullptr);

    EXPECT_EQ(list->remove_at(4, nullptr), kInvalidArgument);
    IPmcVarBind* removed = nullptr;
    // Index 1 is the OID ending in 1, behind the one added in front. The list keeps 0, 2 and 3,
    // and the caller owns the removed var bind.
    ASSERT_EQ(list->remove_at(1, &removed), kSuccess);
    PmcOwned<IPmcVarBind> keep(removed);
    EXPECT_EQ(removed->get_value()->get_long(&code), 1);
    ASSERT_EQ(list->remove_at(0, nullptr), kSuccess);  // destroyed
    EXPECT_EQ(list->size(), 2u);
    // release gives up the wrapper's ownership as the list takes the var bind back; without it
    // both would destroy it. The order is now 1, 2, 3.
    ASSERT_EQ(list->add_front(keep.release()), kSuccess);

    IPmcAsnObjectID* oid = nullptr;
    IPmcAsnValue* value = nullptr;
    // This form hands out the two parts separately, so each needs an owner of its own. The next
    // one hands out the whole var bind.
    list->detach_front(&oid, &value);
    PmcOwned<IPmcAsnObjectID> ownedOid(oid);
    Value ownedValue(value);
    EXPECT_EQ(value->get_long(&code), 1);
    PmcOwned<IPmcVarBind> first(list->detach_front());
    EXPECT_EQ(first->get_value()->get_long(&code), 2);
    list->detach_front(nullptr, nullptr);  // both parts destroyed
    EXPECT_EQ(list->size(), 0u);
    EXPECT_EQ(list->detach_front(), nullptr);
    list->detach_front(&oid, &value);  // nothing on an empty list
}

TEST(PmcVarBindList, SubListSplitFrontAndClone) {
    PmcOwned<IPmcVarBindList> list = ListOf(5);
    ECode code = kFailed;
    // The arguments are a start index and a count: from index 1, two entries, which are those with
    // the values 2 and 3.
    PmcOwned<IPmcVarBindList> middle(list->sub_list(1, 2, &code));
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->size(), 2u);
    EXPECT_TRUE(middle->get_at(0)->equals(list->get_at(1)));
    EXPECT_NE(middle->get_at(0), list->get_at(1));  // clones
    // A count past the end is cut to what is there: from index 3 of 5 entries, 10 asked for gives
    // 2.
    PmcOwned<IPmcVarBindList> tail(list->sub_list(3, 10, &code));
    EXPECT_EQ(tail->size(), 2u);
    // A start equal to the size is refused with null, not answered with an empty list.
    EXPECT_EQ(list->sub_list(5, 1, &code), nullptr);
    EXPECT_EQ(code, kInvalidArgument);

    PmcOwned<IPmcVarBindList> copy(list->clone(&code));
    EXPECT_TRUE(copy->equals(list.get()));
    PmcOwned<IPmcVarBindList> empty(ListOf(0));
    PmcOwned<IPmcVarBindList> emptyCopy(empty->clone(&code));
    // The clone of an empty list is an empty list, so a null result can be told from an empty one.
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_EQ(emptyCopy->size(), 0u);
    EXPECT_FALSE(emptyCopy->equals(list.get()));

    // split_front moves the var binds themselves; the rest stays in order.
    IPmcVarBind* second = list->get_at(1);
    // The pointers are noted before the split, since afterwards the same objects are found in
    // different lists or at other indices.
    IPmcVarBind* third = list->get_at(2);
    PmcOwned<IPmcVarBindList> front(list->split_front(2, &code));
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->get_at(1), second);
    EXPECT_EQ(list->size(), 3u);
    EXPECT_EQ(list->get_at(0), third);
    // Asking for 5 of the remaining 3 moves all of them and leaves the source an empty list that
    // can still be asked for its size.
    PmcOwned<IPmcVarBindList> all(list->split_front(5, &code));
    EXPECT_EQ(all->size(), 3u);
    EXPECT_EQ(list->size(), 0u);
}

TEST(PmcVarBindList, ErrorStatusSpreading) {
    PmcOwned<IPmcVarBindList> list = ListOf(4);
    // The second argument is an error index that counts from 1: index 3 gives status 2 to the
    // entry at position 2, and the other entries get 100.
    list->set_error_status(2, 3);
    std::vector<int> statuses;
    for (unsigned i = 0; i < list->size(); ++i)
        statuses.push_back(list->get_at(i)->get_error_status());
    EXPECT_EQ(statuses, (std::vector<int>{100, 100, 2, 100}));
    list->set_error_status_all(0);
    for (unsigned i = 0; i < list->size(); ++i)
        EXPECT_EQ(list->get_at(i)->get_error_status(), 0);
}

TEST(PmcPdu, NewPduAndItsHeader) {
    ECode code = kFailed;
    PmcOwned<IPmcPdu> pdu(pms_create_pdu(&code));
    ASSERT_EQ(code, kSuccess);
    EXPECT_EQ(pdu->get_type(), NPmcPdu::kNoType);
    EXPECT_EQ(pdu->get_var_bind_list(), nullptr);
    EXPECT_EQ(pdu->get_time_stamp(), nullptr);
    EXPECT_EQ(pdu->get_trap_oid(), nullptr);
    EXPECT_EQ(pdu->get_request_id(), 0);
    EXPECT_EQ(pdu->get_error_status(), 0);
    EXPECT_EQ(pdu->get_error_index(), 0);
    // The pointers start as non-null markers that are never followed. Only a call that writes null
    // to both places on an empty PDU passes the checks below.
    IPmcAsnObjectID* oid = reinterpret_cast<IPmcAsnObjectID*>(1);
    IPmcAsnValue* value = reinterpret_cast<IPmcAsnValue*>(1);
    pdu->detach_first_var_bind(&oid, &value);
    EXPECT_EQ(oid, nullptr);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(pdu->detach_first_var_bind(), nullptr);

    // The list is made at the first add.
    ASSERT_EQ(pdu->add_var_bind(NewOid("1.3.6.1.2"), NewInteger(2)), kSuccess);
    // Added second but placed in front, so the order is 1, 2 and the first var bind detached has
    // the value 1.
    ASSERT_EQ(pdu->add_var_bind_front(NewOid("1.3.6.1.1"), NewInteger(1)), kSuccess);
    EXPECT_EQ(pdu->get_var_bind_list()->size(), 2u);
    PmcOwned<IPmcVarBind> first(pdu->detach_first_var_bind());
    EXPECT_EQ(first->get_value()->get_long(&code), 1);
}

// Both setters take the general value interface and check the type at run time. A refused argument
// stays with the caller and the object already held stays in place.
TEST(PmcPdu, TimeStampAndTrapIdentityTakeOnlyTheirTypes) {
    ECode code;
    PmcOwned<IPmcPdu> pdu(pms_create_pdu(&code));
    ASSERT_EQ(pdu->set_time_stamp(NewTicks(100)), kSuccess);
    Value integer(NewInteger(7));
    EXPECT_EQ(pdu->set_time_stamp(integer.get()), kInvalidArgument);
    EXPECT_EQ(pdu->set_time_stamp(nullptr), kInvalidArgument);
    // The stamp of 100 is still held after the two refused calls, so the check comes before the
    // old one is given up.
    EXPECT_EQ(pdu->get_time_stamp()->get_unsigned_long(&code), 100u);
    EXPECT_EQ(pdu->set_trap_oid(integer.get()), kInvalidArgument);
    IPmcAsnObjectID* trap = NewOid("1.3.6.1.6.3.1.1.5.1");
    ASSERT_EQ(pdu->set_trap_oid(trap), kSuccess);
    EXPECT_EQ(pdu->get_trap_oid(), trap);
    // The wrapper now owns the stamp, and the PDU's place for it is empty.
    Value stamp(pdu->detach_time_stamp());
    EXPECT_EQ(pdu->get_time_stamp(), nullptr);
}

// Compares the three ways of carrying over a PDU's content: clone copies everything, copy_header
// leaves the var bind list alone and copy replaces that too. clear then empties the source.
TEST(PmcPdu, ClearCopyAndClone) {
    ECode code;
    PmcOwned<IPmcPdu> pdu(pms_create_pdu(&code));
    pdu->set_type(NPmcPdu::kTrap);
    pdu->set_request_id(42);
    pdu->set_error_status(2);
    pdu->set_error_index(1);
    pdu->set_time_stamp(NewTicks(9));
    pdu->set_trap_oid(NewOid("1.3.6.1.4.1.1"));
    pdu->add_var_bind(NewOid("1.3.6.1.2.1.1.3.0"), NewTicks(9));

    PmcOwned<IPmcPdu> copy(pdu->clone(&code));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->matches(pdu.get()));
    EXPECT_NE(copy->get_var_bind_list(), pdu->get_var_bind_list());
    EXPECT_NE(copy->get_trap_oid(), pdu->get_trap_oid());
    // Checked separately because matches ignores the request id of a trap and would not notice a
    // wrong one.
    EXPECT_EQ(copy->get_request_id(), 42);

    // copy_header keeps this PDU's own time stamp where the other has none.
    PmcOwned<IPmcPdu> bare(pms_create_pdu(&code));
    bare->set_type(NPmcPdu::kResponse);
    // Noted before the header is copied, so the check below can tell that the very same stamp is
    // kept, not an equal new one.
    IPmcAsnValue* ownStamp = copy->get_time_stamp();
    ASSERT_EQ(copy->copy_header(bare.get()), kSuccess);
    EXPECT_EQ(copy->get_time_stamp(), ownStamp);
    EXPECT_EQ(copy->get_type(), NPmcPdu::kResponse);
    // The var bind list is not part of the header, so the one from the clone is still there
    // although the other PDU has none.
    EXPECT_NE(copy->get_var_bind_list(), nullptr);
    // copy replaces the list by none when the other has none.
    ASSERT_EQ(copy->copy(bare.get()), kSuccess);
    EXPECT_EQ(copy->get_var_bind_list(), nullptr);
    EXPECT_EQ(copy->copy(nullptr), kInvalidArgument);

    // clear forgets every held object (destroyed once here, never again by destroy).
    pdu->clear();
    EXPECT_EQ(pdu->get_type(), NPmcPdu::kNoType);
    // clear does not bring back the state of a new PDU: the error status becomes -1, where a new
    // one has 0, and the request id of 42 stays.
    EXPECT_EQ(pdu->get_error_status(), -1);
    EXPECT_EQ(pdu->get_error_index(), 0);
    EXPECT_EQ(pdu->get_request_id(), 42);
    EXPECT_EQ(pdu->get_var_bind_list(), nullptr);
    EXPECT_EQ(pdu->get_time_stamp(), nullptr);
    EXPECT_EQ(pdu->get_trap_oid(), nullptr);
}

TEST(PmcPdu, MatchesByType) {
    ECode code;
    // Every PDU made here has the same trap identity, so a differing result comes from the type,
    // id or ticks given. The temporaries live to the end of the full expression, which keeps the
    // pointer from get valid during matches.
    auto make = [&](int type, int requestId, ULONG ticks) {
        PmcOwned<IPmcPdu> p(pms_create_pdu(&code));
        p->set_type(type);
        p->set_request_id(requestId);
        p->set_time_stamp(NewTicks(ticks));
        p->set_trap_oid(NewOid("1.3.6.1.4.1.9"));
        return p;
    };
    // Traps: time stamps and identities count, request ids do not.
    EXPECT_TRUE(make(NPmcPdu::kTrap, 1, 5)->matches(make(NPmcPdu::kTrap, 2, 5).get()));
    EXPECT_FALSE(make(NPmcPdu::kTrap, 1, 5)->matches(make(NPmcPdu::kTrap, 1, 6).get()));
    // Responses: request ids count, time stamps do not.
    EXPECT_TRUE(make(NPmcPdu::kResponse, 1, 5)->matches(make(NPmcPdu::kResponse, 1, 6).get()));
    EXPECT_FALSE(make(NPmcPdu::kResponse, 1, 5)->matches(make(NPmcPdu::kResponse, 2, 5).get()));
    // The id, ticks and identity are all equal here; the type alone prevents the match.
    EXPECT_FALSE(make(NPmcPdu::kResponse, 1, 5)->matches(make(NPmcPdu::kTrap, 1, 5).get()));
    // A PDU without a type matches nothing, not even one with the same content.
    EXPECT_FALSE(make(NPmcPdu::kNoType, 1, 5)->matches(make(NPmcPdu::kNoType, 1, 5).get()));
    // A list on one side only does not match.
    PmcOwned<IPmcPdu> withList = make(NPmcPdu::kResponse, 1, 5);
    withList->add_var_bind(NewOid("1.3"), nullptr);
    EXPECT_FALSE(withList->matches(make(NPmcPdu::kResponse, 1, 5).get()));
    EXPECT_FALSE(withList->matches(nullptr));
}

TEST(PmcPdu, CloneThatRunsOutOfMemoryHandsOutNothing) {
    ECode code;
    PmcOwned<IPmcPdu> pdu(pms_create_pdu(&code));
    pdu->set_type(NPmcPdu::kGetRequest);
    for (int i = 0; i < 4; ++i)
        pdu->add_var_bind(NewOid("1.3.6.1.2.1.1.1.0"), NewInteger(i));
    // Each round lets the clone get one step further before memory runs out, so the failure falls
    // on a different allocation each time. The first complete clone ends the loop; every earlier
    // round must return null with kOutOfMemory.
    for (int allowed = 0; allowed < 12; ++allowed) {
        IPmcPdu* copy = nullptr;
        {
            // The limit lasts only for this block, so the checks after it, which may allocate
            // themselves, run without it.
            pmctest::NoMemoryAfter limit(allowed);
            copy = pdu->clone(&code);
        }
        if (copy) {
            EXPECT_TRUE(copy->matches(pdu.get()));
            copy->destroy();
            break;
        }
        EXPECT_EQ(code, kOutOfMemory) << allowed;
    }
}

// Two targets are equal when their communities are, two missing ones included. The other settings
// are changed one after another to show that they do not count.
TEST(PmcSnmpTarget, CommunityDecidesEquality) {
    ECode code;
    // The first argument is the kind of target: 0 is made, while 1 gives null and
    // kInvalidArgument.
    EXPECT_EQ(pms_create_snmp_target(1, &code), nullptr);
    EXPECT_EQ(code, kInvalidArgument);
    PmcOwned<IPmcSnmpTarget> a(pms_create_snmp_target(0, &code));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_kind(), 0);
    EXPECT_EQ(a->get_version(), -1);
    EXPECT_EQ(a->get_time_out(), -1);
    EXPECT_EQ(a->get_retries(), 0);
    EXPECT_EQ(a->get_max_size(), 0u);
    EXPECT_EQ(a->get_address(), nullptr);
    PmcOwned<IPmcSnmpCTarget> b(pms_create_snmp_c_target(&code));

    void* community = nullptr;
    a->query(NPmcSnmpTarget::kQueryCommunity, &community);
    ASSERT_NE(community, nullptr);
    // query writes through a void pointer, so the cast must name exactly the interface that was
    // asked for. The result is another view of the same target, not a separate object, and must
    // not be destroyed on its own.
    auto* ca = static_cast<IPmcSnmpCTarget*>(community);
    EXPECT_EQ(ca->get_community(), nullptr);
    EXPECT_TRUE(a->equals(b.get()));  // neither has a community
    ca->set_community("public");
    EXPECT_FALSE(a->equals(b.get()));
    b->set_community("public");
    EXPECT_TRUE(a->equals(b.get()));

    // Address, version and time-out do not count.
    PmcOwned<IPmcNetworkAddress> address(pmc_create_network_address(&code));
    address->set("10.0.0.1", IPmcNetworkAddress::kIp, 161);
    ASSERT_EQ(a->set_address(address.get()), kSuccess);
    // The target clones the address, so the caller still owns and destroys its own.
    EXPECT_NE(a->get_address(), address.get());  // a clone
    EXPECT_EQ(a->set_time_out(3000), 3000);
    EXPECT_EQ(a->set_version(NPmcSnmpTarget::kV2c), 1);
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(nullptr));

    PmcOwned<IPmcSnmpTarget> copy(a->clone(&code));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->get_address()->equals(address.get()));
    EXPECT_EQ(copy->get_time_out(), 3000);
    EXPECT_EQ(copy->get_version(), 1);
    EXPECT_TRUE(copy->equals(a.get()));

    void* out = nullptr;
    a->query(7, &out);
    EXPECT_EQ(out, nullptr);
    a->query(NPmcSnmpTarget::kQueryTarget, nullptr);  // nothing to write into
    // clear drops the community but keeps the time-out. The target itself lives on, which is why
    // the pointer from query can still be used.
    a->clear();
    EXPECT_EQ(ca->get_community(), nullptr);
    EXPECT_EQ(a->get_time_out(), 3000);
    ASSERT_EQ(a->set_address(nullptr), kSuccess);
    EXPECT_EQ(a->get_address(), nullptr);
}

// A packet standing in for the real one, counting its ends.
class CountedPacket final : public IPmcSnmpPacket {
  public:
    // The counter belongs to the test and has to outlive every packet that points to it.
    explicit CountedPacket(int* ends) : m_ends(ends) {}
    void destroy() override {
        // Counted before the delete, as the member cannot be read afterwards.
        ++*m_ends;
        delete this;
    }
    // The members from here on are stubs that only satisfy the interface; the list test needs
    // nothing but destroy and the packet's address.
    IPmcSnmpPacket* clone(ECode*) const override { return nullptr; }
    bool equals(const IPmcSnmpPacket*) const override { return false; }
    void set_target(IPmcSnmpTarget*) override {}
    void set_pdu(IPmcPdu*) override {}
    IPmcSnmpTarget* detach_target() override { return nullptr; }
    IPmcPdu* detach_pdu() override { return nullptr; }
    IPmcSnmpTarget* get_target() const override { return nullptr; }
    IPmcPdu* get_pdu() const override { return nullptr; }

  private:
    int* m_ends;
};

TEST(PmcItemList, WalkRemoveAndOwnership) {
    ECode code;
    IPmcSnmpPacketList* list = pms_create_snmp_packet_list(&code);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->get_implementation(), static_cast<void*>(list));
    int ends = 0;
    std::vector<IPmcSnmpPacket*> packets;
    for (int i = 0; i < 4; ++i)
        packets.push_back(new CountedPacket(&ends));
    // Added out of order on purpose: 1 and 2 at the tail, 0 at the head, 3 at the tail gives 0, 1,
    // 2, 3, the order of the vector.
    ASSERT_EQ(list->add_tail(packets[1]), kSuccess);
    ASSERT_EQ(list->add_tail(packets[2]), kSuccess);
    ASSERT_EQ(list->add_head(packets[0]), kSuccess);
    ASSERT_EQ(list->add_tail(packets[3]), kSuccess);
    EXPECT_EQ(list->add_tail(nullptr), kInvalidArgument);
    EXPECT_EQ(list->size(), 4u);

    IPmcListIterator* it = list->create_iterator(&code);
    std::vector<IPmcSnmpPacket*> walked;
    // next returns the iterator it has moved, so it can be passed straight to get_item, and a null
    // item marks the end.
    for (IPmcSnmpPacket* p = list->get_item(it); p; p = list->get_item(list->next(it)))
        walked.push_back(p);
    EXPECT_EQ(walked, packets);
    EXPECT_EQ(list->get_item(list->next(it)), nullptr);  // stays at the end

    // remove_at leaves the item alive for the caller and moves to the next.
    list->reset_iterator(it);
    // One step from the head puts the iterator on packets[1], the item taken out next.
    list->next(it);
    list->remove_at(it);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(list->get_item(it), packets[2]);
    EXPECT_EQ(list->size(), 3u);
    packets[1]->destroy();
    EXPECT_EQ(ends, 1);

    // remove_head and remove_tail destroy.
    list->remove_head();
    // The second end is that of packets[0], now the head. remove_tail then ends packets[3], which
    // leaves packets[2] alone in the list.
    EXPECT_EQ(ends, 2);
    list->remove_tail();
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(list->size(), 1u);
    // The iterator came from this list and is given back to it while the list still exists.
    list->release_iterator(it);
    list->destroy();
    // Destroying the list ends the last item, so each of the four packets has ended exactly once.
    EXPECT_EQ(ends, 4);

    IPmcPduList* pdus = pms_create_pdu_list(&code);
    ASSERT_NE(pdus, nullptr);
    pdus->remove_head();  // nothing on an empty list
    pdus->add_tail(pms_create_pdu(&code));
    pdus->add_tail(pms_create_pdu(&code));
    // clear destroys the two PDUs but leaves the list usable: another one is added, and destroy
    // has to end that one with the list.
    pdus->clear();
    EXPECT_EQ(pdus->size(), 0u);
    pdus->add_tail(pms_create_pdu(&code));
    pdus->destroy();
}

TEST(PmcSnmpPacket, HoldsPduAndTarget) {
    ECode code;
    PmcOwned<IPmcSnmpPacket> packet(pms_create_snmp_packet(&code));
    EXPECT_EQ(packet->get_pdu(), nullptr);
    PmcOwned<IPmcSnmpPacket> empty(pms_create_snmp_packet(&code));
    // Two packets without a PDU and target are equal; the missing parts do not make the comparison
    // fail.
    EXPECT_TRUE(packet->equals(empty.get()));

    IPmcPdu* pdu = pms_create_pdu(&code);
    pdu->set_type(NPmcPdu::kGetRequest);
    pdu->add_var_bind(NewOid("1.3.6.1.2.1.1.1.0"), nullptr);
    // The packet takes the PDU, and later the target, without cloning. The raw pointers remain
    // usable for comparisons as long as the packet holds the objects.
    packet->set_pdu(pdu);
    IPmcSnmpCTarget* target = pms_create_snmp_c_target(&code);
    target->set_community("public");
    packet->set_target(target);
    EXPECT_FALSE(packet->equals(empty.get()));

    PmcOwned<IPmcSnmpPacket> copy(packet->clone(&code));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->equals(packet.get()));
    EXPECT_NE(copy->get_pdu(), pdu);
    PmcOwned<IPmcPdu> detached(copy->detach_pdu());
    EXPECT_EQ(copy->get_pdu(), nullptr);
    // With its PDU gone, the copy differs from the original although both targets are still equal.
    EXPECT_FALSE(copy->equals(packet.get()));
    PmcOwned<IPmcSnmpTarget> detachedTarget(copy->detach_target());
    // The detached target is the clone and target is still held by the first packet, so these are
    // two objects that compare equal by their community.
    EXPECT_TRUE(detachedTarget->equals(target));
}

}  // namespace

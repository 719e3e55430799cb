// Object identifiers: which texts are identifiers, the relation codes a table walk relies on,
// and taking identifiers apart (split, erase, prefixes) with the count kept right.
#include <gtest/gtest.h>

#include <string>

#include "asn_test_support.h"
#include "no_memory.h"

namespace {

using namespace NPmcAsnObjectID;
using namespace NPmcAsnValue;
using namespace NPmcResult;
using pmctest::Oid;
using pmctest::Text;
using pmctest::TextOf;

// The count the text itself gives, to hold the cached count to.
unsigned Components(const std::string& text) {
    if (text.empty()) return 0;
    unsigned count = 1;
    for (char c : text)
        count += c == '.';
    return count;
}

// An empty identifier is a valid value and not an error, but it has no first element to give.
TEST(AsnObjectId, EmptyIdentifier) {
    ECode code = kFailed;
    IPmcAsnObjectID* oid = pmc_create_asn_object_id(&code);
    ASSERT_NE(oid, nullptr);
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(oid->get_count(), 0u);
    // 0xFFFFFFFF is returned on failure and is also the largest legal sub-identifier, so the code
    // alone tells the two apart.
    EXPECT_EQ(oid->get_element(0, &code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kEmpty);
    EXPECT_EQ(TextOf(oid), std::make_pair(std::string(), kSuccess));
    EXPECT_TRUE(oid->is_valid());
    // Unlike get_element and detach_front, get_long reads an empty identifier as 0 and reports
    // success.
    EXPECT_EQ(oid->get_long(&code), 0);
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(oid->detach_front(&code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kEmpty);
    oid->destroy();
    // A null text stands for the empty identifier, and the code pointer may be null too.
    IPmcAsnObjectID* fromNull = pmc_create_asn_object_id(nullptr, nullptr);
    ASSERT_NE(fromNull, nullptr);
    EXPECT_EQ(fromNull->get_count(), 0u);
    fromNull->destroy();
}

// BER packs the first two components into one number, 40 * first + second. The first may therefore
// be 2 at most, and the second stays below 40 under 0 and 1: "1.40" would give 80, the same as
// "2.0". Under 2 nothing follows that could be confused, so "2.999" is fine. Each component must
// fit 32 bits and have no leading zero.
TEST(AsnObjectId, AcceptsOnlyIdentifiersWithABerForm) {
    const char* valid[] = {"",
                           "0",
                           "0.0",
                           "2",
                           "1.39",
                           "0.39.7",
                           "2.40",
                           "2.999",
                           "1.3.6.1.2.1.1.2.0",
                           "1.3.6.1.4.1.4294967295"};
    const char* invalid[] = {"1.03",
                             "1..3",
                             ".1",
                             "1.",
                             "1.a",
                             "01",
                             "3",
                             "3.1",
                             "1.40",
                             "0.40",
                             " 1",
                             "1 ",
                             "+1",
                             "-1",
                             "1.3.6.1.4.1.99999999999",
                             "1.4294967296",
                             "1.3.6.1.4.1.4294967296",
                             "1.3,6",
                             "."};
    for (const char* text : valid) {
        ECode code = kFailed;
        IPmcAsnObjectID* oid = pmc_create_asn_object_id(text, &code);
        ASSERT_NE(oid, nullptr) << text;
        EXPECT_EQ(code, kSuccess);
        // The text is kept exactly as given.
        EXPECT_EQ(Text(oid), text);
        EXPECT_TRUE(oid->is_valid());
        oid->destroy();
        // The general factory must accept and refuse the same texts as the one for identifiers, so
        // both loops go through both.
        pmctest::Value value(pmc_create_asn_value(text, kObjectID, &code));
        EXPECT_NE(value, nullptr) << text;
    }
    for (const char* text : invalid) {
        // `code` starts as the opposite of what is expected, so a factory that fails without
        // setting it is noticed.
        ECode code = kSuccess;
        EXPECT_EQ(pmc_create_asn_object_id(text, &code), nullptr) << text;
        EXPECT_EQ(code, kInvalidArgument) << text;
        EXPECT_EQ(pmc_create_asn_value(text, kObjectID, &code), nullptr) << text;
        EXPECT_EQ(code, kInvalidArgument) << text;
        // set_text takes any text; is_valid tells.
        Oid unchecked(text);
        EXPECT_EQ(Text(unchecked.get()), text);
        EXPECT_FALSE(unchecked->is_valid()) << text;
    }
}

// The order is that of the characters, not of the numbers: "1.10" comes before "1.9" because '1'
// is less than '9', and "1.3.6" before "1.36" because the dot is less than '6'. A prefix counts at
// a component border alone, so "1.3.60" is plainly after "1.3.6". The empty identifier is not
// treated as a prefix of anything.
TEST(AsnObjectId, RelatesByCharacterOrder) {
    const struct {
        const char *self, *other;
        int relation;
    } cases[] = {
        {"1.3.6", "1.3.6.1", kPrefixOfOther},
        {"1.3.6.1", "1.3.6", kOtherIsPrefix},
        {"1.3.6", "1.3.60", kBefore},
        {"1.3.60", "1.3.6", kAfter},
        {"1.3.6", "1.3.6", kEqual},
        {"1.10", "1.9", kBefore},
        {"1.3.6", "1.36", kBefore},
        {"1.3.6.1", "1.3.7", kBefore},
        {"", "1", kBefore},
        {"1", "", kAfter},
        {"", "", kEqual},
        {"2", "10", kAfter},
    };
    for (const auto& c : cases) {
        Oid self(c.self), other(c.other);
        ECode code = kFailed;
        // The text and the object overload must give the same relation for each pair.
        EXPECT_EQ(self->compare(c.other, &code), c.relation) << c.self << " " << c.other;
        EXPECT_EQ(code, kSuccess);
        EXPECT_EQ(self->compare(other.get(), &code), c.relation) << c.self << " " << c.other;
    }
    Oid oid("1.3");
    ECode code = kSuccess;
    // A null argument is told by the code. The cast is needed to choose between the two pointer
    // overloads.
    EXPECT_EQ(oid->compare(static_cast<const char*>(nullptr), &code), -1);
    EXPECT_EQ(code, kInvalidArgument);
    code = kSuccess;
    EXPECT_EQ(oid->compare(static_cast<const IPmcAsnObjectID*>(nullptr), &code), -1);
    EXPECT_EQ(code, kInvalidArgument);
}

// split_front moves up to `n` components into a new identifier that the caller destroys. Asking
// for more than there are takes them all, and asking for none still returns an object, an empty
// one. The dot at the cut belongs to neither part.
TEST(AsnObjectId, SplitsOffItsFront) {
    const struct {
        unsigned n;
        const char *front, *rest;
    } cases[] = {{2, "1.3", "6.1"},  {4, "1.3.6.1", ""}, {9, "1.3.6.1", ""},
                 {0, "", "1.3.6.1"}, {1, "1", "3.6.1"},  {3, "1.3.6", "1"}};
    for (const auto& c : cases) {
        Oid oid("1.3.6.1");
        ECode code = kFailed;
        IPmcAsnObjectID* front = oid->split_front(c.n, &code);
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(code, kSuccess);
        EXPECT_EQ(Text(front), c.front) << c.n;
        EXPECT_EQ(Text(oid.get()), c.rest) << c.n;
        // Both parts must have the right count, the shortened one as well as the new one.
        EXPECT_EQ(oid->get_count(), Components(c.rest));
        EXPECT_EQ(front->get_count(), Components(c.front));
        front->destroy();

        // The first identifier has been cut already, so the variant that returns text needs a
        // fresh one.
        Oid again("1.3.6.1");
        IPmcBuffer* text = again->split_front_text(c.n, &code);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->equals(c.front)) << c.n;
        EXPECT_EQ(Text(again.get()), c.rest);
        text->destroy();
    }
    Oid oid("1.3");
    // These overloads write the front into an object of the caller. A null target is refused
    // before anything is cut off, so the source is still whole.
    EXPECT_EQ(oid->split_front(static_cast<IPmcAsnObjectID*>(nullptr), 1), kInvalidArgument);
    EXPECT_EQ(oid->split_front_text(static_cast<IPmcBuffer*>(nullptr), 1), kInvalidArgument);
    EXPECT_EQ(Text(oid.get()), "1.3");
}

TEST(AsnObjectId, Erases) {
    const struct {
        const char* oid;
        unsigned index, count;
        ECode code;
        const char* left;
    } cases[] = {
        {"1.3.6.1", 1, 1, kSuccess, "1.6.1"},
        {"1.3.6.1", 1, kToEnd, kSuccess, "1"},
        {"1.3.6.1", 0, 2, kSuccess, "6.1"},
        {"1.3.6.1", 3, 1, kSuccess, "1.3.6"},
        {"1.3.6.1", 2, 5, kSuccess, "1.3"},
        {"1.3.6.1", 0, kToEnd, kSuccess, ""},
        {"1.3.6.1", 1, 0, kSuccess, "1.3.6.1"},
        {"1.3.6.1", 4, 1, kInvalidArgument, "1.3.6.1"},
        {"", 0, 1, kInvalidArgument, ""},
        // Text set unchecked may hold empty components: erasing can leave no text at all.
        {".1", 1, kToEnd, kSuccess, ""},
        {".", 0, 1, kSuccess, ""},
        {"10.200.3000", 1, 1, kSuccess, "10.3000"},
    };
    for (const auto& c : cases) {
        Oid oid(c.oid);
        // Without this call the count might be worked out only after the erase, and a stale one
        // would go unnoticed.
        oid->get_count();  // a known count must follow the erase
        EXPECT_EQ(oid->erase(c.index, c.count), c.code) << c.oid << " " << c.index;
        EXPECT_EQ(Text(oid.get()), c.left) << c.oid << " " << c.index << " " << c.count;
        EXPECT_EQ(oid->get_count(), Components(c.left));
    }
}

// The prefix has to end at a component border, so "1.3.6" is not taken off "1.3.61". Removing an
// identifier from itself leaves the empty one. An empty prefix is accepted for an empty identifier
// but refused for "1.3", in line with compare, which does not call it a prefix either.
TEST(AsnObjectId, RemovesPrefixes) {
    const struct {
        const char *oid, *prefix;
        ECode code;
        const char* left;
    } cases[] = {
        {"1.3.6.1.2", "1.3.6", kSuccess, "1.2"}, {"1.3.61", "1.3.6", kInvalidArgument, "1.3.61"},
        {"1.3.6", "1.3.6", kSuccess, ""},        {"1.3", "1.3.6", kInvalidArgument, "1.3"},
        {"1.3", "", kInvalidArgument, "1.3"},    {"", "", kSuccess, ""},
    };
    for (const auto& c : cases) {
        // Each overload changes its identifier, so the two work on separate copies.
        Oid byText(c.oid), byObject(c.oid), prefix(c.prefix);
        EXPECT_EQ(byText->remove_prefix(c.prefix), c.code) << c.oid << " " << c.prefix;
        EXPECT_EQ(Text(byText.get()), c.left);
        EXPECT_EQ(byText->get_count(), Components(c.left));
        EXPECT_EQ(byObject->remove_prefix(prefix.get()), c.code) << c.oid << " " << c.prefix;
        EXPECT_EQ(Text(byObject.get()), c.left);
    }
    Oid oid("1.3");
    EXPECT_EQ(oid->remove_prefix(static_cast<const char*>(nullptr)), kInvalidArgument);
    EXPECT_EQ(oid->remove_prefix(static_cast<const IPmcAsnObjectID*>(nullptr)), kInvalidArgument);
}

// Appends numbers, texts and identifiers in turn to an identifier that starts empty, where the
// first append must not write a dot in front.
TEST(AsnObjectId, AppendsAndKeepsCount) {
    Oid oid;
    EXPECT_EQ(oid->append(ULONG{1}), kSuccess);
    EXPECT_EQ(oid->append("3.6"), kSuccess);
    // An empty text adds no component and no dot, and a null text counts as empty. A null
    // identifier, by contrast, is an error.
    EXPECT_EQ(oid->append(""), kSuccess);
    EXPECT_EQ(oid->append(static_cast<const char*>(nullptr)), kSuccess);
    EXPECT_EQ(oid->append(ULONG{4294967295u}), kSuccess);
    Oid empty, tail("7.8");
    EXPECT_EQ(oid->append(empty.get()), kSuccess);
    EXPECT_EQ(oid->append(tail.get()), kSuccess);
    EXPECT_EQ(oid->append(static_cast<const IPmcAsnObjectID*>(nullptr)), kInvalidArgument);
    EXPECT_EQ(Text(oid.get()), "1.3.6.4294967295.7.8");
    EXPECT_EQ(oid->get_count(), 6u);
    ECode code = kFailed;
    // The largest sub-identifier is read with kSuccess. The next read returns the same number for
    // an index past the end, with kNoSuchElement.
    EXPECT_EQ(oid->get_element(3, &code), 4294967295u);
    EXPECT_EQ(code, kSuccess);
    EXPECT_EQ(oid->get_element(6, &code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kNoSuchElement);
    // detach_front returns the first component and removes it together with its dot, so the count
    // drops by one.
    EXPECT_EQ(oid->detach_front(&code), 1u);
    EXPECT_EQ(Text(oid.get()), "3.6.4294967295.7.8");
    EXPECT_EQ(oid->get_count(), 5u);
}

// 4294967296 is 2^32 and would become 0 if it were cut to 32 bits. The reading methods report
// kInvalidArgument in its place.
TEST(AsnObjectId, NeverReadsASubIdentifierWrapped) {
    Oid oid("1.4294967296.5");
    ECode code = kSuccess;
    EXPECT_EQ(oid->get_element(1, &code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kInvalidArgument);
    // One bad component does not spoil the others: the 5 behind it can still be read.
    EXPECT_EQ(oid->get_element(2, &code), 5u);
    Oid big("4294967296");
    EXPECT_EQ(big->get_long(&code), -1);
    EXPECT_EQ(code, kInvalidArgument);
    // A component that cannot be read is not removed either, so a caller that ignores the failure
    // would meet the same one again.
    EXPECT_EQ(big->detach_front(&code), 0xFFFFFFFFu);
    EXPECT_EQ(Text(big.get()), "4294967296");
}

// Uses the identifier through the general value interface. Methods without a meaning for it answer
// kNotSupported, and the others work on its text.
TEST(AsnObjectId, AnswersItsValueSlots) {
    Oid oid("1.3.6");
    IPmcAsnValue* value = oid.get();
    EXPECT_EQ(value->get_type(), kObjectID);
    EXPECT_EQ(value->get_object_id(), oid.get());
    ECode code = kFailed;
    // The value as a number is the first component alone.
    EXPECT_EQ(value->get_long(&code), 1);
    EXPECT_EQ(value->set_long(5), kNotSupported);
    EXPECT_EQ(value->set_port(5), kNotSupported);
    // Three components when implied, and one more for the length in front otherwise.
    EXPECT_EQ(value->get_index_length(true), 3u);
    EXPECT_EQ(value->get_index_length(false), 4u);
    unsigned length = 0;
    // The octets are the characters of the dotted text, not the BER encoding.
    const unsigned char* bytes = value->get_octets(&length, &code);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "1.3.6");
    EXPECT_EQ(value->get_octets(nullptr, &code), nullptr);
    EXPECT_EQ(code, kInvalidArgument);
    EXPECT_EQ(value->to_text(static_cast<IPmcBuffer*>(nullptr)), kInvalidArgument);

    // Three bytes are given out of "2.5.4", so the text becomes "2.5": the length decides and not
    // the terminator.
    EXPECT_EQ(value->set_octets(reinterpret_cast<const unsigned char*>("2.5.4"), 3), kSuccess);
    EXPECT_EQ(Text(value), "2.5");
    EXPECT_EQ(value->get_count(), 2u);
    EXPECT_EQ(value->set_octets(nullptr, 3), kInvalidArgument);
    // A number replaces the whole identifier by a single component, although set_long is refused.
    EXPECT_EQ(value->set_unsigned_long(7), kSuccess);
    EXPECT_EQ(Text(value), "7");
    EXPECT_EQ(value->get_count(), 1u);
    EXPECT_EQ(value->set_text(static_cast<const char*>(nullptr)), kSuccess);
    EXPECT_EQ(value->get_count(), 0u);

    Oid a("1.3.6"), b("1.3.6"), c("1.3.06");
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->equals(c.get()));  // byte-identical texts only
    pmctest::Value octets(pmc_create_asn_value("1.3.6", kOctetString, nullptr));
    EXPECT_FALSE(a->equals(octets.get()));
    // copy takes values of the same type only. The same characters in an OCTET STRING are refused,
    // just as equals does not match them.
    EXPECT_EQ(a->copy(octets.get()), kInvalidArgument);
    EXPECT_EQ(c->copy(a.get()), kSuccess);
    EXPECT_EQ(Text(c.get()), "1.3.6");
    EXPECT_EQ(c->get_count(), 3u);
    IPmcAsnObjectID* copy = a->clone(&code);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->equals(a.get()));
    // A clone may be destroyed through the base interface as well as through its own type.
    IPmcAsnValue* asValue = copy;
    asValue->destroy();
    IPmcAsnValue* cloned = value->clone(&code);
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->get_type(), kObjectID);
    cloned->destroy();
}

// Each operation that needs memory must report kOutOfMemory and leave the identifier as it was,
// text and count alike.
TEST(AsnObjectId, KeepsItsTextWhenMemoryRunsOut) {
    Oid oid("1.3.6");
    // Built before the allocations start to fail, since a string of this length needs the heap
    // itself. The length also makes the append ask for more room.
    const std::string longText(200, '1');
    {
        pmctest::NoMemoryAfter none(0);
        EXPECT_EQ(oid->append(longText.c_str()), kOutOfMemory);
        ECode code = kSuccess;
        // The new object has to be obtained before the front is cut off. In the other order the
        // components would be lost when the allocation fails.
        EXPECT_EQ(oid->split_front(1, &code), nullptr);
        EXPECT_EQ(code, kOutOfMemory);
        EXPECT_EQ(oid->clone(&code), nullptr);
        EXPECT_EQ(code, kOutOfMemory);
        EXPECT_EQ(pmc_create_asn_object_id("1.3", &code), nullptr);
        EXPECT_EQ(code, kOutOfMemory);
    }
    // Checked after the block has ended, when memory can be had again, because the comparison
    // builds strings of its own.
    EXPECT_EQ(Text(oid.get()), "1.3.6");
    EXPECT_EQ(oid->get_count(), 3u);
}

}  // namespace

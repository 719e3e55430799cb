// Values as SNMP table indexes: the sub-identifiers each type writes, with and without IMPLIED,
// the round trip through an identifier, and the index forms that are refused when read back.
#include <gtest/gtest.h>

#include <string>

#include "asn_test_support.h"

namespace {

using namespace NPmcAsnValue;
using namespace NPmcResult;
using pmctest::Oid;
using pmctest::Text;
using pmctest::Value;

// Makes a value from its text form. A text that is refused is reported here and yields a null
// value, so callers that go on to use it have to check. INTEGER values cannot be made this way and
// are built from a number in the tests.
Value FromText(EAsnType type, const char* text) {
    ECode code = kFailed;
    Value value(pmc_create_asn_value(text, type, &code));
    EXPECT_EQ(code, kSuccess) << type << " " << text;
    return value;
}

// One row: a value given by type and text, whether the index is IMPLIED, and the sub-identifiers
// expected for it. The same rows serve the writing test and the round trip, so a new row is
// checked in both directions.
struct IndexCase {
    EAsnType type;
    const char* text;
    bool implied;
    const char* index;
};

// The index forms, each written out by the rule of its type.
constexpr IndexCase kIndexCases[] = {
    {kIpAddress, "192.168.1.2", false, "4.192.168.1.2"},
    {kIpAddress, "192.168.1.2", true, "192.168.1.2"},
    {kOctetString, "ab", false, "2.97.98"},
    {kOctetString, "ab", true, "97.98"},
    {kOctetString, "", false, "0"},
    {kOpaque, "\xFF", false, "1.255"},
    {kUdpAddress, "10.0.0.1/161", false, "1.6.10.0.0.1.0.161"},
    {kUdpAddress, "10.0.0.1/161", true, "1.10.0.0.1.0.161"},
    {kIpxAddress, "0000000a:0000c0ffee01/4000", false, "5.12.0.0.0.10.0.0.192.255.238.1.64.0"},
    {kIpxAddress, "0000000a:0000c0ffee01/4000", true, "5.0.0.0.10.0.0.192.255.238.1.64.0"},
    {kGauge32, "4294967295", false, "4294967295"},
    {kCounter32, "7", true, "7"},
    {kTimeTicks, "0", false, "0"},
    {kObjectID, "1.3.6", false, "3.1.3.6"},
    {kObjectID, "1.3.6", true, "1.3.6"},
};

TEST(AsnIndex, WritesEachTypesSubIdentifiers) {
    for (const IndexCase& c : kIndexCases) {
        Value value = FromText(c.type, c.text);
        ASSERT_NE(value, nullptr);
        // A prefix that is already there shows that the index is appended after it with a dot
        // between, and makes the later assign_index prove that it removes old content.
        Oid oid("1.2");
        ASSERT_EQ(oid->append_index(value.get(), c.implied), kSuccess) << c.type << " " << c.text;
        EXPECT_EQ(Text(oid.get()), std::string("1.2.") + c.index) << c.type << " " << c.implied;
        // A second identifier made from the resulting text has to count its components afresh, so
        // a count that went wrong while appending shows up as a difference.
        Oid counted(Text(oid.get()).c_str());
        EXPECT_EQ(oid->get_count(), counted->get_count());
        // get_index_length must foretell what append_index writes. For "ab" without IMPLIED that
        // is 3 (the length and two bytes), which with the two of "1.2" makes 5.
        EXPECT_EQ(oid->get_count(), 2 + value->get_index_length(c.implied));

        // assign_index: the identifier becomes exactly the index form.
        ASSERT_EQ(oid->assign_index(value.get(), c.implied), kSuccess);
        EXPECT_EQ(Text(oid.get()), c.index);
    }
    // Sub-identifiers are unsigned 32-bit numbers, so a negative INTEGER is written as its bit
    // pattern: -1 becomes 4294967295.
    Value integer(pmc_create_asn_value(LONG{-1}, kInteger, nullptr));
    Oid oid("1.2");
    ASSERT_EQ(oid->append_index(integer.get(), false), kSuccess);
    EXPECT_EQ(Text(oid.get()), "1.2.4294967295");
}

// Writes a value between a prefix and a following number, takes the prefix off and reads the value
// back. What is left must be exactly the following number, which shows that detach_index took
// neither too little nor too much.
TEST(AsnIndex, RoundTripsEveryIndexType) {
    for (const IndexCase& c : kIndexCases) {
        Value value = FromText(c.type, c.text);
        Oid oid("1.3.6.1");
        ASSERT_EQ(oid->append_index(value.get(), c.implied), kSuccess);
        ASSERT_EQ(oid->append(ULONG{99}), kSuccess);  // a column after the index
        ASSERT_EQ(oid->remove_prefix("1.3.6.1"), kSuccess);
        // An implied byte string or identifier cannot tell its own end: its length is given.
        const bool variable = c.type == kOctetString || c.type == kOpaque || c.type == kObjectID;
        // The length counts sub-identifiers: bytes for a string, components for an identifier. The
        // address types have a fixed size and need no length even when implied.
        const unsigned length = c.implied && variable ? value->get_count() : kUnknownLength;
        ECode code = kFailed;
        // Peeking comes first on purpose. Had it removed anything, the detach below would no
        // longer find the whole index.
        Value peeked(oid->peek_index(c.type, c.implied, &code));
        Value back(oid->detach_index(c.type, c.implied, length, &code));
        ASSERT_NE(back, nullptr) << c.type << " " << c.text << " " << c.implied << " " << code;
        EXPECT_TRUE(back->equals(value.get())) << c.type << " " << c.text;
        EXPECT_EQ(Text(oid.get()), "99") << c.type << " " << c.text << " " << c.implied;
        EXPECT_EQ(oid->get_count(), 1u);
        // peek_index takes no length, so it cannot find the end of an implied string: "ab"
        // followed by 99 reads just like "abc". Those rows are left out of the comparison.
        if (!(c.implied && variable)) {
            EXPECT_TRUE(peeked && peeked->equals(value.get()));
        }
    }
    // The ends of the range and the values around the sign, which pass through an unsigned
    // sub-identifier and must come back signed. The smallest number is written as a difference
    // because 2147483648 does not fit a 32-bit LONG before the minus is applied.
    for (LONG number : {LONG{0}, LONG{-1}, LONG{-2147483647 - 1}, LONG{2147483647}}) {
        Value value(pmc_create_asn_value(number, kInteger, nullptr));
        Oid oid;
        ASSERT_EQ(oid->append_index(value.get(), false), kSuccess);
        ECode code = kFailed;
        Value back(oid->detach_index(kInteger, false, kUnknownLength, &code));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_long(nullptr), number);
        EXPECT_EQ(oid->get_count(), 0u);
    }
}

// For an implied byte string the length is an upper bound and not a demand: 7 asked of three
// sub-identifiers gives all three, 0 gives an empty string, and both succeed.
TEST(AsnIndex, ReadsAnImpliedByteStringToTheGivenLengthOrTheEnd) {
    const struct {
        unsigned length;
        const char* bytes;
    } cases[] = {{kUnknownLength, "abc"}, {1, "a"}, {3, "abc"}, {7, "abc"}, {0, ""}};
    for (const auto& c : cases) {
        Oid oid("97.98.99");
        Value octets(pmc_create_asn_value(kOctetString, nullptr));
        EXPECT_EQ(octets->assign_from_oid(oid.get(), true, c.length), kSuccess) << c.length;
        EXPECT_EQ(Text(octets.get()), c.bytes) << c.length;
    }
}

TEST(AsnIndex, RefusesIndexFormsThatDoNotFit) {
    // The declared length is held against the count of the whole identifier, its own place
    // included. "4.97.98" has three components and 4 is more, so it is refused at once. With
    // "3.97.98" the 3 passes, and reading the third byte then finds nothing, which gives another
    // code.
    const struct {
        EAsnType type;
        const char* oid;
        bool implied;
        ECode code;
    } cases[] = {
        {kOctetString, "2.97.98", false, kSuccess},
        {kOctetString, "4.97.98", false, kIndexOutOfRange},  // declares more than there is
        {kOctetString, "3.97.98", false, kNoSuchElement},    // one short: the last read fails
        {kOctetString, "2.97.256", false, kIndexOutOfRange},
        {kOctetString, "", false, kEmpty},
        {kOctetString, "97.300", true, kIndexOutOfRange},
        {kIpAddress, "4.1.2.3.4", false, kSuccess},
        {kIpAddress, "5.1.2.3.4", false, kIndexOutOfRange},
        {kIpAddress, "1.2.3.256", true, kIndexOutOfRange},
        {kIpAddress, "1.2.3", true, kNoSuchElement},
        {kUdpAddress, "1.6.10.0.0.1.0.161", false, kSuccess},
        {kUdpAddress, "2.6.10.0.0.1.0.161", false, kIndexOutOfRange},
        {kUdpAddress, "1.4.10.0.0.1.0.161", false, kIndexOutOfRange},
        {kUdpAddress, "1.10.0.0.1.0.161", true, kSuccess},
        {kIpxAddress, "5.11.0.0.0.10.0.0.192.255.238.1.64.0", false, kIndexOutOfRange},
        {kIpxAddress, "4.12.0.0.0.10.0.0.192.255.238.1.64.0", false, kIndexOutOfRange},
        {kObjectID, "3.1.3", false, kNoSuchElement},
        {kObjectID, "4.1.3", false, kIndexOutOfRange},
        {kObjectID, "1.4294967296", false, kInvalidArgument},  // never read wrapped
        {kInteger, "", false, kEmpty},
        {kGauge32, "99999999999", false, kInvalidArgument},
        {kCounter64, "1", false, kNotSupported},
        {kNull, "1", false, kNotSupported},
        {kNoSuchObject, "1", true, kNotSupported},
    };
    for (const auto& c : cases) {
        Oid oid(c.oid);
        Value value(pmc_create_asn_value(c.type, nullptr));
        // assign_from_oid only reads: the same identifier is used again by detach_index below,
        // which must come to the same verdict.
        EXPECT_EQ(value->assign_from_oid(oid.get(), c.implied, kUnknownLength), c.code)
            << c.type << " " << c.oid;
        // A null identifier is refused before the type is looked at, so even the types that have
        // no index form answer kInvalidArgument here and not kNotSupported.
        EXPECT_EQ(value->assign_from_oid(nullptr, c.implied, kUnknownLength), kInvalidArgument);
        // detach_index hands out nothing on failure and leaves the identifier as it was.
        ECode code = kSuccess;
        Value detached(oid->detach_index(c.type, c.implied, kUnknownLength, &code));
        EXPECT_EQ(detached == nullptr, c.code != kSuccess) << c.type << " " << c.oid;
        // On success the index has been taken off the identifier, so its text is compared in the
        // failing cases alone.
        if (c.code != kSuccess) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(Text(oid.get()), c.oid);
        }
    }
}

TEST(AsnIndex, AppendsAnIndexMadeFromText) {
    Oid oid("1.3");
    // Asking for the count before the append makes it known, so the test sees whether it is
    // carried along with the text.
    const unsigned before = oid->get_count();
    Value seven(pmc_create_asn_value(LONG{7}, kInteger, nullptr));
    ASSERT_EQ(oid->append_index(seven.get(), false), kSuccess);
    EXPECT_EQ(oid->get_count(), before + 1);
    EXPECT_EQ(oid->append_index("ab", kOctetString, false), kSuccess);
    EXPECT_EQ(oid->append_index("10.0.0.1", kIpAddress, true), kSuccess);
    EXPECT_EQ(Text(oid.get()), "1.3.7.2.97.98.10.0.0.1");
    // 2 components to start with, 1 for the number, 3 for "ab" with its length and 4 for the
    // implied address.
    EXPECT_EQ(oid->get_count(), 10u);
    // A type that exists but reads no text gives kNotSupported. A bad text, an unknown type or a
    // null pointer gives kInvalidArgument.
    EXPECT_EQ(oid->append_index("5", kInteger, false), kNotSupported);  // INTEGER reads no text
    EXPECT_EQ(oid->append_index("300.0.0.1", kIpAddress, false), kInvalidArgument);
    EXPECT_EQ(oid->append_index("x", static_cast<EAsnType>(0x47), false), kInvalidArgument);
    EXPECT_EQ(oid->append_index(static_cast<const char*>(nullptr), kInteger, false),
              kInvalidArgument);
    EXPECT_EQ(oid->append_index(static_cast<const IPmcAsnValue*>(nullptr), false),
              kInvalidArgument);
    // None of the refused appends has left a part of its index or a stray dot behind.
    EXPECT_EQ(Text(oid.get()), "1.3.7.2.97.98.10.0.0.1");
}

// Source and destination are the same object here, so the value must be taken in full before the
// text is changed. Reading while writing would pick up what had just been written.
TEST(AsnIndex, AnIdentifierWritesItsIndexIntoItself) {
    Oid oid("1.3.6");
    ASSERT_EQ(oid->append_index(oid.get(), false), kSuccess);
    EXPECT_EQ(Text(oid.get()), "1.3.6.3.1.3.6");
    // Clearing the destination first would lose the value. The seven components of the old text
    // must come back behind their count, 7, which makes eight.
    ASSERT_EQ(oid->assign_index(oid.get(), false), kSuccess);
    EXPECT_EQ(Text(oid.get()), "7.1.3.6.3.1.3.6");
    // The text doubles, from 8 components to 16, and may need a larger buffer while it is itself
    // the source.
    ASSERT_EQ(oid->append(oid.get()), kSuccess);
    EXPECT_EQ(Text(oid.get()), "7.1.3.6.3.1.3.6.7.1.3.6.3.1.3.6");
    EXPECT_EQ(oid->get_count(), 16u);
}

}  // namespace

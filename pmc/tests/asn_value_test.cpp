// The ASN.1 value classes through IPmcAsnValue: what each factory makes and refuses, the text and
// octet forms, the numbers, copies and comparisons across types, the query ladder and the
// visitor slot of each type, and the failures when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "asn/asn_octets.h"
#include "asn_test_support.h"
#include "no_memory.h"

namespace {

using namespace NPmcAsnValue;
using namespace NPmcResult;
using pmctest::Text;
using pmctest::TextOf;
using pmctest::Value;

// The loops over number factories, null texts and exhausted memory run through this list. The case
// tables further down are separate lists, so a type added here still needs its own rows there.
constexpr EAsnType kAllTypes[] = {kInteger,      kOctetString, kNull,         kObjectID,
                                  kIpAddress,    kCounter32,   kGauge32,      kTimeTicks,
                                  kOpaque,       kCounter64,   kNoSuchObject, kNoSuchInstance,
                                  kEndOfMibView, kUdpAddress,  kIpxAddress};

// The code starts at kFailed, so the check passes only if the factory itself writes kSuccess. The
// check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value. A failed creation therefore comes back as a null Value, and a caller that dereferences it
// without its own check would crash.
Value Make(EAsnType type) {
    ECode code = kFailed;
    Value value(pmc_create_asn_value(type, &code));
    EXPECT_EQ(code, kSuccess) << type;
    return value;
}

// Works like Make, but picks the factory overload that takes a text. It suits only texts the type
// accepts, since a refusal counts as a test failure here. Tests of refused texts call the factory
// themselves.
Value FromText(EAsnType type, const char* text) {
    ECode code = kFailed;
    Value value(pmc_create_asn_value(text, type, &code));
    EXPECT_EQ(code, kSuccess) << type << " " << text;
    return value;
}

// The expected texts show how zero looks per type: numbers give "0", addresses give zero bytes
// with a zero port, and byte strings and identifiers give an empty text. Types without a text form
// report kNotSupported, which tells their empty text apart from that of an empty octet string.
TEST(AsnValue, EachTypeStartsEmptyOrZero) {
    const struct {
        EAsnType type;
        const char* text;
        ECode textCode;
    } cases[] = {
        {kInteger, "0", kSuccess},
        {kOctetString, "", kSuccess},
        {kNull, "", kNotSupported},
        {kObjectID, "", kSuccess},
        {kIpAddress, "0.0.0.0", kSuccess},
        {kCounter32, "0", kSuccess},
        {kGauge32, "0", kSuccess},
        {kTimeTicks, "0", kSuccess},
        {kOpaque, "", kSuccess},
        {kCounter64, "0", kSuccess},
        {kNoSuchObject, "", kNotSupported},
        {kNoSuchInstance, "", kNotSupported},
        {kEndOfMibView, "", kNotSupported},
        {kUdpAddress, "0.0.0.0/0", kSuccess},
        {kIpxAddress, "00000000:000000000000/0", kSuccess},
    };
    for (const auto& c : cases) {
        Value value = Make(c.type);
        ASSERT_NE(value, nullptr) << c.type;
        EXPECT_EQ(value->get_type(), c.type);
        // A text form that is not supported still hands out its (empty) buffer.
        ECode code = kSuccess;
        IPmcBuffer* buffer = value->to_text(&code);
        ASSERT_NE(buffer, nullptr) << c.type;
        EXPECT_EQ(code, c.textCode) << c.type;
        // An empty buffer may hand out a null data pointer, so "" takes its place and the string
        // constructor gets a valid pointer to go with the size.
        EXPECT_EQ(std::string(buffer->data() ? buffer->data() : "", buffer->size()), c.text);
        // The caller owns the buffer that to_text returns and has to end it through destroy.
        buffer->destroy();
    }
}

TEST(AsnValue, RefusesTypesItDoesNotHave) {
    // The numbers are cast into the enum because the factory takes an EAsnType. The code starts at
    // kSuccess here, the reverse of Make, so that the refusal has to be written by the factory.
    for (unsigned type : {0x00u, 0x01u, 0x03u, 0x45u, 0x47u, 0x83u, 0xFF01u, 0xFF04u}) {
        ECode code = kSuccess;
        EXPECT_EQ(pmc_create_asn_value(static_cast<EAsnType>(type), &code), nullptr) << type;
        EXPECT_EQ(code, kInvalidArgument) << type;
    }
    // No code pointer: the factory works the same.
    Value value(pmc_create_asn_value(kInteger, nullptr));
    EXPECT_NE(value, nullptr);
    EXPECT_EQ(pmc_create_asn_value(static_cast<EAsnType>(0x45), nullptr), nullptr);
}

TEST(AsnValue, NumberFactoriesTakeOnlyTheirTypes) {
    for (EAsnType type : kAllTypes) {
        ECode code = kFailed;
        // The braces around LONG select the signed overload, ULONG further down the unsigned one.
        // A plain literal would leave the choice to the overload rules.
        Value value(pmc_create_asn_value(LONG{-7}, type, &code));
        if (type == kInteger) {
            ASSERT_NE(value, nullptr);
            // The same code variable goes to get_long, so the check after it covers the read as
            // well as the creation.
            EXPECT_EQ(value->get_long(&code), -7);
            EXPECT_EQ(code, kSuccess);
        } else {
            EXPECT_EQ(value, nullptr) << type;
            EXPECT_EQ(code, kNotSupported) << type;
        }
    }
    const struct {
        EAsnType type;
        const char* text;  // NULL: refused with -5
    } unsignedCases[] = {
        {kInteger, nullptr},        {kOctetString, nullptr},     {kNull, nullptr},
        {kObjectID, "3232235778"},  {kIpAddress, "192.168.1.2"}, {kCounter32, "3232235778"},
        {kGauge32, "3232235778"},   {kTimeTicks, "3232235778"},  {kOpaque, nullptr},
        {kCounter64, "3232235778"}, {kNoSuchObject, nullptr},    {kUdpAddress, "192.168.1.2/0"},
        {kIpxAddress, nullptr},
    };
    for (const auto& c : unsignedCases) {
        ECode code = kFailed;
        // 0xC0A80102 is 3232235778 in decimal and 192, 168, 1, 2 byte by byte. One input thus
        // shows both readings: counters print the decimal number, while the addresses take the
        // highest byte first. A UDP address made this way keeps port 0.
        Value value(pmc_create_asn_value(ULONG{0xC0A80102}, c.type, &code));
        if (!c.text) {
            EXPECT_EQ(value, nullptr) << c.type;
            EXPECT_EQ(code, kNotSupported) << c.type;
            continue;
        }
        ASSERT_NE(value, nullptr) << c.type;
        EXPECT_EQ(code, kSuccess);
        EXPECT_EQ(Text(value.get()), c.text);
    }
    ECode code = kFailed;
    Value oid(pmc_create_asn_value(ULONG{3000000000u}, kObjectID, &code));
    // 3000000000 is above 2147483647, the largest signed 32-bit number, and must still end up as
    // one sub-identifier.
    EXPECT_EQ(oid->get_count(), 1u);
}

// The 32-bit numbers are read leniently: blanks and a plus sign are skipped, reading stops at the
// first other character, a text without digits gives 0, and values wrap modulo 2^32, so "-1"
// becomes 4294967295 and "4294967296" becomes 0. Counter64 is strict instead: the text must be
// digits throughout and fit 64 bits. An IPX port is read and printed as hexadecimal, so "ffff" is
// accepted and "10000" refused.
TEST(AsnValue, ReadsAndWritesText) {
    const struct {
        EAsnType type;
        const char* text;
        ECode code;
        // A null here means that the factory must return no value; the code field then holds the
        // reason.
        const char* back;  // the text form of what was made
    } cases[] = {
        {kInteger, "5", kNotSupported, nullptr},
        {kGauge32, "42", kSuccess, "42"},
        {kGauge32, "-1", kSuccess, "4294967295"},
        {kGauge32, "  +7 apples", kSuccess, "7"},
        {kGauge32, "4294967296", kSuccess, "0"},
        {kGauge32, "none", kSuccess, "0"},
        {kCounter32, "12", kSuccess, "12"},
        {kTimeTicks, "360000", kSuccess, "360000"},
        {kCounter64, "0", kSuccess, "0"},
        {kCounter64, "4294967296", kSuccess, "4294967296"},
        {kCounter64, "18446744073709551615", kSuccess, "18446744073709551615"},
        {kCounter64, "18446744073709551616", kInvalidArgument, nullptr},
        {kCounter64, "12a", kInvalidArgument, nullptr},
        {kCounter64, "-1", kInvalidArgument, nullptr},
        {kCounter64, "", kInvalidArgument, nullptr},
        {kIpAddress, "10.0.0.1", kSuccess, "10.0.0.1"},
        {kIpAddress, " 10.0.0.1 and more words", kSuccess, "10.0.0.1"},
        {kIpAddress, "255.255.255.255", kSuccess, "255.255.255.255"},
        {kIpAddress, "300.1.1.1", kInvalidArgument, nullptr},
        {kIpAddress, "1.2.3.-1", kInvalidArgument, nullptr},
        {kIpAddress, "10.0.0", kInvalidArgument, nullptr},
        {kIpAddress, "10,0,0,1", kInvalidArgument, nullptr},
        {kUdpAddress, "10.0.0.1/161", kSuccess, "10.0.0.1/161"},
        {kUdpAddress, "10.0.0.1/65535", kSuccess, "10.0.0.1/65535"},
        {kUdpAddress, "10.0.0.1/65536", kInvalidArgument, nullptr},
        {kUdpAddress, "10.0.0.1", kInvalidArgument, nullptr},
        {kUdpAddress, "10.0.0.256/1", kInvalidArgument, nullptr},
        {kIpxAddress, "0000000a:0000c0ffee01/4000", kSuccess, "0000000a:0000c0ffee01/4000"},
        {kIpxAddress, "0000000A:0000C0FFEE01/ffff", kSuccess, "0000000a:0000c0ffee01/ffff"},
        {kIpxAddress, "0000000a:0000c0ffee01/10000", kInvalidArgument, nullptr},
        {kIpxAddress, "0000000a0000c0ffee01/4000", kInvalidArgument, nullptr},
        {kIpxAddress, "0000000a:0000c0ffee01", kInvalidArgument, nullptr},
        {kOctetString, "ab", kSuccess, "ab"},
        {kOctetString, "", kSuccess, ""},
        {kOpaque, "x y", kSuccess, "x y"},
        {kObjectID, "1.3.6.1", kSuccess, "1.3.6.1"},
        {kObjectID, "1.03", kInvalidArgument, nullptr},
        {kNull, "", kNotSupported, nullptr},
        {kNoSuchInstance, "", kNotSupported, nullptr},
    };
    for (const auto& c : cases) {
        ECode code = kFailed;
        Value value(pmc_create_asn_value(c.text, c.type, &code));
        EXPECT_EQ(code, c.code) << c.type << " '" << c.text << "'";
        if (!c.back) {
            EXPECT_EQ(value, nullptr) << c.type << " '" << c.text << "'";
            continue;
        }
        ASSERT_NE(value, nullptr) << c.type << " '" << c.text << "'";
        // Comparing the pair checks the text and the code of the same to_text call.
        EXPECT_EQ(TextOf(value.get()), std::make_pair(std::string(c.back), kSuccess));
    }
    for (EAsnType type : kAllTypes) {
        ECode code = kSuccess;
        // The cast selects the text overload. A null text is rejected before the type is
        // considered: kNull answers "" with kNotSupported, but a null pointer with
        // kInvalidArgument.
        EXPECT_EQ(pmc_create_asn_value(static_cast<const char*>(nullptr), type, &code), nullptr);
        EXPECT_EQ(code, kInvalidArgument) << type;
    }
}

TEST(AsnValue, AnAddressTextThatFailsLeavesTheAddressZero) {
    Value udp = FromText(kUdpAddress, "10.0.0.1/161");
    EXPECT_EQ(udp->set_text("10.0.0.9/70000"), kInvalidArgument);
    EXPECT_EQ(Text(udp.get()), "0.0.0.0/0");
    Value ip = FromText(kIpAddress, "10.0.0.1");
    EXPECT_EQ(ip->set_text(static_cast<const char*>(nullptr)), kInvalidArgument);
    EXPECT_EQ(Text(ip.get()), "10.0.0.1");
}

TEST(AsnValue, Counter64KeepsTwoHalves) {
    ECode code = kFailed;
    Value counter(pmc_create_asn_counter_64(1, 5, &code));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(code, kSuccess);
    // The value is high * 2^32 + low, here 1 * 4294967296 + 5 = 4294967301.
    EXPECT_EQ(Text(counter.get()), "4294967301");
    EXPECT_EQ(counter->get_high(&code), 1u);
    EXPECT_EQ(counter->get_low(&code), 5u);
    // Returns the low half alone, with kSuccess or not; a caller who needs the full number must
    // read get_high too.
    EXPECT_EQ(counter->get_unsigned_long(&code), 5u);
    // This number is 0xFFFFFFFF00000000, so a parser that mixed up the halves or lost the carry
    // between them would show in the next two checks.
    EXPECT_EQ(counter->set_text("18446744069414584320"), kSuccess);
    EXPECT_EQ(counter->get_high(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(counter->get_low(nullptr), 0u);
    EXPECT_EQ(counter->set_text("9x"), kInvalidArgument);
    EXPECT_EQ(counter->get_high(nullptr), 0xFFFFFFFFu);  // unchanged by the refused text
    // Setting a 32-bit number also clears the high half. If the old 0xFFFFFFFF stayed, the text
    // would be 18446744069414584329 instead of 9.
    EXPECT_EQ(counter->set_unsigned_long(9), kSuccess);
    EXPECT_EQ(Text(counter.get()), "9");
    EXPECT_EQ(counter->set_long(1), kNotSupported);
    EXPECT_EQ(counter->get_count(), 1u);
    pmctest::Oid oid("1.3");
    EXPECT_EQ(counter->append_to_oid(oid.get(), false), kNotSupported);
    // The null identifier is reported ahead of the missing support, so the two calls fail with
    // different codes.
    EXPECT_EQ(counter->append_to_oid(nullptr, false), kInvalidArgument);
}

// A failing getter returns a marker with its bits set: 0xFFFFFFFF, 0xFFFF or -1, or a null pointer
// for octets. The numeric markers are also legal values, such as a Gauge32 of 4294967295 or port
// 65535, so a caller has to look at the code to recognise a failure.
TEST(AsnValue, GettersOfOtherTypesFailWithTheirMarkers) {
    Value integer = Make(kInteger), null = Make(kNull), ip = Make(kIpAddress);
    ECode code = kSuccess;
    EXPECT_EQ(integer->get_unsigned_long(&code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kNotSupported);
    EXPECT_EQ(integer->get_port(&code), 0xFFFF);
    EXPECT_EQ(code, kNotSupported);
    EXPECT_EQ(ip->get_long(&code), -1);
    EXPECT_EQ(code, kNotSupported);
    unsigned length = 9;
    EXPECT_EQ(null->get_octets(&length, &code), nullptr);
    EXPECT_EQ(code, kNotSupported);
    EXPECT_EQ(integer->set_unsigned_long(1), kNotSupported);
    EXPECT_EQ(integer->set_text("1"), kNotSupported);
    EXPECT_EQ(ip->set_long(1), kNotSupported);
    EXPECT_EQ(null->get_element(0, &code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kNotSupported);
}

TEST(AsnValue, OctetsComeOutRawAndGoInByLength) {
    Value octets = Make(kOctetString);
    // The zero byte in front would end a C string at once, so these bytes survive only if the
    // length is carried along.
    const unsigned char bytes[] = {0x00, 0xFF, 'a'};
    ASSERT_EQ(octets->set_octets(bytes, 3), kSuccess);
    unsigned length = 0;
    ECode code = kFailed;
    // This overload returns a pointer that the caller does not release. The overload without a
    // length hands out a buffer that must be destroyed.
    const unsigned char* out = octets->get_octets(&length, &code);
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(out, bytes, 3), 0);
    EXPECT_EQ(octets->get_octets(nullptr, &code), nullptr);
    EXPECT_EQ(code, kInvalidArgument);
    IPmcBuffer* buffer = octets->get_octets(&code);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(code, kSuccess);
    EXPECT_TRUE(buffer->equals(bytes, 3));
    // The buffer is destroyed right after this call and the octets are read again below, so the
    // value must hold its own bytes.
    EXPECT_EQ(octets->set_octets(buffer), kSuccess);
    buffer->destroy();
    EXPECT_EQ(octets->get_count(), 3u);
    // The byte must come back as 255. Sign extension would turn it into 0xFFFFFFFF, the marker for
    // a failed read.
    EXPECT_EQ(octets->get_element(1, &code), 0xFFu);
    EXPECT_EQ(octets->set_octets(nullptr, 5), kSuccess);  // NULL bytes empty the string
    EXPECT_EQ(octets->get_count(), 0u);

    Value ip = Make(kIpAddress);
    EXPECT_EQ(ip->set_octets(bytes, 3), kInvalidArgument);
    const unsigned char four[] = {192, 168, 1, 2};
    EXPECT_EQ(ip->set_octets(four, 4), kSuccess);
    EXPECT_EQ(ip->get_unsigned_long(&code), 0xC0A80102u);
    // Valid indexes of the four-byte address are 0 to 3. An index past the end gives the same
    // marker as a type without elements, but with kInvalidArgument instead of kNotSupported.
    EXPECT_EQ(ip->get_element(4, &code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kInvalidArgument);

    Value udp = FromText(kUdpAddress, "10.0.0.1/161");
    EXPECT_EQ(udp->get_unsigned_long(&code), 167772161u);
    EXPECT_EQ(udp->get_port(&code), 161);
    // Four address bytes and two port bytes make six, which is why the four bytes offered next are
    // refused.
    EXPECT_EQ(udp->get_count(), 6u);
    EXPECT_EQ(udp->set_octets(four, 4), kInvalidArgument);
    // 0x1234 is 4660 in decimal, and the address in front of the port stays unchanged.
    EXPECT_EQ(udp->set_port(0x1234), kSuccess);
    EXPECT_EQ(Text(udp.get()), "10.0.0.1/4660");

    Value ipx = FromText(kIpxAddress, "0000000a:0000c0ffee01/4000");
    EXPECT_EQ(ipx->get_port(&code), 0x4000);
    EXPECT_EQ(ipx->get_unsigned_long(&code), 0xFFFFFFFFu);
    EXPECT_EQ(code, kNotSupported);
    ipx->clear();
    EXPECT_EQ(Text(ipx.get()), "00000000:000000000000/0");
}

// The capacity of a value's byte array, reached through its class.
unsigned CapacityOf(const IPmcAsnValue* value) {
    void* found = nullptr;
    // The class query finds the byte array class in the types derived from it too. For other types
    // the pointer stays null and the function returns 0.
    value->query(kQueryClass + kOctetString, &found);
    // The cast from void* is valid only because this query id answers with a pointer to exactly
    // this class; asking with another id would make it undefined.
    return found ? static_cast<const CPmcAsnOctetString*>(found)->Capacity() : 0;
}

// A new array gets (length / 128 + 1) * 128 bytes with integer division: 127 gives 128, 128 gives
// 256 and 256 gives 384. A fresh array therefore has at least one spare byte.
TEST(AsnValue, ByteArraysGrowInStepsOf128AndNeverShrink) {
    const struct {
        unsigned length, capacity;
    } fresh[] = {{1, 128}, {127, 128}, {128, 256}, {200, 256}, {256, 384}};
    for (const auto& step : fresh) {
        Value octets = Make(kOctetString);
        const std::string bytes(step.length, 'o');
        ASSERT_EQ(octets->set_text(bytes.c_str()), kSuccess);
        EXPECT_EQ(CapacityOf(octets.get()), step.capacity) << step.length;
        EXPECT_EQ(Text(octets.get()), bytes);
    }
    // An assignment that fits keeps the array, also when it is shorter.
    Value octets = Make(kOctetString);
    // The rows build on one another, so their order matters. After 200 bytes the capacity is 256,
    // which 10 and 256 bytes both reuse; the second fills it without a spare byte. Only 257 forces
    // a new array of 384, and the empty text keeps that.
    const struct {
        unsigned length, capacity;
    } sequence[] = {{200, 256}, {10, 256}, {256, 256}, {257, 384}, {0, 384}};
    for (const auto& step : sequence) {
        const std::string bytes(step.length, 's');
        ASSERT_EQ(octets->set_text(bytes.c_str()), kSuccess);
        EXPECT_EQ(CapacityOf(octets.get()), step.capacity) << step.length;
        EXPECT_EQ(Text(octets.get()), bytes);
    }
}

TEST(AsnValue, CopiesAndComparesOnlyWithinItsType) {
    Value counter(pmc_create_asn_value(ULONG{5}, kCounter32, nullptr));
    Value gauge(pmc_create_asn_value(ULONG{5}, kGauge32, nullptr));
    Value gauge2(pmc_create_asn_value(ULONG{5}, kGauge32, nullptr));
    // Both hold 5, so the type alone makes them unequal.
    EXPECT_FALSE(counter->equals(gauge.get()));
    EXPECT_TRUE(gauge->equals(gauge2.get()));
    EXPECT_EQ(counter->copy(gauge.get()), kInvalidArgument);
    EXPECT_EQ(counter->copy(nullptr), kInvalidArgument);
    EXPECT_FALSE(counter->equals(nullptr));

    Value octets = FromText(kOctetString, "same"), opaque = FromText(kOpaque, "same");
    EXPECT_FALSE(octets->equals(opaque.get()));
    EXPECT_EQ(opaque->copy(octets.get()), kInvalidArgument);
    Value other = FromText(kOctetString, "different");
    // The longer "different" is replaced by "same", so the copy must take over the length along
    // with the bytes.
    ASSERT_EQ(other->copy(octets.get()), kSuccess);
    EXPECT_TRUE(other->equals(octets.get()));

    Value noSuchObject = Make(kNoSuchObject), endOfMib = Make(kEndOfMibView);
    EXPECT_FALSE(noSuchObject->equals(endOfMib.get()));
    EXPECT_EQ(noSuchObject->copy(endOfMib.get()), kInvalidArgument);
    Value null1 = Make(kNull), null2 = Make(kNull);
    EXPECT_TRUE(null1->equals(null2.get()));
    EXPECT_EQ(null1->copy(null2.get()), kSuccess);
}

TEST(AsnValue, ClonesKeepTypeAndValue) {
    const struct {
        EAsnType type;
        const char* text;
    } cases[] = {{kOctetString, "bytes"},
                 {kObjectID, "1.3.6.1.2"},
                 {kIpAddress, "10.1.2.3"},
                 {kCounter32, "77"},
                 {kGauge32, "78"},
                 {kTimeTicks, "79"},
                 {kOpaque, "opaque"},
                 {kCounter64, "12345678901"},
                 {kUdpAddress, "10.1.2.3/9"},
                 {kIpxAddress, "12345678:0a0b0c0d0e0f/451"}};
    for (const auto& c : cases) {
        Value value = FromText(c.type, c.text);
        ECode code = kFailed;
        // The clone is a separate object with its own owner, and both are destroyed at the end of
        // the round.
        Value copy(value->clone(&code));
        ASSERT_NE(copy, nullptr) << c.type;
        EXPECT_EQ(code, kSuccess);
        EXPECT_EQ(copy->get_type(), c.type);
        EXPECT_TRUE(copy->equals(value.get())) << c.type;
        EXPECT_EQ(Text(copy.get()), c.text);
    }
    // These types cannot be made from text, so they are cloned in their starting state and
    // compared by type and equals.
    for (EAsnType type : {kInteger, kNull, kNoSuchObject, kNoSuchInstance, kEndOfMibView}) {
        Value value = Make(type);
        Value copy(value->clone(nullptr));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->get_type(), type);
        EXPECT_TRUE(copy->equals(value.get()));
    }
}

// Turns a type into the query id of its class. The bare type number is a different id: the
// identifier row lists both Class(kObjectID) and kObjectID.
constexpr unsigned Class(EAsnType type) {
    return kQueryClass + type;
}

TEST(AsnValue, AnswersQueriesForItsClassAndTheClassesItDerivesFrom) {
    const struct {
        EAsnType type;
        // Entries left out of a row are zero-initialized, which provides the end mark. A row that
        // fills all three slots ends by the array bound instead.
        unsigned answered[3];  // 0 ends the list
        unsigned refused;
    } cases[] = {
        {kInteger, {Class(kInteger)}, Class(kGauge32)},
        {kCounter32, {Class(kCounter32), Class(kGauge32)}, Class(kTimeTicks)},
        {kTimeTicks, {Class(kTimeTicks), Class(kGauge32)}, Class(kCounter32)},
        {kGauge32, {Class(kGauge32)}, Class(kCounter32)},
        {kCounter64, {Class(kCounter64)}, Class(kGauge32)},
        {kOpaque, {Class(kOpaque), Class(kOctetString)}, Class(kIpAddress)},
        {kIpAddress, {Class(kIpAddress), Class(kOctetString)}, Class(kOpaque)},
        {kUdpAddress, {Class(kUdpAddress), Class(kOctetString)}, Class(kIpAddress)},
        {kIpxAddress, {Class(kIpxAddress), Class(kOctetString)}, Class(kIpAddress)},
        {kNull, {Class(kNull)}, kQueryException},
        {kNoSuchInstance, {kQueryException}, Class(kNoSuchInstance)},
        {kObjectID, {Class(kObjectID), kObjectID}, Class(kOctetString)},
    };
    for (const auto& c : cases) {
        Value value = Make(c.type);
        // Pointing out at itself gives it a value that is neither null nor the expected answer, so
        // the query has to overwrite it.
        void* out = &out;
        value->query(kQueryValue, &out);
        EXPECT_EQ(out, value.get()) << c.type;
        value->query(kQueryBase, &out);
        EXPECT_NE(out, nullptr) << c.type;
        for (unsigned id : c.answered) {
            if (id == 0) break;
            out = nullptr;
            value->query(id, &out);
            EXPECT_NE(out, nullptr) << c.type << " " << std::hex << id;
        }
        // The junk value is set again because a refused query must store null, not merely leave
        // the pointer alone.
        out = &out;
        value->query(c.refused, &out);
        EXPECT_EQ(out, nullptr) << c.type;
        value->query(kQueryValue, nullptr);  // no out pointer: nothing happens
    }
    Value oid = Make(kObjectID);
    void* out = nullptr;
    oid->query(kObjectID, &out);
    // The bare id must lead to the same interface pointer as get_object_id, not just to some
    // non-null address.
    EXPECT_EQ(out, oid->get_object_id());
}

// Records which visitor slot a value calls.
class SlotVisitor : public IPmcAsnValueVisitor {
  public:
    // -1 means that no slot has been called yet.
    int slot = -1;
    ECode visit_object_id(const IPmcAsnObjectID*) override { return Hit(0); }
    ECode visit_octet_string(const IPmcAsnValue*) override { return Hit(1); }
    ECode visit_integer(const IPmcAsnValue*) override { return Hit(2); }
    ECode visit_null(const IPmcAsnValue*) override { return Hit(3); }
    ECode visit_counter32(const IPmcAsnValue*) override { return Hit(4); }
    ECode visit_gauge32(const IPmcAsnValue*) override { return Hit(5); }
    ECode visit_time_ticks(const IPmcAsnValue*) override { return Hit(6); }
    ECode visit_counter64(const IPmcAsnValue*) override { return Hit(7); }
    ECode visit_ip_address(const IPmcAsnValue*) override { return Hit(8); }
    ECode visit_udp_address(const IPmcAsnValue*) override { return Hit(9); }
    ECode visit_ipx_address(const IPmcAsnValue*) override { return Hit(10); }
    ECode visit_exception(const IPmcAsnValue*) override { return Hit(11); }

  private:
    // The returned code is different for each slot, for example -1004 for slot 4. That lets the
    // test see that accept passes on the visitor's own result and does not replace it with a fixed
    // code.
    ECode Hit(int s) {
        slot = s;
        return static_cast<ECode>(-1000 - s);
    }
};

// Slots are shared where types are handled alike: kOpaque arrives as an octet string, and the
// three exception types go to one slot, where a visitor has to use get_type to tell them apart.
TEST(AsnValue, AcceptsItsVisitorSlot) {
    const struct {
        EAsnType type;
        int slot;
    } cases[] = {{kObjectID, 0},      {kOctetString, 1},     {kOpaque, 1},       {kInteger, 2},
                 {kNull, 3},          {kCounter32, 4},       {kGauge32, 5},      {kTimeTicks, 6},
                 {kCounter64, 7},     {kIpAddress, 8},       {kUdpAddress, 9},   {kIpxAddress, 10},
                 {kNoSuchObject, 11}, {kNoSuchInstance, 11}, {kEndOfMibView, 11}};
    for (const auto& c : cases) {
        Value value = Make(c.type);
        SlotVisitor visitor;
        EXPECT_EQ(value->accept(&visitor), static_cast<ECode>(-1000 - c.slot)) << c.type;
        EXPECT_EQ(visitor.slot, c.slot) << c.type;
    }
}

TEST(AsnValue, ReportsMemoryThatRunsOut) {
    for (EAsnType type : kAllTypes) {
        // With no allocation allowed, the factory must return null with kOutOfMemory. The guard
        // lives inside the loop body, so each type starts with a fresh one.
        pmctest::NoMemoryAfter none(0);
        ECode code = kSuccess;
        EXPECT_EQ(pmc_create_asn_value(type, &code), nullptr) << type;
        EXPECT_EQ(code, kOutOfMemory) << type;
    }
    // An address keeps its bytes in the object: one allocation makes it whole, all zero.
    for (EAsnType type : {kIpAddress, kUdpAddress, kIpxAddress}) {
        Value address;
        {
            // The inner block ends the guard before the address is examined, so the shortage
            // covers the creation alone.
            pmctest::NoMemoryAfter objectOnly(1);
            ECode code = kOutOfMemory;
            address.reset(pmc_create_asn_value(type, &code));
            EXPECT_EQ(code, kSuccess) << type;
        }
        ASSERT_NE(address, nullptr) << type;
        unsigned length = 0;
        const unsigned char* bytes = address->get_octets(&length, nullptr);
        ASSERT_NE(bytes, nullptr) << type;
        // Counting zero bytes up to the full length shows that the whole address is cleared.
        // std::count returns a signed type, hence the cast of the length.
        EXPECT_EQ(std::count(bytes, bytes + length, 0), static_cast<std::ptrdiff_t>(length))
            << type;
    }
    // Both values are made before the guard starts, since their own creation needs memory.
    Value octets = FromText(kOctetString, "kept");
    Value number = Make(kGauge32);
    {
        pmctest::NoMemoryAfter none(0);
        // "kept" lives in an array of 128 bytes, so 300 bytes need a new one of 384. When that
        // fails, the old text must survive, unlike an address whose new text fails to parse.
        EXPECT_EQ(octets->set_text(std::string(300, 'n').c_str()), kOutOfMemory);
        ECode code = kSuccess;
        // Running out of memory is a case where to_text returns no buffer at all, so callers must
        // check for null even though unsupported types still hand one out.
        EXPECT_EQ(number->to_text(&code), nullptr);
        EXPECT_EQ(code, kOutOfMemory);
        EXPECT_EQ(number->clone(&code), nullptr);
        EXPECT_EQ(code, kOutOfMemory);
    }
    // Reading the text needs a buffer itself, so this check stands after the guard has ended.
    EXPECT_EQ(Text(octets.get()), "kept");
}

}  // namespace

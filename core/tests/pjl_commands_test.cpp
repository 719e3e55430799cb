// The model's command records in the job header: their conditions and connectors, the
// duplicate test of filtered jobs, and the value each writer puts behind a command, checked
// as whole headers of crafted models.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/jobheader/pjl_commands.h"
#include "core/jobheader/pjl_values.h"
#include "core/model/model_records.h"
#include "core/services/protected_text.h"
#include "ddm/shared/model_vocabulary.h"
#include "library_flavour.h"
#include "pjl_fixture.h"
#include "plat/spooler.h"

using namespace pjlt;
using modelgen::Condition;
using modelgen::PjlCommand;
using modelgen::Str;
using modelgen::Value;

namespace {

constexpr WORD kUnknown = 0x3000;  // evaluating it fails the header

// The value goes in as its 16 bits with a signed type, so -1 is stored as 0xFFFF and still
// compares as -1. Staple stores the same bits unsigned, which is what the two order cases rely on.
Condition Duplex(BYTE op, SHORT value, BYTE connector) {
    return When(setting::kDuplex, op, Value::U16(static_cast<WORD>(value), kDdmInt16), connector);
}
Condition Staple(BYTE op, WORD value, BYTE connector) {
    return When(setting::kStaple, op, Value::U16(value), connector);
}
// Put behind a connector that should skip it, this item proves the skip: if it were read, the
// evaluation would fail and not give the expected 0 or 1.
Condition Unknown(BYTE connector) {
    return When(kUnknown, kPjlEqual, Value::U16(1), connector);
}
// Lists are numbered from 1 in the order the model holds them, so list 1 is the first element of
// crafted.lists.
Condition DuplexIn(BYTE op, WORD list, BYTE connector) {
    return When(setting::kDuplex, op, Value::ListRef(list), connector);
}

// Elements are written as two bytes, low byte first: 2 becomes 02 00 and -1 becomes FF FF.
modelgen::ValueArray Int16List(std::vector<SHORT> values) {
    modelgen::ValueArray list{0, kDdmInt16, 2, {}};
    for (SHORT v : values)
        list.elements.push_back({static_cast<BYTE>(v & 0xFF), static_cast<BYTE>(v >> 8 & 0xFF)});
    return list;
}

}  // namespace

// Items are read left to right; "and" and "or" skip ahead through the list when the result is
// decided, and an item that is never reached is never read (kUnknown would fail the header).
TEST_F(PjlTest, ConditionsAndTheirConnectors) {
    // With duplex at 2, Duplex(kPjlEqual, 2, ...) holds and Duplex(kPjlEqual, 1, ...) fails. The
    // record's value stands on the left of an order comparison: "signed order" asks whether -1 >
    // 2, which is false.
    SetInt(setting::kDuplex, kDdmInt16, 2);
    // "Unsigned order" asks whether 0xFFFF > 9. That holds only because both sides are read
    // unsigned; as a signed number the value would be -1.
    SetInt(setting::kStaple, kDdmUint16, 9);
    // 200 does not fit a signed byte. "Byte order" expects 100 < 200 to hold, which would fail if
    // 200 were read as -56.
    SetInt(setting::kSignatureMode, kDdmByte, 200);
    SetInt(setting::kOptionDuplex, kDdmFlag32, 1);
    SetText(setting::kFilteredAccount, u"abc");
    // Once an "and" or "or" has decided the result, items are skipped up to a connector of the
    // other kind or an end. In "a decided or stops at the next and", duplex 2 holds, the unknown
    // item is skipped, its "and" ends the skip, and staple 0 fails: 0. In "and inverted, fails",
    // the true first item is inverted to false, both unknown items are skipped up to the or-end,
    // and staple 9 holds: 1. A skipped item's inverted end still applies, so a failed "and" in
    // front of it gives 1.
    struct Case {
        const char* what;
        std::vector<Condition> conditions;
        int expected;
    } cases[] = {
        {"none", {}, 1},
        {"end, holds", {Duplex(kPjlEqual, 2, kPjlEnd)}, 1},
        {"end, fails", {Duplex(kPjlEqual, 1, kPjlEnd)}, 0},
        {"end inverted", {Duplex(kPjlEqual, 1, kPjlEndNot)}, 1},
        {"end inverted, holds", {Duplex(kPjlEqual, 2, kPjlEndNot)}, 0},
        {"and", {Duplex(kPjlEqual, 2, kPjlAnd), Staple(kPjlEqual, 9, kPjlEnd)}, 1},
        {"and, first fails", {Duplex(kPjlEqual, 1, kPjlAnd), Unknown(kPjlEnd)}, 0},
        {"or, first holds", {Duplex(kPjlEqual, 2, kPjlOr), Unknown(kPjlOr), Unknown(kPjlEnd)}, 1},
        {"or, second holds", {Duplex(kPjlEqual, 1, kPjlOr), Staple(kPjlEqual, 9, kPjlEnd)}, 1},
        {"or, none holds", {Duplex(kPjlEqual, 1, kPjlOr), Staple(kPjlEqual, 0, kPjlEnd)}, 0},
        {"a decided or stops at the next and",
         {Duplex(kPjlEqual, 2, kPjlOr), Unknown(kPjlAnd), Staple(kPjlEqual, 0, kPjlEnd)},
         0},
        {"or-end, holds", {Duplex(kPjlEqual, 2, kPjlOrEnd), Unknown(kPjlEnd)}, 1},
        {"or-end, fails", {Duplex(kPjlEqual, 1, kPjlOrEnd), Staple(kPjlEqual, 9, kPjlEnd)}, 1},
        {"and inverted, fails",
         {Duplex(kPjlEqual, 2, kPjlAndNot), Unknown(kPjlAnd), Unknown(kPjlOrEnd),
          Staple(kPjlEqual, 9, kPjlEnd)},
         1},
        {"and inverted, holds",
         {Duplex(kPjlEqual, 1, kPjlAndNot), Staple(kPjlEqual, 0, kPjlEnd)},
         0},
        {"a failed and meets an inverted end",
         {Duplex(kPjlEqual, 1, kPjlAnd), Unknown(kPjlEndNot)},
         1},
        {"after the last item", {Duplex(kPjlEqual, 2, kPjlAnd)}, 0},
        {"in a list", {DuplexIn(kPjlEqual, 1, kPjlEnd)}, 1},
        {"not in a list", {DuplexIn(kPjlEqual, 2, kPjlEnd)}, 0},
        {"unequal to every value of a list", {DuplexIn(kPjlNotEqual, 2, kPjlEnd)}, 1},
        {"equal to one value of a list", {DuplexIn(kPjlNotEqual, 1, kPjlEnd)}, 0},
        {"an empty list, equal", {DuplexIn(kPjlEqual, 3, kPjlEnd)}, 0},
        {"an empty list, not equal", {DuplexIn(kPjlNotEqual, 3, kPjlEnd)}, 1},
        {"an empty list keeps the result before it",
         {Duplex(kPjlEqual, 2, kPjlAnd), DuplexIn(kPjlGreater, 3, kPjlEnd)},
         1},
        {"a missing list keeps the result before it",
         {Duplex(kPjlEqual, 2, kPjlAnd), DuplexIn(kPjlEqual, 9, kPjlEnd)},
         1},
        {"a missing list first", {DuplexIn(kPjlEqual, 9, kPjlEnd)}, 0},
        {"an item without value",
         {When(setting::kDuplex, kPjlNotEqual, Value::None(), kPjlEnd)},
         0},
        {"signed order", {Duplex(kPjlGreater, -1, kPjlEnd)}, 0},
        {"unsigned order", {Staple(kPjlGreater, 0xFFFF, kPjlEnd)}, 1},
        {"byte order", {When(setting::kSignatureMode, kPjlLess, Value::Byte(100), kPjlEnd)}, 1},
        {"on/off", {When(setting::kOptionDuplex, kPjlEqual, Value::Flag(true), kPjlEnd)}, 1},
        {"text", {When(setting::kFilteredAccount, kPjlEqual, Value::Text(S("abc")), kPjlEnd)}, 1},
        {"other text",
         {When(setting::kFilteredAccount, kPjlNotEqual, Value::Text(S("abd")), kPjlEnd)},
         1},
        {"kinds that compare as equal",
         {Duplex(7, 2, kPjlAnd), Duplex(8, 2, kPjlAnd), Duplex(10, 2, kPjlAnd),
          Duplex(11, 2, kPjlAnd), Duplex(12, 2, kPjlEnd)},
         1},
    };
    // The settings stay the same for all cases; what changes is the model, built anew with the
    // conditions on its single record.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeaderModel crafted;
        crafted.records = {{0, c.conditions, S("@PJL SET X="), S("1"), 0}};
        // "Equal" to a list needs one matching element, "not equal" needs all of them to differ:
        // duplex 2 is in {1, 2} and differs from both values of {1, 3}. The empty list therefore
        // gives 0 for equal and 1 for not equal. Under an order comparison it leaves the earlier
        // result alone, as does list 9, which does not exist. If such an item comes first, the
        // result is 0.
        crafted.lists = {Int16List({1, 2}), Int16List({1, 3}), Int16List({})};
        const modelgen::Bytes bytes = crafted.Build();
        ModelPtr model = OpenInMemory(bytes);
        ASSERT_TRUE(model);
        ModelRecord* record = nullptr;
        ASSERT_EQ(Ddd_GetRecordByIndex(0, model->model, nullptr, ddd::kKindPjlCommand, 1, &record),
                  kDddOk);
        // This is an EXPECT so that the record is freed even when a case fails.
        EXPECT_EQ(Pjl_EvaluateConditions(static_cast<PjlCommandRecord*>(record), &job_),
                  c.expected);
        Ddd_FreeRecord(&record, -1);
    }
}

TEST_F(PjlTest, ComparisonOfAConditionValueWithASetting) {
    // The same bytes serve several types: -1 as a signed number, and 255, 65535 or 4294967295 as
    // an unsigned one of 1, 2 or 4 bytes. So -1 < 1 holds for kDdmInt16 while 65535 < 1 fails for
    // kDdmUint16.
    const BYTE minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Little-endian, so the first 1, 2 or 4 bytes all read as 1.
    const BYTE one[4] = {1, 0, 0, 0};
    // A text value of 5 bytes right after a 1-byte one, as a model lists them: an odd address.
    const BYTE oddText[7] = {0, 'a', 0, 'b', 0, 'c', 0};
    // The expected result is 1 or 0 for an answer, or an error code. Types have to match exactly:
    // a signed and an unsigned 16-bit 1 do not compare. Both sizes are checked against the type,
    // switches take only equal and not equal, and floats are not compared at all. Kinds 9 and 13
    // are refused, although 7, 8 and 10 to 12 count as equal in the test above.
    struct Case {
        WORD type;
        const void* value;
        DWORD size;
        BYTE kind;
        WORD settingType;
        const void* setting;
        DWORD settingSize;
        int expected;
    } cases[] = {
        {kDdmInt16, minusOne, 2, kPjlLess, kDdmInt16, one, 2, 1},
        {kDdmUint16, minusOne, 2, kPjlLess, kDdmUint16, one, 2, 0},
        {kDdmLong32, minusOne, 4, kPjlLessOrEqual, kDdmLong32, one, 4, 1},
        {kDdmUint32, minusOne, 4, kPjlGreaterOrEqual, kDdmUint32, one, 4, 1},
        {kDdmByte, minusOne, 1, kPjlGreater, kDdmByte, one, 1, 1},
        {kDdmFlag32, one, 4, kPjlNotEqual, kDdmFlag32, one, 4, 0},
        {kDdmText, u"ab", 6, kPjlEqual, kDdmText, u"ab", 6, 1},
        {kDdmText, u"abc", 4, kPjlEqual, kDdmText, u"ab", 6, 1},  // read no further than its size
        {kDdmText, oddText + 1, 5, kPjlEqual, kDdmText, u"ab", 6, 1},
        {kDdmText, oddText + 1, 6, kPjlNotEqual, kDdmText, u"ab", 6, 1},
        {kDdmInt16, one, 2, kPjlEqual, kDdmUint16, one, 2, kPjlTypeMismatch},
        {kDdmInt16, one, 4, kPjlEqual, kDdmInt16, one, 2, kPjlBadSize},
        {kDdmUint32, one, 4, kPjlEqual, kDdmUint32, one, 2, kPjlBadSize},
        {kDdmInt16, one, 2, 9, kDdmInt16, one, 2, kPjlBadComparison},
        {kDdmInt16, one, 2, 13, kDdmInt16, one, 2, kPjlBadComparison},
        {kDdmFlag32, one, 4, kPjlGreater, kDdmFlag32, one, 4, kPjlBadEqualityKind},
        {kDdmFloat, one, 4, kPjlEqual, kDdmFloat, one, 4, kPjlBadValueType},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pjl_CompareConditionValue(c.type, c.value, c.size, c.kind, c.settingType,
                                            c.setting, c.settingSize),
                  c.expected)
            << "type " << c.type << ", kind " << int{c.kind};
    }
}

// In filtered mode only records with flag bit 0 go out, and a command or job-attribute key
// whose first record lacks it keeps its later records out as well.
TEST_F(PjlTest, DuplicateTestOfFilteredJobs) {
    // Records with this command are told apart by the key in their text, but only when capability
    // bit 18 wraps the attributes in quotes.
    const Str attr = S("@PJL SET JOBATTR=");
    // The last field holds the flags. This record lacks bit 0, so a filtered job leaves it out,
    // and a2 with the same command as well, although a2 has the bit.
    const PjlCommand a1{0, {}, S("@PJL SET A="), S("1"), 0};
    const PjlCommand a2{0, {}, S("@PJL SET A="), S("2"), 1};
    const PjlCommand b{0, {}, S("@PJL SET B="), S("3"), 1};
    // The value is not part of the key: "@KEY=1" and "@KEY=2" count as the same attribute, and
    // "@OTHER=4" as another one.
    const PjlCommand key1{0, {}, attr, S("\"@KEY=1\""), 0};
    const PjlCommand key1Kept{0, {}, attr, S("\"@KEY=1\""), 1};
    const PjlCommand key2{0, {}, attr, S("\"@KEY=2\""), 1};
    const PjlCommand other{0, {}, attr, S("\"@OTHER=4\""), 1};
    // For a setting record the text is only the key and the value comes from the setting. The
    // duplicate test works on it in the same way, so copiesKept stays out behind copies.
    const PjlCommand copies{setting::kCopies, {}, attr, S("@QTY="), 0};
    const PjlCommand copiesKept{setting::kCopies, {}, attr, S("@QTY="), 1};
    // In the last case bit 18 is missing, so the JOBATTR records compare by their command alone.
    // key1 comes first without the flag and so keeps "@OTHER=4" out too, and only B is left.
    struct Case {
        const char* what;
        DWORD caps;
        bool filtered;
        std::vector<PjlCommand> records;
        std::string lines;
    } cases[] = {
        {"unfiltered", Cap(18), false, {a1, a2, b}, "@PJL SET A=1\n@PJL SET A=2\n@PJL SET B=3\n"},
        {"a command's first record lacks the flag", Cap(18), true, {a1, a2, b}, "@PJL SET B=3\n"},
        {"attribute keys, unfiltered",
         Cap(18),
         false,
         {key1, key2, other},
         "@PJL SET JOBATTR=\"@KEY=1\"\n@PJL SET JOBATTR=\"@KEY=2\"\n"
         "@PJL SET JOBATTR=\"@OTHER=4\"\n"},
        {"an attribute key's first record lacks the flag",
         Cap(18),
         true,
         {key1, key2, other},
         "@PJL SET JOBATTR=\"@OTHER=4\"\n"},
        {"an attribute key's first record has the flag",
         Cap(18),
         true,
         {key1Kept, key2, other},
         "@PJL SET JOBATTR=\"@KEY=1\"\n@PJL SET JOBATTR=\"@KEY=2\"\n"
         "@PJL SET JOBATTR=\"@OTHER=4\"\n"},
        {"keys of setting records", Cap(18), true, {copies, copiesKept, b}, "@PJL SET B=3\n"},
        {"unwrapped, attributes compare by command", 0, true, {key1, other, b}, "@PJL SET B=3\n"},
    };
    Use9x();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written for each case, so an unfiltered case does not inherit the mode of the one before
        // it.
        SetInt(setting::kFilteredMode, kDdmUint16, c.filtered ? 1 : 0);
        HeaderModel crafted;
        crafted.caps = c.caps;
        crafted.records = c.records;
        // The whole header is compared, so a line too many fails a case just as a missing one
        // does.
        EXPECT_EQ(Header(crafted), Start9x() + c.lines);
    }
}

// The JOB MODE record leads the header in UTF-8 mode and is not written again where it stands.
TEST_F(PjlTest, TheJobModeLineIsWrittenOnce) {
    SetInt(setting::kFilteredMode, kDdmUint16, 1);
    // The FAX record comes first but needs duplex 3, so its condition fails and the PRINTER record
    // behind it is chosen. B lacks flag bit 0 and is left out, because the job is filtered.
    HeaderModel crafted;
    crafted.records = {{0, {}, S("@PJL SET A="), S("1"), 1},
                       {0, {Duplex(kPjlEqual, 3, kPjlEnd)}, S("@PJL JOB MODE="), S("FAX"), 1},
                       {0, {}, S("@PJL JOB MODE="), S("PRINTER"), 1},
                       {0, {}, S("@PJL SET B="), S("2"), 0},
                       {0, {}, S("@PJL JOB MODE="), S("PRINTER"), 1}};
    // The JOB MODE line stands before the STRINGCODESET line, ahead of A, although its record
    // comes after A in the model. Neither PRINTER record writes it a second time.
    EXPECT_EQ(Header(crafted),
              "\x1b%-12345X@PJL JOB MODE=PRINTER\n@PJL SET STRINGCODESET=UTF8\n"
              "@PJL COMMENT DATE=03/29/2024\n@PJL COMMENT TIME=14:05:09\n"
              "@PJL COMMENT DNAME=Report.txt\n@PJL SET A=1\n");
}

// What each value writer puts behind its command: the job's settings, names and times in the
// forms the printer reads, and nothing at all where a writer has nothing to say.
TEST_F(PjlTest, ValuesOfTheSettingWriters) {
    const Str qty = S("@PJL SET QTY=");
    // The text is left empty, so whatever follows the command in the output comes from the writer.
    // Cases that need a key in the text spell their record out.
    const auto record = [](WORD ddmid, const char* command) {
        return PjlCommand{ddmid, {}, S(command), Str{}, 0};
    };
    // All values of one call get the same type, so settings of different types need separate
    // calls.
    const auto numbers = [this](std::initializer_list<std::pair<WORD, LONG>> values, WORD type) {
        for (const auto& [id, value] : values)
            SetInt(id, type, value);
    };
    // `job` prepares the settings for one case, and `lines` is what follows the fixed head of the
    // header; an empty string means that no line is written, not even the command. That differs
    // from "all zeros", where the zeros are dropped and the command goes out with nothing behind
    // it. caps and faxStored belong to the model and stay 0 unless a case names them.
    struct Case {
        const char* what;
        PjlCommand record;
        std::function<void()> job;
        std::string lines;
        DWORD caps = 0;
        BYTE faxStored = 0;
    } cases[] = {
        {"copies",
         {setting::kCopies, {}, qty, Str{}, 0},
         [&] { SetInt(setting::kCopies, kDdmInt16, 3); },
         "@PJL SET QTY=3\n"},
        {"copies the printer makes",
         {setting::kCopies, {}, qty, Str{}, 0},
         [&] {
             SetInt(setting::kCopies, kDdmInt16, 3);
             SetInt(setting::kCollate, kDdmInt16, 1);
             // With collating on, capability bits 16 and 17 set and this interface version, the
             // command carries 1 and the three copies are not asked for here.
             SetInt(setting::kInterfaceVersion, kDdmUint32, 0x1010903);
         },
         "@PJL SET QTY=1\n",
         Cap(16) | Cap(17)},
        {"copies of an older interface",
         {setting::kCopies, {}, qty, Str{}, 0},
         [&] {
             SetInt(setting::kCopies, kDdmInt16, 3);
             SetInt(setting::kCollate, kDdmInt16, 1);
             // One below the version in the previous case, which is enough to send the full count
             // of 3 again.
             SetInt(setting::kInterfaceVersion, kDdmUint32, 0x1010902);
         },
         "@PJL SET QTY=3\n",
         Cap(16) | Cap(17)},
        {"copies with an option",
         {setting::kCopies, {}, qty, Str{}, 0},
         [&] {
             SetInt(setting::kCopies, kDdmInt16, 3);
             SetInt(setting::kCollate, kDdmInt16, 1);
             SetInt(setting::kInterfaceVersion, kDdmUint32, 0x1010903);
             // All other conditions for sending 1 are met, so this switch alone brings back the 3.
             SetInt(setting::kOption4123, kDdmFlag32, 1);
         },
         "@PJL SET QTY=3\n",
         Cap(16) | Cap(17)},
        {"paper", record(setting::kCoverPaper, "@PJL SET PAPER="),
         [&] { SetInt(setting::kCoverPaper, kDdmUint16, 9); }, "@PJL SET PAPER=A4\n"},
        {"second paper", record(setting::kInsertPaper, "@PJL SET PAPER2="),
         [&] { SetInt(setting::kInsertPaper, kDdmUint16, 43); }, "@PJL SET PAPER2=HAGAKI\n"},
        {"feed by default", record(setting::kCoverFeed, "@PJL SET FEED="), [] {},
         "@PJL SET FEED=LEF\n"},
        {"feed of 438", record(setting::kCoverFeed, "@PJL SET FEED="),
         [&] {
             // Both feed settings are filled with different values: the 2 of kFeedDefault gives
             // SEF, so it goes before the 1 of kCoverFeed.
             SetInt(setting::kFeedDefault, kDdmByte, 2);
             SetInt(setting::kCoverFeed, kDdmUint16, 1);
         },
         "@PJL SET FEED=SEF\n"},
        {"feed of 412 for a tray it feeds", record(setting::kCoverFeed, "@PJL SET FEED="),
         [&] {
             // With kFeedDefault untouched, the feed comes from kCoverFeed, but only for a tray it
             // applies to. Setting 409 at 4 is such a tray, so 2 gives SEF; the next case changes
             // 409 to 3 and falls back to LEF.
             numbers({{406, 1}, {409, 4}, {setting::kCoverFeed, 2}}, kDdmUint16);
         },
         "@PJL SET FEED=SEF\n"},
        {"feed of 412 without such a tray", record(setting::kCoverFeed, "@PJL SET FEED="),
         [&] {
             numbers({{406, 1}, {409, 3}, {setting::kCoverFeed, 2}}, kDdmUint16);
         },
         "@PJL SET FEED=LEF\n"},
        {"feed of 438 only", record(setting::kFeedDefault, "@PJL SET FEED="),
         [&] {
             // A record for kFeedDefault itself does not look at kCoverFeed: the 2 set here has no
             // effect and the default LEF goes out.
             numbers({{404, 1}, {407, 4}, {setting::kCoverFeed, 2}}, kDdmUint16);
         },
         "@PJL SET FEED=LEF\n"},
        {"zero-padded number", record(setting::kZeroPaddedText, "@PJL SET PIN="),
         [&] { SetText(setting::kZeroPaddedText, u"0012"); }, "@PJL SET PIN=12\n"},
        {"zero-padded number, wrapped", record(setting::kZeroPaddedText, "@PJL SET PIN="),
         [&] { SetText(setting::kZeroPaddedText, u"0012"); }, "@PJL SET PIN=12\n", Cap(18)},
        {"all zeros", record(setting::kZeroPaddedText, "@PJL SET PIN="),
         [&] { SetText(setting::kZeroPaddedText, u"0000"); }, "@PJL SET PIN=\n"},
        {"a text, wrapped", record(setting::kFilteredAccount, "@PJL SET NAME="),
         [&] { SetText(setting::kFilteredAccount, u"abc"); }, "@PJL SET NAME=\"abc\"\n", Cap(18)},
        {"a text behind a key, wrapped",
         {setting::kFilteredAccount, {}, S("@PJL SET JOBATTR="), S("@NM="), 0},
         [&] { SetText(setting::kFilteredAccount, u"abc"); },
         "@PJL SET JOBATTR=\"@NM=abc\"\n",
         Cap(18)},
        {"a number behind a key, wrapped",
         {setting::kDuplex, {}, S("@PJL SET JOBATTR="), S("@DU="), 0},
         [] {},
         "@PJL SET JOBATTR=\"@DU=1\"\n",
         Cap(18)},
        {"a number behind a key, bare",
         {setting::kDuplex, {}, S("@PJL SET DU="), S("X"), 0},
         [] {},
         "@PJL SET DU=1\n"},
        {"owner data", record(setting::kOwnerDataSwitch, "@PJL SET OWNER="),
         [&] {
             // The flag decides, not the text: the next case fills in the same name without it and
             // no line is written.
             job_.ownerDataValid = 1;
             std::strcpy(job_.ownerData, "Taro");
         },
         "@PJL SET OWNER=Taro\n"},
        {"no owner data", record(setting::kOwnerDataSwitch, "@PJL SET OWNER="),
         [&] { std::strcpy(job_.ownerData, "Taro"); }, ""},
        {"owner data filling its field", record(setting::kOwnerDataSwitch, "@PJL SET OWNER="),
         [&] {
             job_.ownerDataValid = 1;
             // The field is filled to its last byte with no terminator. The writer must stop at
             // the field's size, and exactly 50 characters come out.
             std::memset(job_.ownerData, 'o', sizeof job_.ownerData);
         },
         "@PJL SET OWNER=" + std::string(50, 'o') + "\n"},
        {"job name", record(setting::kJobName, "@PJL SET JOBNAME="),
         [&] { SetText(setting::kJobName, u"Quarterly"); }, "@PJL SET JOBNAME=Quarterly\n"},
        {"job name from the document", record(setting::kJobName, "@PJL SET JOBNAME="),
         [&] { SetInt(setting::kNameSource, kDdmUint16, 1); }, "@PJL SET JOBNAME=Report.txt\n"},
        {"page list", record(setting::kInsertPositionFirst, "@PJL SET PAGES="),
         [&] {
             // 0 and 12000 are out of range and dropped, the second 5 is a duplicate, and the rest
             // is sorted and joined with colons: 3:5.
             const LONG pages[] = {5, 0, 3, 5, 12000};
             for (WORD i = 0; i < 5; ++i)
                 SetInt(setting::kInsertPositionFirst + i, kDdmUint16, pages[i]);
         },
         "@PJL SET PAGES=3:5\n"},
        {"page list at its bounds", record(setting::kInsertPositionFirst, "@PJL SET PAGES="),
         [&] {
             // The accepted range is 2 to 9998: 1 and 9999 lie just outside it. The 2 sits in the
             // last slot, which shows that the scan covers all slots and that the output is sorted
             // and not in slot order.
             numbers({{setting::kInsertPositionFirst, 9999},
                      {setting::kInsertPositionLast, 2},
                      {setting::kInsertPositionFirst + 1, 1},
                      {setting::kInsertPositionFirst + 2, 9998}},
                     kDdmUint16);
         },
         "@PJL SET PAGES=2:9998\n"},
        {"no pages", record(setting::kInsertPositionFirst, "@PJL SET PAGES="), [] {}, ""},
        {"user", record(pjl_id::kUserName, "@PJL SET USER="), [] {}, "@PJL SET USER=alice\n"},
        {"user hidden", record(pjl_id::kUserName, "@PJL SET USER="),
         [&] { SetInt(setting::kEmfSpooling, kDdmFlag32, 1); }, ""},
        {"user hidden but known", record(pjl_id::kUserName, "@PJL SET USER="),
         [&] {
             SetInt(setting::kEmfSpooling, kDdmFlag32, 1);
             // kEmfSpooling alone suppresses the user name, as the case before shows. This second
             // switch lets it through again.
             SetInt(setting::kUserKnown, kDdmFlag32, 1);
         },
         "@PJL SET USER=alice\n"},
        {"user after blanks", record(pjl_id::kUserName, "@PJL SET USER="),
         [] { plat::SetCurrentUser(u"  bob"); }, "@PJL SET USER=bob\n"},
        {"blank user", record(pjl_id::kUserName, "@PJL SET USER="),
         [] { plat::SetCurrentUser(u"   "); }, "@PJL SET USER=UnknownUser\n"},
        {"user of 256 characters", record(pjl_id::kUserName, "@PJL SET USER="),
         [] { plat::SetCurrentUser(std::u16string(256, u'u')); },
         "@PJL SET USER=" + std::string(255, 'u') + "\n"},
        {"user of 0xE9", record(pjl_id::kUserName, "@PJL SET USER="),
         [] { plat::SetCurrentUser(u"ren\u00e9"); }, "@PJL SET USER=UnknownUser\n"},
        {"short document name", record(pjl_id::kDocumentName, "@PJL SET DOC="),
         [&] { job_.documentName = u"Twelve bytes"; }, "@PJL SET DOC=Twelve bytes\n"},
        {"long document name", record(pjl_id::kDocumentName, "@PJL SET DOC="),
         [&] { job_.documentName = u"Thirteen byte"; }, ""},
        {"long document name on bit 1", record(pjl_id::kDocumentName, "@PJL SET DOC="),
         [&] { job_.documentName = u"Thirteen byte"; }, "@PJL SET DOC=Thirteen byte\n", Cap(1)},
        {"document name of 25 bytes on bit 1", record(pjl_id::kDocumentName, "@PJL SET DOC="),
         [&] { job_.documentName = u"Twenty-five bytes of name"; },
         "@PJL SET DOC=Twenty-five bytes of nam\n", Cap(1)},
        {"no document name", record(pjl_id::kDocumentName, "@PJL SET DOC="),
         [&] { job_.documentName = nullptr; }, ""},
        {"fax time", record(setting::kFaxTimeSwitch, "@PJL SET SENDTIME="),
         [&] {
             // 1800 is the switch, 1801 the hour and 1802 the minute. Both numbers are padded to
             // two digits, so 9 and 5 become 09:05.
             numbers({{1800, 1}, {1801, 9}, {1802, 5}}, kDdmUint16);
         },
         "@PJL SET SENDTIME=09:05\n", 0, 1},
        {"fax time switched off", record(setting::kFaxTimeSwitch, "@PJL SET SENDTIME="),
         [&] {
             // With the switch off the hour and minute are ignored, and the line still goes out
             // with 0.
             numbers({{1800, 0}, {1801, 9}, {1802, 5}}, kDdmUint16);
         },
         "@PJL SET SENDTIME=0\n", 0, 1},
        {"fax time of a fax job type", record(setting::kFaxTimeSwitch, "@PJL SET SENDTIME="),
         [&] {
             // With faxStored at 3 the job's type decides whether it is a fax. Setting 334 at 5
             // makes it one, so the time is written.
             numbers({{1800, 1}, {1801, 23}, {1802, 59}, {334, 5}}, kDdmUint16);
         },
         "@PJL SET SENDTIME=23:59\n", 0, 3},
        {"fax time of a print job type", record(setting::kFaxTimeSwitch, "@PJL SET SENDTIME="),
         [&] {
             // The same model and time, but 334 is left at its default. The job is then a print
             // job, and the writer sends the plain value of the switch, 1.
             numbers({{1800, 1}, {1801, 23}, {1802, 59}}, kDdmUint16);
         },
         "@PJL SET SENDTIME=1\n", 0, 3},
        {"fax time of a printer", record(setting::kFaxTimeSwitch, "@PJL SET SENDTIME="),
         [&] {
             // faxStored is 0 here, so the job is no fax whatever its settings are, and the switch
             // again goes out as a number.
             numbers({{1800, 1}, {1801, 23}, {1802, 59}}, kDdmUint16);
         },
         "@PJL SET SENDTIME=1\n"},
        {"fax secret of a printer", record(setting::kFaxSecret, "@PJL SET CODE="),
         [&] { SetText(setting::kFaxSecret, u"secret"); }, "@PJL SET CODE=secret\n"},
        {"on", record(setting::kOptionDuplex, "@PJL SET OPT="),
         [&] { SetInt(setting::kOptionDuplex, kDdmFlag32, 1); }, "@PJL SET OPT=ON\n"},
        {"off", record(setting::kOptionDuplex, "@PJL SET OPT="),
         [&] { SetInt(setting::kOptionDuplex, kDdmFlag32, 0); }, "@PJL SET OPT=OFF\n"},
        {"signed 16", record(setting::kDuplex, "@PJL SET N="),
         [&] { SetInt(setting::kDuplex, kDdmInt16, -2); }, "@PJL SET N=-2\n"},
        {"unsigned 16", record(setting::kDeviceCoverTray, "@PJL SET N="),
         [&] { SetInt(setting::kDeviceCoverTray, kDdmUint16, 65535); }, "@PJL SET N=65535\n"},
        {"byte", record(setting::kSignatureMode, "@PJL SET N="),
         [&] { SetInt(setting::kSignatureMode, kDdmByte, 200); }, "@PJL SET N=200\n"},
        {"long", record(setting::kFontHeight, "@PJL SET N="),
         [&] { SetInt(setting::kFontHeight, kDdmLong32, -5); }, "@PJL SET N=-5\n"},
        {"unsigned 32", record(setting::kMediaType, "@PJL SET N="),
         [&] { SetInt(setting::kMediaType, kDdmUint32, static_cast<LONG>(4000000000u)); },
         "@PJL SET N=4000000000\n"},
        {"text", record(setting::kFilteredAccount, "@PJL SET T="),
         [&] { SetText(setting::kFilteredAccount, u"abc"); }, "@PJL SET T=abc\n"},
    };
    Use9x();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fills the settings anew so that values from one case do not reach the next. This does
        // not cover the document name, the owner data or the current user, which the lines below
        // reset.
        ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
        job_.documentName = u"Report.txt";
        job_.ownerDataValid = 0;
        std::memset(job_.ownerData, 0, sizeof job_.ownerData);
        // Cases may replace this name. Leading blanks are removed, a name of 256 characters is cut
        // to 255, and a blank name or one with a character outside ASCII becomes UnknownUser.
        plat::SetCurrentUser(u"alice");
        // This has to run after the resets above, which would otherwise undo what the case sets
        // up.
        c.job();
        HeaderModel crafted;
        // Bit 18 puts texts in quotes and writes a record's key in front of the value: "@NM=abc"
        // with it, while the bare duplex case drops its "X". Bit 1 changes the limit for document
        // names: without it 12 bytes go out and 13 give no line, with it 13 go out and 25 are cut
        // to 24.
        crafted.caps = c.caps;
        crafted.faxStored = c.faxStored;
        crafted.records = {c.record};
        // Read after the case has run, since it may have changed the name or set it to null. The
        // head of the header carries the document name too, so the expected head has to follow it.
        const std::string dname = job_.documentName ? plat::ToUtf8(job_.documentName) : "";
        EXPECT_EQ(Header(crafted), Start9x(dname) + c.lines);
    }
}

// The 8-bit note goes out with one job: the header clears it in the job's settings.
TEST_F(PjlTest, TheNoteGoesOutOnce) {
    const char* note = "Room 4";
    // The size counts the terminator: "Room 4" is 6 characters plus 1. The value is passed as the
    // address of the pointer, and the text is 8-bit although its type is kDdmText.
    ASSERT_EQ(Ddm_SetValue(setting::kOnceText, C(), P(), kDdmText, 7, &note), kDdmOk);
    HeaderModel crafted;
    crafted.records = {{setting::kOnceText, {}, S("@PJL SET NOTE="), Str{}, 0}};
    Use9x();
    // The note is held back while this switch is on, and it is not used up either: the next
    // header, with the switch off, still sends it.
    SetInt(setting::kOwnerDataSwitch, kDdmFlag32, 1);  // owner data takes its place
    EXPECT_EQ(Header(crafted), Start9x());
    SetInt(setting::kOwnerDataSwitch, kDdmFlag32, 0);
    EXPECT_EQ(Header(crafted), Start9x() + "@PJL SET NOTE=Room 4\n");
    // Writing a header changes the job here. The second header from the same model and settings no
    // longer has the note, so code that makes a header twice gets different results.
    EXPECT_EQ(Header(crafted), Start9x());
}

// A user-defined paper goes out as its spooler form's size in whole millimetres, in the order
// the paper is fed; the form is named for the paper's slot.
TEST_F(PjlTest, CustomPaperSizesThroughTheSpoolerForms) {
    plat::PrinterSetup setup;
    setup.name = u"Office";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    // A string of its own and not a literal, because OpenPrinterW takes a pointer to writable
    // characters. The same goes for the form's name.
    std::u16string name = u"Office";
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &admin));
    std::u16string formName = u"Custom3";
    // Sizes are in thousandths of a millimetre and are rounded, not cut off: 210400 becomes 210
    // and 297600 becomes 298.
    FORM_INFO_1W form{FORM_USER, formName.data(), {210400, 297600}, {0, 0, 210400, 297600}};
    ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<BYTE*>(&form)));
    // The value writer looks the form up through the job's printer, so the handle has to stay open
    // until the last header is made.
    job_.printer = printer;
    // The number in the form's name is one higher than the slot: code 264 is slot 2 and looks for
    // "Custom3", code 287 is slot 5 and looks for "Custom6". Feed 2 writes the width first,
    // 210:298, and feed 1 the length first, 298:210. A source without a feed setting or a missing
    // form fails the whole header instead of leaving the line out.
    struct Case {
        WORD code;
        WORD source, feed;  // settings 409 and 412 or 413
        std::string expected;
    } cases[] = {
        {264, 4, 2, "@PJL SET PAPER=UNFIXED:210:298\n"},  // slot 2: "Custom3"
        {264, 4, 1, "@PJL SET PAPER=UNFIXED:298:210\n"},
        {264, 264, 2, "@PJL SET PAPER=UNFIXED:210:298\n"},
        {264, 3, 2, "error -610"},  // no feed setting
        {287, 4, 2, "error -610"},  // slot 5: no form "Custom6"
    };
    Use9x();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " fed by " + std::to_string(c.source));
        SetInt(setting::kCoverPaper, kDdmUint16, c.code);
        SetInt(setting::kInsertSheetTray, kDdmUint16, c.source);
        // The source decides which feed setting counts. The case with source 264 runs while
        // kCoverFeed still holds 1 from the case before, so its 210:298 shows that kInsertFeed was
        // read.
        SetInt(c.source == 264 ? setting::kInsertFeed : setting::kCoverFeed, kDdmUint16, c.feed);
        HeaderModel crafted;
        crafted.records = {{setting::kCoverPaper, {}, S("@PJL SET PAPER="), Str{}, 0}};
        const std::string header = Header(crafted);
        // The expected text is either a whole error result, recognised by its first letter, or the
        // line behind the usual head. Command lines start with "@", so the two cannot be confused.
        EXPECT_EQ(header, c.expected[0] == 'e' ? c.expected : Start9x() + c.expected);
    }
    ClosePrinter(printer);
}

// The delayed-print time: today at the wanted time, or tomorrow once it has passed, with the
// month and year rolling over.
TEST_F(PjlTest, DelayedPrintTime) {
    // A SYSTEMTIME lists year, month, day of the week and day, so the third number is the weekday
    // and not the day. Only hour and minute are compared: at 14:05:09 the time 14:05 is still
    // today, while 14:04 moves to the next day. The day after 28 February is the 29th in 2024 and
    // 1 March in 2023, and 31 December leads into the new year.
    struct Case {
        SYSTEMTIME now;
        LONG hour, minute;
        std::string expected;
    } cases[] = {
        {kJobTime, 16, 30, "2024:03:29:16:30"},
        {kJobTime, 14, 5, "2024:03:29:14:05"},  // the same minute is not past
        {kJobTime, 14, 4, "2024:03:30:14:04"},
        {{2024, 3, 0, 31, 9, 15, 0, 0}, 8, 0, "2024:04:01:08:00"},
        {{2024, 12, 2, 31, 23, 59, 59, 0}, 0, 0, "2025:01:01:00:00"},
        {{2024, 2, 3, 28, 12, 0, 0, 0}, 7, 45, "2024:02:29:07:45"},
        {{2023, 2, 2, 28, 12, 0, 0, 0}, 7, 45, "2023:03:01:07:45"},
    };
    Use9x();
    HeaderModel crafted;
    crafted.records = {{pjl_id::kDelayedTime, {}, S("@PJL SET JOBATTR="), S("@DLTM="), 0}};
    // Bit 18 makes the writer put the attribute in quotes, as the expected line has it.
    crafted.caps = Cap(18);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The clock has to be set before the header is made, because the writer compares the
        // wanted time with the current one.
        plat::UseVirtualClock(c.now);
        SetInt(setting::kDelayHour, kDdmByte, c.hour);
        SetInt(setting::kDelayMinute, kDdmByte, c.minute);
        const std::string header = Header(crafted);
        // The head of the header holds the date and time of the job and changes with the clock, so
        // the comparison starts at the first "@PJL SET", which is the record's own line.
        EXPECT_EQ(header.substr(header.find("@PJL SET")),
                  "@PJL SET JOBATTR=\"@DLTM=" + c.expected + "\"\n");
    }
}

TEST_F(PjlTest, TheFaxSecretGoesOutProtected) {
    SetText(setting::kFaxSecret, u"secret");
    char16_t* protectedText = nullptr;
    // The expected text is made with the same call and the same arguments, so the test relies on
    // equal input giving equal output. The caller owns the returned text, which is copied to UTF-8
    // before it is freed.
    ASSERT_EQ(Scr_ProtectString(1, u"secret", &protectedText), 1);
    const std::string expected = plat::ToUtf8(protectedText);
    GlobalFree(protectedText);
    // Without this check the test would also pass if the secret went out as plain text.
    ASSERT_NE(expected, "secret");
    HeaderModel crafted;
    // With faxStored at 0 the same setting is written unprotected, as "fax secret of a printer"
    // shows above.
    crafted.faxStored = 1;  // every job a fax
    crafted.records = {{setting::kFaxSecret, {}, S("@PJL SET CODE="), Str{}, 0}};
    Use9x();
    EXPECT_EQ(Header(crafted), Start9x() + "@PJL SET CODE=" + expected + "\n");
    // An empty secret writes no line, not even the command.
    SetText(setting::kFaxSecret, u"");
    EXPECT_EQ(Header(crafted), Start9x());
}

// Texts of applications and users never end a PJL line or value: a text holding a line end,
// an escape or a double quote is left out, as a document name that fails its check is, and a
// user name that fails is sent as the unknown user.
TEST_F(PjlTest, TextsThatCouldEndALineAreNotWritten) {
    const auto record = [](WORD ddmid, const char* command) {
        return PjlCommand{ddmid, {}, S(command), Str{}, 0};
    };
    // These cases use the same writers as the table of values above, each with one character that
    // ends a line or a value or is a control character. Where the text is dropped, the whole line
    // goes, not just the character. Only the user name has a substitute, so its line is still
    // written.
    struct Case {
        const char* what;
        PjlCommand record;
        std::function<void()> job;
        std::string lines;
    } cases[] = {
        {"a text setting with CR", record(setting::kFilteredAccount, "@PJL SET T="),
         [&] { SetText(setting::kFilteredAccount, u"a\rb"); }, ""},
        {"a job name with a quote", record(setting::kJobName, "@PJL SET JOBNAME="),
         [&] { SetText(setting::kJobName, u"x\"y"); }, ""},
        {"a number text with LF", record(setting::kZeroPaddedText, "@PJL SET PIN="),
         [&] { SetText(setting::kZeroPaddedText, u"1\n2"); }, ""},
        {"owner data with ESC", record(setting::kOwnerDataSwitch, "@PJL SET OWNER="),
         [&] {
             // The data is marked valid, so nothing but the escape in the text can be the reason
             // for the missing line.
             job_.ownerDataValid = 1;
             std::strcpy(job_.ownerData, "\x1b%-12345X");
         },
         ""},
        {"a note with a quote", record(setting::kOnceText, "@PJL SET NOTE="),
         [&] {
             const char* note = "say \"x\"";
             // The size is 8: the seven characters of the note, quotes included, and the
             // terminator.
             Ddm_SetValue(setting::kOnceText, C(), P(), kDdmText, 8, &note);
         },
         ""},
        {"a user with a tab", record(pjl_id::kUserName, "@PJL SET USER="),
         [] { plat::SetCurrentUser(u"a\tb"); }, "@PJL SET USER=UnknownUser\n"},
        {"a user with a quote", record(pjl_id::kUserName, "@PJL SET USER="),
         [] { plat::SetCurrentUser(u"a\"b"); }, "@PJL SET USER=UnknownUser\n"},
        {"a document with a quote", record(pjl_id::kDocumentName, "@PJL SET DOC="),
         [&] { job_.documentName = u"\"x\""; }, ""},
        {"a document with DEL", record(pjl_id::kDocumentName, "@PJL SET DOC="),
         [&] { job_.documentName = u"x\x7f"; }, ""},
    };
    Use9x();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No document name is the starting point, so the head is expected without one. The two
        // document cases keep the same expectation: a name that fails its check is left out of the
        // head as well as of its own line.
        job_.documentName = nullptr;
        // The settings are not filled anew between these cases. That works because each text case
        // writes a different setting and the model holds a single record, so what earlier cases
        // left behind is not written.
        c.job();
        HeaderModel crafted;
        crafted.records = {c.record};
        EXPECT_EQ(Header(crafted), Start9x("") + c.lines);
    }
}

// The renderer reads settings through the dictionary library; unbound, no header can be made.
TEST_F(PjlTest, UnreadableSettingsFailTheHeader) {
    // This has to be a named object: a temporary would be gone at the end of its line, before
    // Header() runs.
    const UnboundDictionary renderer;
    // The error is the whole result: no part of a header is handed out when the settings cannot be
    // read.
    EXPECT_EQ(Header(), "error -210");
}

// How printer answers become settings records, with a table of answers standing for the
// printer: the mapping rules of the device-query records, the conditions of the tray attribute
// maps, the bounds on what the printer says of its trays, and the tray records themselves.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ddm/include/setting_table.h"
#include "plat/machine.h"
#include "ui/sheet/device_options.h"

namespace {

// A printer as a table: (name, index) → a number or a text; anything else fails to read.
struct Answer {
    std::optional<LONG> number;
    std::u16string text;
};
struct Printer {
    std::map<std::pair<std::u16string, WORD>, Answer> answers;
    std::vector<std::tuple<WORD, std::u16string, WORD>> asked;  // read type, name, index

    void Set(const std::u16string& name, WORD index, LONG number) {
        answers[{name, index}] = {number, {}};
    }
    void SetText(const std::u16string& name, WORD index, const std::u16string& text) {
        answers[{name, index}] = {std::nullopt, text};
    }
    static int Read(void* context, WORD readType, const WCHAR* name, WORD index, void* result,
                    int capacity) {
        auto* self = static_cast<Printer*>(context);
        self->asked.emplace_back(readType, name, index);
        const auto found = self->answers.find({name, index});
        if (found == self->answers.end()) return 0;
        const Answer& answer = found->second;
        if (readType == kReadString) {
            if (answer.number || static_cast<int>(answer.text.size()) >= capacity) return 0;
            std::memcpy(result, answer.text.c_str(), (answer.text.size() + 1) * sizeof(WCHAR));
            return 1;
        }
        if (!answer.number) return 0;
        if (readType == kReadBoolean)
            *static_cast<WORD*>(result) = static_cast<WORD>(*answer.number);
        else
            *static_cast<LONG*>(result) = *answer.number;
        return 1;
    }
    DeviceAttributeReader reader() { return {Read, this}; }
};

SlotValue Slot(WORD type, DWORD number) {
    SlotValue v;
    v.type = type;
    v.size = static_cast<DWORD>(Ddm_TypeWidth(type));
    std::memcpy(v.slot, &number, sizeof number);
    return v;
}
SlotValue TextSlot(const std::u16string& text) {
    SlotValue v;
    v.type = kDdmText;
    v.text = text;
    return v;
}

// A value map of (device value, setting value) pairs, both unsigned 32-bit.
std::vector<SlotValue> Pairs(std::initializer_list<std::pair<DWORD, DWORD>> pairs) {
    std::vector<SlotValue> entries;
    for (auto [device, setting] : pairs) {
        entries.push_back(Slot(kDdmUint32, device));
        entries.push_back(Slot(kDdmUint32, setting));
    }
    return entries;
}

DeviceQuery MapQuery(WORD flags, std::vector<std::u16string> names, std::vector<SlotValue> map) {
    return DeviceQuery{1, 0x1003,           kDdmUint16,    2, kReadThroughMap, flags,
                       0, std::move(names), std::move(map)};
}

struct Produced {
    int made;
    ULONGLONG value;
};
Produced Map(const DeviceQuery& query, Printer& printer) {
    DeviceValueRecord record{};
    const int made = Dev_MapQueryRecord(query, printer.reader(), &record);
    if (made) {
        EXPECT_EQ(record.ddmid, query.ddmid);
        EXPECT_EQ(record.valueType, query.valueType);
    }
    return {made, made ? record.value.number : 0};
}

}  // namespace

TEST(DeviceMapping, EachMappingFlagChoosesItsPair) {
    struct Case {
        const char* what;
        DeviceQuery query;
        std::vector<std::pair<const char16_t*, LONG>> answers;
        int made;
        ULONGLONG value;
    } cases[] = {
        // Not below the answer, signed; the last pair when every device value is below.
        {"at least 300",
         MapQuery(kMapAtLeast, {u"A"}, Pairs({{0, 10}, {250, 20}, {500, 30}})),
         {{u"A", 300}},
         1,
         30},
        {"at least 900",
         MapQuery(kMapAtLeast, {u"A"}, Pairs({{0, 10}, {250, 20}, {500, 30}})),
         {{u"A", 900}},
         1,
         30},
        {"at least 250",
         MapQuery(kMapAtLeast, {u"A"}, Pairs({{0, 10}, {250, 20}, {500, 30}})),
         {{u"A", 250}},
         1,
         20},
        {"at least -5",
         MapQuery(kMapAtLeast, {u"A"}, Pairs({{0, 10}, {250, 20}, {500, 30}})),
         {{u"A", -5}},
         1,
         10},
        // Names k set bit k-1; a mask no pair holds still gives a record, of value 0.
        {"mask 5",
         MapQuery(kMapBitMask, {u"A", u"B", u"C"}, Pairs({{5, 7}, {1, 9}})),
         {{u"A", 1}, {u"B", 0}, {u"C", 1}},
         1,
         7},
        {"mask 7 unmatched",
         MapQuery(kMapBitMask, {u"A", u"B", u"C"}, Pairs({{5, 7}, {1, 9}})),
         {{u"A", 1}, {u"B", 1}, {u"C", 1}},
         1,
         0},
        // Equal, low 16 bits; low 8 bits; no pair is no record.
        {"equal16",
         MapQuery(kMapEqual16, {u"A"}, Pairs({{4, 0x12345}, {8, 2}})),
         {{u"A", 4}},
         1,
         0x2345},
        {"equal16 none", MapQuery(kMapEqual16, {u"A"}, Pairs({{4, 1}})), {{u"A", 5}}, 0, 0},
        {"equal8", MapQuery(kMapEqual8, {u"A"}, Pairs({{4, 0x1234}})), {{u"A", 4}}, 1, 0x34},
        {"equal8 none", MapQuery(kMapEqual8, {u"A"}, Pairs({{4, 0x1234}})), {{u"A", 3}}, 0, 0},
        // Three answers packed a byte apart: 1, 2, 3 is 0x010203; the first pair above it.
        {"packed",
         MapQuery(kMapPackedLevels, {u"A", u"B", u"C"},
                  Pairs({{0x010000, 1}, {0x010203, 2}, {0x010204, 3}, {0x020000, 4}})),
         {{u"A", 1}, {u"B", 2}, {u"C", 3}},
         1,
         3},
        {"packed above all",
         MapQuery(kMapPackedLevels, {u"A", u"B", u"C"}, Pairs({{0x010000, 1}, {0x010204, 3}})),
         {{u"A", 9}, {u"B", 2}, {u"C", 3}},
         1,
         3},
        // Typed: read by the first pair's device type, compared as that type.
        {"typed", MapQuery(kMapTyped, {u"A"}, Pairs({{7, 70}, {9, 90}})), {{u"A", 9}}, 1, 90},
        {"typed none", MapQuery(kMapTyped, {u"A"}, Pairs({{7, 70}})), {{u"A", 8}}, 0, 0},
        // A later pair whose device value is a text is never compared with the number read.
        {"typed text pair",
         MapQuery(kMapTyped, {u"A"},
                  {Slot(kDdmUint32, 7), Slot(kDdmUint32, 70), TextSlot(u"x"), Slot(kDdmUint32, 1)}),
         {{u"A", 8}},
         0,
         0},
        // The first flag of the order 0x40, 0x80, 0x100, 0x400, 0x200, 0x800 decides.
        {"order",
         MapQuery(kMapBitMask | kMapAtLeast, {u"A"}, Pairs({{0, 10}, {1, 20}})),
         {{u"A", 1}},
         1,
         20},
        {"no mapping flag", MapQuery(0x0002, {u"A"}, Pairs({{1, 2}})), {{u"A", 1}}, 0, 0},
        // Maps that do not parse, or hold no pair, give no record.
        {"odd map", MapQuery(kMapAtLeast, {u"A"}, {Slot(kDdmUint32, 1)}), {{u"A", 1}}, 0, 0},
        {"empty map", MapQuery(kMapAtLeast, {u"A"}, {}), {{u"A", 1}}, 0, 0},
        {"float entry",
         MapQuery(kMapAtLeast, {u"A"}, {Slot(kDdmFloat, 1), Slot(kDdmUint32, 1)}),
         {{u"A", 1}},
         0,
         0},
        // Attribute counts: exactly one, three, or at most 32; a failed read.
        {"two names",
         MapQuery(kMapAtLeast, {u"A", u"B"}, Pairs({{1, 2}})),
         {{u"A", 1}, {u"B", 1}},
         0,
         0},
        {"unread", MapQuery(kMapAtLeast, {u"A"}, Pairs({{1, 2}})), {}, 0, 0},
        {"33 names",
         MapQuery(kMapBitMask, std::vector<std::u16string>(33, u"A"), Pairs({{0, 2}})),
         {{u"A", 0}},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Printer printer;
        for (auto [name, number] : c.answers)
            printer.Set(name, 0, number);
        const Produced got = Map(c.query, printer);
        EXPECT_EQ(got.made, c.made);
        EXPECT_EQ(got.value, c.value);
    }
}

TEST(DeviceMapping, PlainReadsTakeTheInstanceAndFlagBitThreeHandsNoValue) {
    Printer printer;
    printer.Set(u"Memory", 2, 0xFFFFFFFF);
    printer.Set(u"Memory", 0, 64);
    printer.SetText(u"Name", 0, u"lab");
    DeviceQuery number{1, 0x1003,      kDdmUint32, 4, kReadInteger, kFlagUseInstance,
                       2, {u"Memory"}, {}};
    // A negative answer is zero-extended into the value.
    EXPECT_EQ(Map(number, printer).value, 0xFFFFFFFFull);
    number.flags = 0;
    EXPECT_EQ(Map(number, printer).value, 64u);
    EXPECT_EQ(std::get<2>(printer.asked.back()), 0);

    // Flag bit 3: the attribute is read, and the record is zero-filled.
    number.flags = kFlagNoValue;
    DeviceValueRecord record;
    std::memset(&record, 0xAB, sizeof record);
    ASSERT_EQ(Dev_MapQueryRecord(number, printer.reader(), &record), 1);
    EXPECT_EQ(record.value.number, 0u);
    EXPECT_EQ(record.byteSize, 4u);

    DeviceQuery text{1, 8300, kDdmText, 0, kReadString, 0, 0, {u"Name"}, {}};
    ASSERT_EQ(Dev_MapQueryRecord(text, printer.reader(), &record), 1);
    EXPECT_EQ(std::u16string(record.value.text), u"lab");
    EXPECT_EQ(record.byteSize, 2u * 3 + 2);
    GlobalFree(record.value.text);
    text.flags = kFlagNoValue;
    ASSERT_EQ(Dev_MapQueryRecord(text, printer.reader(), &record), 1);
    EXPECT_EQ(record.value.text, nullptr);
    EXPECT_EQ(record.byteSize, 0u);

    // A text read for a number setting, or a number read for a text setting, is no record: its
    // value would be freed as a block or lost.
    DeviceQuery mixed{1, 0x1003, kDdmUint32, 4, kReadString, 0, 0, {u"Name"}, {}};
    EXPECT_EQ(Map(mixed, printer).made, 0);
    DeviceQuery mixed2{1, 8300, kDdmText, 0, kReadInteger, 0, 0, {u"Memory"}, {}};
    EXPECT_EQ(Map(mixed2, printer).made, 0);
}

TEST(DeviceMapping, ATextSettingValueIsCopiedIntoTheRecord) {
    Printer printer;
    printer.Set(u"A", 0, 9);
    DeviceQuery query = MapQuery(kMapTyped, {u"A"}, {Slot(kDdmUint32, 9), TextSlot(u"nine")});
    query.valueType = kDdmText;
    DeviceValueRecord record{};
    ASSERT_EQ(Dev_MapQueryRecord(query, printer.reader(), &record), 1);
    EXPECT_EQ(std::u16string(record.value.text), u"nine");
    EXPECT_EQ(record.byteSize, 10u);
    GlobalFree(record.value.text);
    // Taken as a number, a text setting value would be a pointer's low bits.
    query.flags = kMapAtLeast;
    EXPECT_EQ(Map(query, printer).made, 0);
}

namespace {

RuleCondition When(WORD ddmid, BYTE op, WORD type, DWORD constant, BYTE connective = 0) {
    RuleCondition c;
    c.op = op;
    c.ddmid = ddmid;
    c.connector = connective;
    c.value.type = type;
    c.value.count = 1;
    c.value.storage.resize(4);
    std::memcpy(c.value.storage.data(), &constant, 4);
    c.value.data = c.value.storage.data();
    c.value.size = 4;
    c.value.owned = true;
    return c;
}

std::vector<RuleCondition> List(std::initializer_list<std::tuple<WORD, BYTE, DWORD, BYTE>> rows) {
    std::vector<RuleCondition> list;
    for (auto [ddmid, op, constant, connective] : rows)
        list.push_back(When(ddmid, op, kDdmUint16, constant, connective));
    return list;
}

}  // namespace

TEST(DeviceMapping, ConditionsFollowTheirConnectives) {
    // Condition records: 1 holds 5, 2 holds 7, 3 holds 0.
    DeviceValueRecord records[3] = {
        {1, kDdmUint16, 2, {}}, {2, kDdmUint16, 2, {}}, {3, kDdmUint16, 2, {}}};
    records[0].value.number = 5;
    records[1].value.number = 7;
    const DeviceValueList list{3, records};
    constexpr BYTE kAnd = 0, kOr = 2, kEnd = 3;
    struct Case {
        const char* what;
        std::vector<RuleCondition> conditions;
        int answer;
    } cases[] = {
        {"empty", {}, 1},
        {"one true", List({{1, 1, 5, kAnd}}), 1},
        {"and true", List({{1, 1, 5, kAnd}, {2, 1, 7, kAnd}}), 2},
        {"true closes group", List({{1, 1, 5, kEnd}, {2, 1, 0, kAnd}}), 1},
        {"or first true", List({{1, 1, 5, kOr}, {2, 1, 0, kAnd}, {3, 1, 0, kAnd}}), 2},
        {"or second true", List({{1, 1, 0, kOr}, {2, 1, 7, kEnd}}), 1},
        {"or chain to the end", List({{1, 1, 5, kOr}, {2, 1, 0, kOr}}), 1},
        // A false AND member skips to the next group, whose count starts again.
        {"next group", List({{1, 1, 0, kAnd}, {2, 1, 7, kEnd}, {3, 1, 0, kEnd}}), 1},
        // A false AND member with no later group end: the list is false, whatever follows.
        {"and false open", List({{1, 1, 0, kAnd}, {2, 1, 7, kAnd}}), 0},
        // The constant stands left of the operator: 4 < 5, 5 <= 5, 5 != 7, then 6 > 5.
        {"operators", List({{1, 5, 4, kAnd}, {1, 6, 5, kAnd}, {2, 2, 5, kAnd}, {1, 3, 6, kAnd}}),
         4},
        {"constant left", List({{1, 3, 4, kAnd}}), 0},
        {"operator 9", List({{1, 9, 5, kAnd}}), -1},
        {"no record", List({{9, 1, 5, kAnd}}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Dev_EvalRuleConditions(c.conditions, list), c.answer);
    }
    // No condition records at all is an error unless nothing is asked.
    EXPECT_EQ(Dev_EvalRuleConditions(List({{1, 1, 5, kAnd}}), DeviceValueList{}), -1);
    // A condition without a constant is false; a type that differs is an error.
    std::vector<RuleCondition> bare = List({{1, 1, 5, kAnd}});
    bare[0].value.count = 0;
    EXPECT_EQ(Dev_EvalRuleConditions(bare, list), 0);
    std::vector<RuleCondition> typed;
    typed.push_back(When(1, 1, kDdmUint32, 5));
    EXPECT_EQ(Dev_EvalRuleConditions(typed, list), -1);
    // A record of the wrong size is an error.
    records[0].byteSize = 4;
    EXPECT_EQ(Dev_EvalRuleConditions(List({{1, 1, 5, kAnd}}), list), -1);
}

namespace {

// A model of two trays (codes 1 and 3) and three papers, A4 taken by tray 1 only.
DeviceModelData TwoTrays() {
    DeviceModelData model;
    model.papers = {{5, 1480, 2100}, {9, 2100, 2970}, {1, 2159, 2794}};
    model.media = {{1, u"PLAIN"}, {14, u"USER2"}, {2, u"THICK"}};
    model.trays = {{1, {1000, 1480}, {2970, 4200}, {9, 1}, 0},
                   {3, {1000, 1480}, {2970, 4200}, {5, 1}, 0}};
    model.feedAlongIsLong = false;
    // Both trays are the printer's trays 1 and 2 whatever the options.
    model.trayMaps.push_back(TrayMap{{}, {{0, 1, 1}, {0, 3, 2}}});
    return model;
}

void SetTray(Printer& p, WORD i, LONG index, LONG direction, LONG feed, LONG cross,
             const std::u16string& media) {
    p.Set(u"InputTrayIndex", i, index);
    p.Set(u"InputTrayMediaDirection", i, direction);
    p.Set(u"InputTrayMediaDimFeedDirChosen", i, feed);
    p.Set(u"InputTrayMediaDimXFeedDirChosen", i, cross);
    p.SetText(u"InputTrayMediaType", i, media);
}

struct Mapped {
    int ok = 0;
    DeviceValueList conditions{}, trays{}, options{};
    ~Mapped() {
        Dev_FreeValueList(&conditions);
        Dev_FreeValueList(&trays);
        Dev_FreeValueList(&options);
    }
};

void MapAll(DeviceModelData& model, Printer& printer, Mapped* out,
            const std::vector<CustomPaperEntry>& custom = {}) {
    out->ok = Dev_MapDeviceOptions(model, printer.reader(), static_cast<WORD>(custom.size()),
                                   custom.data(), &out->conditions, &out->trays, &out->options);
}

}  // namespace

TEST(DeviceMapping, TrayRecordsNameThePaperFeedAndMediaOfEachDeviceTray) {
    DeviceModelData model = TwoTrays();
    Printer printer;
    printer.Set(u"NumberOfInputTray", 0, 2);
    SetTray(printer, 0, 1, 3, 297000, 210000, u"USER2(Letterhead)");
    SetTray(printer, 1, 2, 2, 210000, 297000, u"USER2()");
    Mapped m;
    MapAll(model, printer, &m);
    ASSERT_EQ(m.ok, 1);
    ASSERT_EQ(m.trays.count, 12);
    // Tray code 1 is row 0 of the tray settings (6145, 6160, 6175, 6190, 6205); code 3 row 1.
    struct Expect {
        WORD ddmid;
        ULONGLONG value;
    } const expected[] = {
        {6145, 9},
        {6190, 2100},
        {6205, 2970},
        {6160, 1},
        {6175, 14},
        {6402, 0},
        // A4 is not among tray 3's papers: the exact pass stops there, the loose pass finds A4
        // again, and the tray's size range makes it 275.
        {6146, 275},
        {6191, 2100},
        {6206, 2970},
        {6161, 2},
        {6176, 14},
        {0, 0},
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.trays.records[i].ddmid, expected[i].ddmid);
        if (i == 5) continue;
        EXPECT_EQ(m.trays.records[i].value.number, expected[i].value);
        if (expected[i].ddmid) {
            EXPECT_EQ(m.trays.records[i].valueType, kDdmUint16);
        }
    }
    // "name(text)" of a user type gives its text in a sixth record; "name()" gives none.
    EXPECT_EQ(m.trays.records[5].valueType, kDdmText);
    EXPECT_EQ(std::u16string(m.trays.records[5].value.text), u"Letterhead");
    EXPECT_EQ(m.trays.records[5].byteSize, 2u * 10 + 2);
}

TEST(DeviceMapping, MediaNamesMatchByTheirRules) {
    const std::vector<ModelMedia> media = {{1, u"PLAIN"}, {13, u"USER"}, {14, u"USER2"}};
    struct Case {
        const char16_t* device;
        WORD code;
        const char16_t* name;
    } cases[] = {
        {u"PLAIN", 1, nullptr},
        {u"plain", 28, nullptr},
        {u"UNKNOWN", 28, nullptr},
        {u"USER2(a(b)c)", 14, u"a(b)c"},
        {u"USER(x)", 13, u"x"},
        {u"USER2()", 14, nullptr},
        // "USER" followed by "2" is no "(": the walk goes on to code 14.
        {u"USER2(Heavy)", 14, u"Heavy"},
        {u"USER2(open", 28, nullptr},
        {u"", 28, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.device));
        WCHAR* name = nullptr;
        EXPECT_EQ(Dev_MatchMediaType(media, c.device, &name), c.code);
        EXPECT_EQ(name ? std::u16string(name) : u"<none>", c.name ? c.name : u"<none>");
        if (name) GlobalFree(name);
    }
}

TEST(DeviceMapping, TheTrayCountIsBelievedOnlyUpToTheModelsTrays) {
    // The model has two trays: a count outside 0..2, or none readable, fails the whole mapping
    // and leaves nothing allocated.
    struct Case {
        std::optional<LONG> count;
        const char16_t* text;  // a count that answers as text only
        int ok;
    } cases[] = {{0, nullptr, 1},        {2, nullptr, 1},   {3, nullptr, 0},
                 {-1, nullptr, 0},       {100, nullptr, 0}, {0x7FFFFFFF, nullptr, 0},
                 {std::nullopt, u"2", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.value_or(-999));
        DeviceModelData model = TwoTrays();
        model.queries.push_back(
            DeviceQuery{1, 0x1003, kDdmUint32, 4, kReadInteger, 0, 0, {u"Memory"}, {}});
        Printer printer;
        printer.Set(u"Memory", 0, 64);
        if (c.count) printer.Set(u"NumberOfInputTray", 0, *c.count);
        if (c.text) printer.SetText(u"NumberOfInputTray", 0, c.text);
        SetTray(printer, 0, 1, 3, 297000, 210000, u"PLAIN");
        SetTray(printer, 1, 2, 3, 297000, 210000, u"PLAIN");
        SetTray(printer, 2, 3, 3, 297000, 210000, u"PLAIN");
        Mapped m;
        MapAll(model, printer, &m);
        EXPECT_EQ(m.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(m.trays.count, kTraySlots * *c.count);
            EXPECT_EQ(m.options.count, 1);
            continue;
        }
        EXPECT_EQ(m.trays.records, nullptr);
        EXPECT_EQ(m.options.records, nullptr);
        EXPECT_EQ(m.conditions.records, nullptr);
        // No tray was asked about after a refused count.
        for (const auto& asked : printer.asked)
            EXPECT_NE(std::get<1>(asked), u"InputTrayIndex");
    }
    std::vector<DeviceTrayInfo> trays;
    Printer printer;
    printer.Set(u"NumberOfInputTray", 0, 150);
    EXPECT_EQ(Dev_ReadDeviceTrays(printer.reader(), 200, &trays), 0);
    printer.Set(u"NumberOfInputTray", 0, 99);
    EXPECT_EQ(Dev_ReadDeviceTrays(printer.reader(), 200, &trays), 0);  // tray 0 unanswered
    EXPECT_TRUE(trays.empty());
}

TEST(DeviceMapping, UnmappedTraysLeaveTheirSixSlotsEmpty) {
    DeviceModelData model = TwoTrays();
    // The map now asks for option 0x1007 to be on; the printer's answer decides.
    model.trayMaps[0].conditions.push_back(When(0x1007, 1, kDdmFlag32, 1));
    model.queries.push_back(DeviceQuery{
        kConditionGroup, 0x1007, kDdmFlag32, 4, kReadBoolean, 0, 0, {u"DuplexModule"}, {}});
    for (LONG duplex : {0, 1}) {
        SCOPED_TRACE(duplex);
        Printer printer;
        printer.Set(u"DuplexModule", 0, duplex);
        printer.Set(u"NumberOfInputTray", 0, 2);
        SetTray(printer, 0, 1, 3, 297000, 210000, u"PLAIN");
        // The printer's second tray says index 0, which no model tray may take.
        SetTray(printer, 1, 0, 3, 297000, 210000, u"PLAIN");
        Mapped m;
        MapAll(model, printer, &m);
        ASSERT_EQ(m.ok, 1);
        ASSERT_EQ(m.conditions.count, 1);
        EXPECT_EQ(m.conditions.records[0].value.number, static_cast<ULONGLONG>(duplex));
        ASSERT_EQ(m.trays.count, 12);
        for (int i = 0; i < 12; ++i) {
            const bool filled = duplex && i < 5;
            EXPECT_EQ(m.trays.records[i].ddmid != 0, filled) << i;
        }
        if (duplex) {
            EXPECT_EQ(m.trays.records[4].value.number, 1u);  // PLAIN
        }
    }
}

TEST(DeviceMapping, PaperChoiceFallsFromModelPapersToCustomEntriesToTheTraysRange) {
    const std::vector<ModelPaper> papers = {{5, 1480, 2100}, {9, 2100, 2970}, {262, 1000, 1000}};
    const ModelTrayEntry tray{1, {1000, 1480}, {2970, 4200}, {5, 9}, 1};
    const CustomPaperEntry custom[] = {{263, 1200, 1800}, {264, 1000, 1000}};
    struct Case {
        LONG feed, cross;
        WORD code;
        DWORD shorter, longer;
    } cases[] = {
        {297000, 210000, 9, 2100, 2970},    // exact
        {210400, 297900, 9, 2104, 2979},    // within 1000
        {121000, 179500, 263, 1210, 1795},  // a custom entry
        {100000, 100000, 264, 1000, 1000},  // the model's custom paper 262 is skipped
        {150000, 250000, 275, 1500, 2500},  // within the tray's range
        {50000, 250000, 273, 500, 2500},    // below its smallest width
        {-1, 250000, 273, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed);
        WORD code = 0;
        DWORD shorter = 9, longer = 9;
        Dev_ChooseTrayPaper(papers, tray, custom, 2, c.feed, c.cross, &code, &shorter, &longer);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(shorter, c.shorter);
        EXPECT_EQ(longer, c.longer);
    }
}

TEST(DeviceLookups, TrayNumbersItemIdsAndOptionItems) {
    for (WORD media = 10; media <= 20; ++media) {
        WORD item = 0;
        const int expected = media >= 13 && media <= 17;
        EXPECT_EQ(Dev_TrayNumberToItem(media, &item), expected) << media;
        if (expected) {
            EXPECT_EQ(item, 6401 + (media - 13));
        }
    }
    WORD ids[3] = {};
    ASSERT_EQ(Dev_GetTrayItemIds(2, ids), 1);
    EXPECT_EQ(ids[0], 6147);
    EXPECT_EQ(ids[1], 6162);
    EXPECT_EQ(ids[2], 6177);
    EXPECT_EQ(Dev_GetTrayItemIds(273, ids), 1);
    EXPECT_EQ(ids[0], 6220);
    EXPECT_EQ(Dev_GetTrayItemIds(4, ids), 0);
    struct Case {
        std::vector<WORD> ids;
        int answer;
    } cases[] = {{{4097, 0}, 1},    {{4362, 0}, 1}, {{4363, 0}, 0}, {{6410, 0}, 1}, {{6411, 0}, 0},
                 {{1, 5125, 0}, 1}, {{5155, 0}, 0}, {{0, 4097}, 0}, {{6265, 0}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Dev_IsDeviceOptionItem(c.ids.data()), c.answer) << c.ids[0];
    EXPECT_EQ(Dev_IsDeviceOptionItem(nullptr), 0);
    WORD count = 0;
    EXPECT_EQ(Dev_GetCustomPaperEntry(&count, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(Dev_FreeOptionsResult(nullptr), 0);
}

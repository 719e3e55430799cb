// The status-variable table: its template as the status manager knows it, each port's own copy,
// lookup by name and model, and the store-if-changed rule that decides what is published.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "inner_fixture.h"
#include "lm_status_publish.h"
#include "lm_status_vars.h"
#include "plat/heaps.h"

namespace {

using StatusVarsTest = LangmonInnerTest;
using namespace lm;

// Holds the fields that differ from row to row. The model mask, data pointer, changed flag and
// reserved words are the same in each template record, so the comparing loop checks them against
// constants.
struct TemplateRow {
    const char* name;
    uint32_t size;
    // Bytes per entry for values of varying length, zero for the others. Such a value is a 32-bit
    // count followed by its entries, so its size is count x element + 4: two EmulationInfo entries
    // take 2 x 4 + 4 = 12 bytes.
    uint32_t element;
    // Compared with publishKind. Besides publication it decides what Lm_MarkStatusVariablesChanged
    // touches: the last but one test sees kinds 1, 8 and 9 marked and kind 6 left alone.
    uint32_t kind;
    uint32_t category;
    uint32_t flags;
};
// Stands in the size field when the length depends on the value held. Lm_StatusVariableSize gives
// this same number back while such a record has no data.
constexpr uint32_t kVar = 0xFFFFFFFF;

// The order is part of what is tested: a row's index is its slot. Other tests address records by
// number, such as 12 for PrinterBinConfig, 24 for PrinterOptConfig, 27 for PageCount and 31 for
// OppPaperType, so inserting a row shifts those as well.
constexpr TemplateRow kExpected[] = {
    {"ErrPeriodicChange", 4, 0, 1, 0, 0x3},
    {"TonerRemain", 4, 0, 1, 1, 0x3},
    {"CRURemain", 4, 0, 1, 1, 0x3},
    {"ErrBinError", 4, 0, 1, 0, 0x3},
    {"ErrHWError", 4, 0, 1, 0, 0x3},
    {"ErrSupplies", 4, 0, 1, 0, 0x3},
    {"ErrPaperJam", 4, 0, 1, 0, 0x3},
    {"ErrPaperSizeError", 4, 0, 1, 0, 0x3},
    {"ErrCoverOpen", 4, 0, 1, 1, 0x3},
    {"ErrOtherError", 4, 0, 1, 1, 0x3},
    {"PowerSaveEnd", 4, 0, 1, 2, 0x3},
    {"CurrentFeeder", 4, 0, 1, 2, 0x3},
    {"PrinterBinConfig", kVar, 12, 1, 2, 0x3},
    {"ErrNoPaper2", 8, 0, 1, 0, 0x3},
    {"PrinterExtConfig", 4, 0, 1, 1, 0x3},
    {"PrinterStatus", 12, 0, 8, 1, 0x3},
    {"PrinterDisplay", 132, 0, 1, 8, 0x3},
    {"PrinterExtStatus", 4, 0, 1, 0x10, 0x3},
    {"PrinterManufacturer", 32, 0, 1, 2, 0x3},
    {"PrinterModel", 32, 0, 1, 2, 0x3},
    {"JobStatus", 4, 0, 6, 0, 0x3},
    {"SendingJobInfo", 292, 0, 2, 0, 0},
    {"PrintingJobInfo2", 320, 0, 2, 0, 0},
    {"PrinterQueue", 4, 0, 5, 0, 0},
    {"PrinterOptConfig", kVar, 8, 9, 2, 0x3},
    {"PrinterMemory", 4, 0, 9, 2, 0x3},
    {"EmulationInfo", kVar, 4, 9, 2, 0x3},
    {"PageCount", 4, 0, 9, 0, 0x3},
    {"PrinterName", 0, 0, 0, 0, 0},
    {"Port", 0, 0, 0, 0, 0},
    {"OppPowerSaveTime", 4, 0, 9, 4, 0x3},
    {"OppPaperType", 4, 0, 9, 4, 0x3},
    {"OppPaperType1", 4, 0, 9, 4, 0x3},
    {"OppPaperType2", 4, 0, 9, 4, 0x3},
    {"OppPaperType3", 4, 0, 9, 4, 0x3},
    {"OppPaperType4", 4, 0, 9, 4, 0x3},
    {"OppIntrayMTDir", 4, 0, 9, 4, 0x3},
    {"OppPaperSort", 4, 0, 9, 4, 0x3},
    {"OppOuttray", 4, 0, 9, 4, 0x3},
    {"SpooledFileInfo", 300, 0, 6, 0, 0x3},
    {"CurrentStatus", 0, 0, 0, 1, 0},
    {"PrinterStatusEx", 0, 0, 0, 1, 0},
    {"PortEx", 0, 0, 0, 1, 0},
    {"IconState", 4, 0, 1, 2, 0x3},
};
// 44 named rows and one closing record with a null name make 45. The whole-table comparison of
// 2520 bytes rests on the same count, at 56 bytes a record.
static_assert(std::size(kExpected) + 1 == 45);

}  // namespace

TEST_F(StatusVarsTest, TheTemplateHoldsEveryVariableInItsOrderForEveryModel) {
    const LmStatusVariable* t = Lm_StatusVariableTemplate();
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        const TemplateRow& e = kExpected[i];
        // Fatal, unlike the checks after it: a null name here means the table ended early, and
        // going on would read past its last record.
        ASSERT_NE(t[i].name, nullptr) << i;
        EXPECT_STREQ(t[i].name, e.name) << i;
        // With every bit set a record matches a port of whichever model, so out of the template no
        // variable is tied to one printer.
        EXPECT_EQ(t[i].modelMask, ~uint64_t{0}) << e.name;
        EXPECT_EQ(t[i].data, nullptr) << e.name;
        EXPECT_EQ(t[i].size, e.size) << e.name;
        EXPECT_EQ(t[i].elementSize, e.element) << e.name;
        EXPECT_EQ(t[i].publishKind, e.kind) << e.name;
        EXPECT_EQ(t[i].changed, 0u) << e.name;
        // The OR is zero only when both words are zero.
        EXPECT_EQ(t[i].reserved[0] | t[i].reserved[1], 0u) << e.name;
        EXPECT_EQ(t[i].refreshCategory, e.category) << e.name;
        EXPECT_EQ(t[i].flags, e.flags) << e.name;
    }
    // The null name is the terminator that ends the table.
    EXPECT_EQ(t[std::size(kExpected)].name, nullptr);
}

TEST_F(StatusVarsTest, EachPortStoresIntoItsOwnCopyAndGivesEverythingBackAtClose) {
    LmPortContext* a = Lm_CreatePortContext(u"LPT1:", nullptr);
    LmPortContext* b = Lm_CreatePortContext(u"USB001", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->statusVariables, nullptr);
    ASSERT_NE(a->statusVariables, b->statusVariables);
    // Must come before the first store, while the copy still equals the template byte for byte.
    // The name pointers are compared too, so the copy shares the template's strings instead of
    // duplicating them.
    EXPECT_EQ(memcmp(a->statusVariables, Lm_StatusVariableTemplate(), 2520), 0);

    EXPECT_EQ(Lm_SetStatusNumber(a, "PageCount", 1234), 1u);
    // One option entry: a count of 1 and then 8 bytes, which gives the 1 x 8 + 4 = 12 bytes passed
    // as the size.
    const uint32_t opt[] = {1, 0x00010001, 0};
    EXPECT_EQ(Lm_SetStatusVariable(a, "PrinterOptConfig", opt, sizeof(opt)), 1u);
    LmStatusVariable* mine = Lm_FindStatusVariable("PageCount", a->statusVariables, a);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->data, nullptr);
    EXPECT_EQ(*static_cast<uint32_t*>(mine->data), 1234u);
    EXPECT_EQ(mine->changed, 1u);
    EXPECT_EQ(Lm_FindStatusVariable("PageCount", b->statusVariables, b)->data, nullptr);
    // Slot 27 is PageCount. Had the store reached the template, ports created later would start
    // with this port's value.
    EXPECT_EQ(Lm_StatusVariableTemplate()[27].data, nullptr);

    EXPECT_TRUE(Lm_FreePortContext(a));
    EXPECT_TRUE(Lm_FreePortContext(b));
    // Counted only after both ports are closed, since each holds blocks of its own. The two values
    // stored in the first port must be gone along with its table.
    EXPECT_EQ(plat::LiveHeapBlocks(Globals().heap), 0u);
}

TEST_F(StatusVarsTest, AValueIsStoredAndMarkedChangedOnlyWhenItDiffers) {
    LmPortContext* c = Lm_CreatePortContext(u"LPT1:", nullptr);
    ASSERT_NE(c, nullptr);
    LmStatusVariable* r = Lm_FindStatusVariable("IconState", c->statusVariables, c);
    ASSERT_NE(r, nullptr);
    // The first store of a value equal to the zeroed block still counts: there was no value.
    EXPECT_EQ(Lm_SetStatusNumber(c, "IconState", 0), 1u);
    EXPECT_EQ(r->changed, 1u);
    r->changed = 0;  // as a publication leaves it
    // Now a value is held and it equals the new one, so the same call that returned 1 before
    // returns 0 and leaves the flag clear.
    EXPECT_EQ(Lm_SetStatusNumber(c, "IconState", 0), 0u);
    EXPECT_EQ(r->changed, 0u);
    EXPECT_EQ(Lm_SetStatusNumber(c, "IconState", 2), 1u);
    EXPECT_EQ(r->changed, 1u);
    r->changed = 0;
    // With the store-always flag an equal value is stored and published again.
    r->flags |= LMVAR_STORE_ALWAYS;
    EXPECT_EQ(Lm_SetStatusNumber(c, "IconState", 2), 1u);
    EXPECT_EQ(r->changed, 1u);

    // Whole-block values compare their size as well as their bytes.
    LmStatusVariable* emu = Lm_FindStatusVariable("EmulationInfo", c->statusVariables, c);
    // One entry, 1 x 4 + 4 = 8 bytes, against two entries in the next array, 12 bytes.
    const uint32_t one[] = {1, 5};
    const uint32_t two[] = {2, 0, 5};
    EXPECT_EQ(Lm_SetStatusVariable(c, "EmulationInfo", one, sizeof(one)), 1u);
    emu->changed = 0;
    EXPECT_EQ(Lm_SetStatusVariable(c, "EmulationInfo", one, sizeof(one)), 0u);
    EXPECT_EQ(emu->changed, 0u);
    EXPECT_EQ(Lm_SetStatusVariable(c, "EmulationInfo", two, sizeof(two)), 1u);
    EXPECT_EQ(emu->changed, 1u);
    EXPECT_EQ(Lm_StatusVariableSize(emu), 12u);

    // No such variable, a size that does not fit, or no memory: nothing stored, nothing marked.
    EXPECT_EQ(Lm_SetStatusNumber(c, "NoSuchVariable", 1), 0u);
    // The number is 4 bytes while PrinterStatus is fixed at 12, so the store is refused.
    EXPECT_EQ(Lm_SetStatusNumber(c, "PrinterStatus", 1), 0u);
    LmStatusVariable* jam = Lm_FindStatusVariable("ErrPaperJam", c->statusVariables, c);
    // Zero lets no further allocation succeed. ErrPaperJam has no data yet, so its first store
    // needs a block and fails; -1 afterwards lifts the limit for the rest of the test.
    plat::FailPrivateHeapAllocationAfter(0);
    EXPECT_EQ(Lm_SetStatusNumber(c, "ErrPaperJam", 3), 0u);
    plat::FailPrivateHeapAllocationAfter(-1);
    EXPECT_EQ(jam->data, nullptr);
    EXPECT_EQ(jam->changed, 0u);
    EXPECT_TRUE(Lm_FreePortContext(c));
}

TEST_F(StatusVarsTest, LookupGoesByExactNameAndModelAndAllocatesOnlyFixedSizes) {
    LmPortContext* c = Lm_CreatePortContext(u"LPT1:", nullptr);
    ASSERT_NE(c, nullptr);
    LmStatusVariable* t = c->statusVariables;
    // Names match whole, never as a prefix.
    EXPECT_EQ(Lm_FindStatusVariable("OppPaperType", t, c), &t[31]);
    EXPECT_EQ(Lm_FindStatusVariable("OppPaperTyp", t, c), nullptr);
    EXPECT_EQ(Lm_FindStatusVariable(nullptr, t, c), nullptr);

    // The last argument asks for a block when the record has none. The value read back below is 0,
    // so the new block comes zeroed.
    LmStatusVariable* feeder = Lm_GetStatusVariable("CurrentFeeder", t, c, true);
    ASSERT_NE(feeder, nullptr);
    ASSERT_NE(feeder->data, nullptr);
    EXPECT_EQ(*static_cast<uint32_t*>(feeder->data), 0u);
    // Size 0 here and a varying size in the next call give no length to allocate, so both requests
    // return null. Without the allocation request the record itself is returned, even though it
    // has no data.
    EXPECT_EQ(Lm_GetStatusVariable("PrinterName", t, c, true), nullptr);
    EXPECT_EQ(Lm_GetStatusVariable("PrinterBinConfig", t, c, true), nullptr);
    EXPECT_NE(Lm_GetStatusVariable("PrinterBinConfig", t, c, false), nullptr);
    EXPECT_EQ(Lm_StatusVariableSize(&t[12]), 0xFFFFFFFFu);

    // A record of one model is found only by a port of that model.
    t[0].modelMask = 0x2;
    // The mask the port was created with shares no bit with 0x2. After the change below, 0x6 & 0x2
    // is nonzero and the same record is found.
    EXPECT_EQ(Lm_FindStatusVariable("ErrPeriodicChange", t, c), nullptr);
    c->modelMask = 0x6;
    EXPECT_EQ(Lm_FindStatusVariable("ErrPeriodicChange", t, c), &t[0]);

    // Three option entries: 3 x 8 + 4.
    const uint32_t options[] = {3, 0x00010001, 0, 0x0BB90BB9, 0, 0x1B591B59, 0};
    // The count 3 and six words of entries are 28 bytes, in agreement with the size worked out
    // from the count.
    EXPECT_EQ(Lm_SetStatusVariable(c, "PrinterOptConfig", options, sizeof(options)), 1u);
    EXPECT_EQ(Lm_StatusVariableSize(&t[24]), 28u);
    EXPECT_TRUE(Lm_FreePortContext(c));
}

// Names come as the template's own literals, as copies in buffers that are later reused for
// other names, and as texts that only begin like a name: each is found by its text alone.
TEST_F(StatusVarsTest, ANameIsFoundByItsTextWhereverTheTextIsHeld) {
    LmPortContext* c = Lm_CreatePortContext(u"LPT1:", nullptr);
    ASSERT_NE(c, nullptr);
    LmStatusVariable* t = c->statusVariables;
    char buffer[32];
    // The second pass repeats each lookup after the buffer has held all the other names, so an
    // answer remembered from the first pass must still be right.
    for (int pass = 0; pass < 2; ++pass) {
        for (const TemplateRow& row : kExpected) {
            LmStatusVariable* byLiteral = Lm_FindStatusVariable(row.name, t, c);
            ASSERT_NE(byLiteral, nullptr) << row.name;
            EXPECT_STREQ(byLiteral->name, row.name);
            // The address stays the same while the text changes. A lookup that trusted the pointer
            // alone would return the previous row's record.
            strcpy(buffer, row.name);
            EXPECT_EQ(Lm_FindStatusVariable(buffer, t, c), byLiteral) << row.name;
        }
    }
    // Near misses: empty, a first letter, a trailing space, an extra letter, another case and a
    // number one past the last OppPaperType.
    for (const char* name : {"", "P", "Port ", "PageCountX", "pagecount", "OppPaperType5"}) {
        strcpy(buffer, name);
        EXPECT_EQ(Lm_FindStatusVariable(buffer, t, c), nullptr) << name;
    }
    // The slot found from a name and the lookup by that name must lead to the same record, because
    // writers mark changes by slot.
    EXPECT_EQ(Lm_StatusVariableAt(c, Lm_StatusSlot("PageCount")),
              Lm_FindStatusVariable("PageCount", t, c));
    EXPECT_TRUE(Lm_FreePortContext(c));
}

TEST_F(StatusVarsTest, ARecognisedPrinterMarksEveryHeldPublishedValueChanged) {
    LmPortContext* c = Lm_CreatePortContext(u"LPT1:", nullptr);
    ASSERT_NE(c, nullptr);
    LmStatusVariable* t = c->statusVariables;
    const uint32_t status[] = {0, 0x800, 0};
    ASSERT_EQ(Lm_SetStatusVariable(c, "PrinterStatus", status, sizeof(status)), 1u);
    for (const char* name : {"TonerRemain", "PageCount", "JobStatus"})
        ASSERT_EQ(Lm_SetStatusNumber(c, name, 7), 1u) << name;
    // The stores above set these flags. They are cleared so that whatever is set afterwards comes
    // from the marking call alone.
    for (const char* name : {"TonerRemain", "PageCount", "PrinterStatus", "JobStatus"})
        Lm_FindStatusVariable(name, t, c)->changed = 0;
    Lm_MarkStatusVariablesChanged(c);
    EXPECT_EQ(Lm_FindStatusVariable("TonerRemain", t, c)->changed, 1u);    // kind 1
    EXPECT_EQ(Lm_FindStatusVariable("PageCount", t, c)->changed, 1u);      // kind 9
    EXPECT_EQ(Lm_FindStatusVariable("PrinterStatus", t, c)->changed, 1u);  // kind 8
    EXPECT_EQ(Lm_FindStatusVariable("JobStatus", t, c)->changed, 0u);      // kind 6
    EXPECT_EQ(Lm_FindStatusVariable("CRURemain", t, c)->changed, 0u);      // no data
    EXPECT_TRUE(Lm_FreePortContext(c));
}

// Publication visits only the records their writers marked: a flag set past the marking is a
// writer's fault, which a checked build stops at instead of never publishing the value.
TEST_F(StatusVarsTest, AChangedFlagSetWithoutItsMarkIsCaughtByACheckedBuild) {
    LmPortContext* c = Lm_CreatePortContext(u"LPT1:", nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(Lm_SetStatusNumber(c, "PageCount", 12), 1u);
    // One bit per slot, here bit 27. The shifted 1 has to be 64 bits wide, as the slots run up to
    // 43.
    EXPECT_EQ(c->changedSlots, uint64_t{1} << Lm_StatusSlot("PageCount"));
    EXPECT_EQ(Lm_PublishStatusVariables(c), 1);  // no connection: sent to none, and unmarked
    EXPECT_EQ(c->changedSlots, 0u);
    LmStatusVariable* r = Lm_FindStatusVariable("TonerRemain", c->statusVariables, c);
    ASSERT_EQ(Lm_SetStatusNumber(c, "TonerRemain", 40), 1u);
    EXPECT_EQ(Lm_PublishStatusVariables(c), 1);
    // Written straight into the record, which bypasses the setter and so leaves the slot's bit in
    // changedSlots clear.
    r->changed = 1;
#if defined(VQ_CHECKS)
    // The death test runs the call in a child process, so this process goes on and can still free
    // the port below.
    EXPECT_DEATH(Lm_PublishStatusVariables(c), "TonerRemain changed without its mark");
#else
    EXPECT_EQ(Lm_PublishStatusVariables(c), 0);  // unmarked: never visited
#endif
    EXPECT_TRUE(Lm_FreePortContext(c));
}

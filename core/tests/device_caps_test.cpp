// The device capabilities on the "Merge" printer: the answers with and without a model and
// settings, the papers from the model's items and from the spooler-form paper list, the
// caller's own paper size, extents, resolutions, bins and the facts of the printer record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rules/device_caps.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_locks.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/paper_list.h"
#include "merge_fixture.h"
#include "plat/facts.h"
#include "setting_ids.h"

namespace {

using namespace merge_model;

// The flags tell the call which of the model, the settings and the printer's record it may use.
// Tests leave one out to see that an answer depending on it turns into -1, even though the
// pointers are still passed.
constexpr WORD kAll = kCapModelOpen | kCapSettingsLoaded | kCapRecordLoaded;
constexpr WORD kNoteForm = 18;  // the built-in form named "Note"

class DeviceCapsTest : public MergeTest {
  protected:
    // A null output asks for the count or the plain answer; with a buffer the call also fills in
    // the entries.
    int Ask(WORD index, void* output = nullptr, WORD flags = kAll) {
        return Cap_DeviceCapabilities(printer_, index, output, flags, T(), R(), M());
    }
    // Asks twice, first for the count and then with a buffer one element longer. The extra 0xEEEE
    // must survive, which shows that the call wrote no more than it announced. An answer of 0 or
    // -1 gives an empty vector, so callers cannot tell the two apart here.
    std::vector<WORD> Words(WORD index) {
        const int count = Ask(index);
        if (count <= 0) return {};
        std::vector<WORD> out(count + 1, 0xEEEE);
        EXPECT_EQ(Ask(index, out.data()), count);
        EXPECT_EQ(out.back(), 0xEEEE) << "written past the count";
        out.pop_back();
        return out;
    }
    // Works like Words, with a point of -7, -7 as the guard, a value that no paper size or
    // resolution has.
    std::vector<POINT> Points(WORD index) {
        const int count = Ask(index);
        if (count <= 0) return {};
        std::vector<POINT> out(count + 1, POINT{-7, -7});
        EXPECT_EQ(Ask(index, out.data()), count);
        EXPECT_EQ(out.back().x, -7) << "written past the count";
        out.pop_back();
        return out;
    }
    // Names come in fixed slots of slot characters, 64 for papers and 24 for bins. With five
    // papers the buffer holds 6 * 64 characters and the guard checked is out[320]. Each name is
    // read up to its terminator, so a slot filled to the brim would run into the next one.
    std::vector<std::u16string> Names(WORD index, int slot) {
        const int count = Ask(index);
        if (count <= 0) return {};
        std::vector<WCHAR> out((count + 1) * slot, 0xEEEE);
        EXPECT_EQ(Ask(index, out.data()), count);
        EXPECT_EQ(out[count * slot], 0xEEEE) << "written past the count";
        std::vector<std::u16string> names;
        for (int i = 0; i < count; ++i)
            names.emplace_back(out.data() + i * slot);
        return names;
    }
    void AcceptUserSize(bool on) { Set(setting::kAcceptsUserPaper, kDdmFlag32, on ? 1 : 0); }
    // Width and length are in tenths of a millimetre, as in a DEVMODE: 1500 by 2000 is 150 by 200
    // mm. The paper code must be the user size as well, since the sizes of a named paper come from
    // that paper.
    void SelectUserSize(SHORT width, SHORT length) {
        Set(setting::kPaperSize, kDdmInt16, kUserSize);
        Set(setting::kPaperWidth, kDdmInt16, width);
        Set(setting::kPaperLength, kDdmInt16, length);
    }
};

}  // namespace

TEST_F(DeviceCapsTest, AnswersWithoutModelOrSettings) {
    struct Case {
        WORD index;
        int answer;
    };
    // With no flags and null pointers, a few questions still have fixed answers and the others
    // give -1. DC_SIZE and DC_EXTRA add up to 220 + 1336 = 1556 bytes, the length of the driver's
    // whole DEVMODE.
    const Case cases[] = {
        {DC_COPIES, 999},
        {DC_ORIENTATION, 90},
        {DC_TRUETYPE, 6},
        {DC_FIELDS, 0x1FF13},
        {DC_VERSION, 0x500},
        {DC_DRIVER, 0x218C},
        {DC_SIZE, 220},
        {DC_EXTRA, 1336},
        {DC_PRINTRATEUNIT, 1},
        {DC_COLLATE, 1},
        {DC_FILEDEPENDENCIES, 0},
        {DC_COLORDEVICE, -1},
        {DC_PAPERS, -1},
        {DC_PAPERSIZE, -1},
        {DC_PAPERNAMES, -1},
        {DC_BINS, -1},
        {DC_BINNAMES, -1},
        {DC_DUPLEX, -1},
        {DC_STAPLE, -1},
        {DC_ENUMRESOLUTIONS, -1},
        {DC_MEDIAREADY, -1},
        {DC_MINEXTENT, -1},
        {DC_MAXEXTENT, -1},
        {DC_PRINTRATE, -1},
        {DC_PRINTRATEPPM, -1},
        {DC_BINADJUST, -1},
        {DC_EMF_COMPLIANT, -1},
        {DC_DATATYPE_PRODUCED, -1},
        {DC_MANUFACTURER, -1},
        {DC_MODEL, -1},
        {DC_PERSONALITY, -1},
        {DC_PRINTERMEM, -1},
        {DC_NUP, -1},
        {DC_MEDIATYPENAMES, -1},
        {DC_MEDIATYPES, -1},
        {0, -1},
        {99, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cap_DeviceCapabilities(nullptr, c.index, nullptr, 0, nullptr, nullptr, nullptr),
                  c.answer)
            << c.index;
    }
    // The model alone answers its own facts; settings stay unknown.
    EXPECT_EQ(Ask(DC_COPIES, nullptr, kCapModelOpen), kMaxCopies);
    EXPECT_EQ(Ask(DC_COLORDEVICE, nullptr, kCapModelOpen), 1);
    EXPECT_EQ(Ask(DC_SIZE, nullptr, kCapModelOpen), 220);
    // Papers need the settings too, so an open model is not enough.
    EXPECT_EQ(Ask(DC_PAPERS, nullptr, kCapModelOpen), -1);
    DWORD mask = 0;
    // The mask is fetched from the merge code instead of being written down here, so the
    // capability and the fields the merge supports cannot drift apart unnoticed.
    ASSERT_EQ(Dmv_GetSupportedFields(M(), &mask, kFieldsForMerge), 1);
    EXPECT_EQ(Ask(DC_FIELDS, nullptr, kCapModelOpen), static_cast<int>(mask));
}

TEST_F(DeviceCapsTest, AnswersFromTheCallersSettings) {
    auto* dm = static_cast<DEVMODEW*>(T());
    // DC_FIELDS now repeats what the caller's DEVMODE announces, in place of the model's mask.
    dm->dmFields = DM_ORIENTATION | DM_COPIES;
    EXPECT_EQ(Ask(DC_FIELDS), DM_ORIENTATION | DM_COPIES);
    EXPECT_EQ(Ask(DC_VERSION), dm->dmSpecVersion);
    EXPECT_EQ(Ask(DC_SIZE), dm->dmSize);
    EXPECT_EQ(Ask(DC_EXTRA), dm->dmDriverExtra);
    EXPECT_EQ(Ask(DC_DRIVER), 0x218C);

    // Duplex follows the installed unit, stapling needs the finisher and the printer's consent.
    Set(setting::kOptionDuplex, kDdmFlag32, 0);
    EXPECT_EQ(Ask(DC_DUPLEX), 0);
    Set(setting::kOptionDuplex, kDdmFlag32, 1);
    EXPECT_EQ(Ask(DC_DUPLEX), 1);
    // Without the settings flag the state of the duplex unit is unknown, and the answer is -1
    // rather than 0 for "not installed".
    EXPECT_EQ(Ask(DC_DUPLEX, nullptr, kCapModelOpen | kCapRecordLoaded), -1);
    Set(setting::kFinisherStaple, kDdmFlag32, 1);
    // The finisher alone is not enough: with stapling disabled the answer is 0, and 1 only comes
    // once both are on.
    Set(setting::kStapleEnabled, kDdmUint16, 0);
    EXPECT_EQ(Ask(DC_STAPLE), 0);
    Set(setting::kStapleEnabled, kDdmUint16, 1);
    EXPECT_EQ(Ask(DC_STAPLE), 1);
    // The consent to staple lies in the printer's record, so leaving out that flag makes the
    // answer unknown.
    EXPECT_EQ(Ask(DC_STAPLE, nullptr, kCapModelOpen | kCapSettingsLoaded), -1);
}

TEST_F(DeviceCapsTest, CollateNeedsWindowsXp) {
    plat::OsVersionFacts facts;
    facts.major = 5;
    facts.minor = 0;
    plat::SetOsVersion(facts);
    // The process state is reset after each change of version, so that nothing kept from the
    // earlier version enters the answer. Version 5.0 gives -1 and 5.1, Windows XP, gives 1.
    Sys_ResetProcessState();
    EXPECT_EQ(Ask(DC_COLLATE), -1);
    facts.minor = 1;
    plat::SetOsVersion(facts);
    Sys_ResetProcessState();
    EXPECT_EQ(Ask(DC_COLLATE), 1);
}

TEST_F(DeviceCapsTest, ModelPapersLeaveOutTheUserSizeUnlessThePrinterTakesIt) {
    // "Photo 4x6" (300) is a user-defined paper slot: without a form of its name it keeps its
    // own code and the slot's name; "Note" is named like built-in form 18.
    const std::u16string slotName = Ddm_GetTypedText(
        T(), R(), static_cast<WORD>(setting::kSlotName + Ddm_CustomPaperSlot(kPhoto)));
    AcceptUserSize(false);
    // These are the model's own codes, in the model's order; the user size is absent because the
    // printer does not take it.
    EXPECT_EQ(Words(DC_PAPERS), (std::vector<WORD>{1, 9, 11, kPhoto, kNoteForm}));
    EXPECT_EQ(Names(DC_PAPERNAMES, 64),
              (std::vector<std::u16string>{u"Letter", u"A4", u"A5", slotName, u"Note"}));
    // With its form, the slot's paper is that form: its number and its size.
    ASSERT_EQ(AddForm(u"Photo 4x6", 101600, 152400), 0u);
    FORM_INFO_1W* all = nullptr;
    DWORD forms = 0, needed = 0;
    // The new form is the last one, so its number equals the count of forms. Only that count is
    // needed, and the list is freed at once.
    ASSERT_EQ(Prd_EnumForms(printer_, &all, &needed, &forms), kPrdOk);
    GlobalFree(all);
    EXPECT_EQ(Words(DC_PAPERS), (std::vector<WORD>{1, 9, 11, static_cast<WORD>(forms), kNoteForm}));
    const std::vector<POINT> sizes = Points(DC_PAPERSIZE);
    ASSERT_EQ(sizes.size(), 5u);
    // Forms are measured in thousandths of a millimetre and paper sizes in tenths, so 101600
    // becomes 1016.
    EXPECT_EQ(sizes[3].x, 1016);
    EXPECT_EQ(sizes[3].y, 1524);

    AcceptUserSize(true);
    // Once accepted, the user size is the last entry, which lastSize below relies on.
    EXPECT_EQ(Words(DC_PAPERS).back(), kUserSize);
    EXPECT_EQ(Names(DC_PAPERNAMES, 64).back(), u"User Size");
    // The user size is the model's default paper (A4) unless the caller selects a size that
    // lies within the model's limits.
    const auto lastSize = [&] {
        // An empty answer gives a pair of zeros, because back() on an empty vector is undefined;
        // the comparison then simply fails.
        const std::vector<POINT> sizes = Points(DC_PAPERSIZE);
        return sizes.empty() ? std::pair<LONG, LONG>{} : std::pair{sizes.back().x, sizes.back().y};
    };
    EXPECT_EQ(Points(DC_PAPERSIZE).front().x, 2159);
    EXPECT_EQ(lastSize(), (std::pair<LONG, LONG>{2100, 2970}));
    SelectUserSize(1500, 2000);
    EXPECT_EQ(lastSize(), (std::pair<LONG, LONG>{1500, 2000}));
    // One step over the largest width rejects the request as a whole: the valid length of 2000 is
    // dropped too, and both numbers are those of A4.
    SelectUserSize(kMaxWidth + 1, 2000);
    EXPECT_EQ(lastSize(), (std::pair<LONG, LONG>{2100, 2970}));
    // The limits themselves are allowed.
    SelectUserSize(kMinWidth, kMinLength);
    EXPECT_EQ(lastSize(), (std::pair<LONG, LONG>{kMinWidth, kMinLength}));
}

TEST_F(DeviceCapsTest, FormPaperListReportsItsUserSizeEntryAs256) {
    Configure("[DME,1]\nformdb.mode=1\n");
    // The form list is switched on by the configured mode and this setting together, and the
    // settings are made before the first question.
    Set(setting::kFieldMapOn, kDdmFlag32, 1);
    ASSERT_EQ(AddForm(u"Photo 4x6", 101600, 152400), 0u);
    ASSERT_EQ(AddForm(u"Custom 1", 98400, 148400), 0u);
    ASSERT_EQ(AddForm(u"Card", 120000, 180000), 0u);

    AcceptUserSize(false);
    const std::vector<WORD> without = Words(DC_PAPERS);
    ASSERT_FALSE(without.empty());
    EXPECT_EQ(std::count(without.begin(), without.end(), kUserSize), 0);
    EXPECT_EQ(Ddd_HasPaperList(M()), 0) << "the answer frees the list it built";

    AcceptUserSize(true);
    const std::vector<WORD> with = Words(DC_PAPERS);
    // Accepting the user size adds exactly one entry and leaves the count of the others alone.
    EXPECT_EQ(with.size(), without.size() + 1);
    EXPECT_EQ(std::count(with.begin(), with.end(), kUserSize), 1);
    EXPECT_EQ(Names(DC_PAPERNAMES, 64).size(), with.size());

    SelectUserSize(1500, 2000);
    const std::vector<POINT> sizes = Points(DC_PAPERSIZE);
    ASSERT_EQ(sizes.size(), with.size());
    // Codes and sizes are separate answers in the same order, so the index found among the codes
    // picks the matching size.
    const size_t user = std::find(with.begin(), with.end(), kUserSize) - with.begin();
    EXPECT_EQ(sizes[user].x, 1500);
    EXPECT_EQ(sizes[user].y, 2000);
}

TEST_F(DeviceCapsTest, ExtentsTakeWidthAndLengthApart) {
    // Without the user size: the smallest width is Photo's 1016, the smallest length its 1524;
    // the largest width Letter's 2159, the largest length A4's 2970.
    ASSERT_EQ(AddForm(u"Photo 4x6", 101600, 152400), 0u);
    // The length goes in the high word and the width in the low one, as DeviceCapabilities packs
    // extents. Each is sought by itself, so the largest extent of 2159 by 2970 combines Letter's
    // width with A4's length and is no paper in the list.
    EXPECT_EQ(Ask(DC_MINEXTENT), (1524 << 16) | 1016);
    EXPECT_EQ(Ask(DC_MAXEXTENT), (2970 << 16) | 2159);
    EXPECT_EQ(Ask(DC_MINEXTENT, nullptr, kCapModelOpen), -1);
}

TEST_F(DeviceCapsTest, ResolutionsMediaAndPrintRate) {
    const std::vector<POINT> resolutions = Points(DC_ENUMRESOLUTIONS);
    ASSERT_EQ(resolutions.size(), 2u);
    EXPECT_EQ(resolutions[0].x, 600);
    EXPECT_EQ(resolutions[1].y, 1200);
    // The ready media are 64-character names like the papers, and the user size is among them here
    // without a call to AcceptUserSize.
    EXPECT_EQ(Names(DC_MEDIAREADY, 64),
              (std::vector<std::u16string>{u"Letter", u"A4", u"A5", u"Photo 4x6", u"Note",
                                           u"User Size"}));
    EXPECT_EQ(Ask(DC_PRINTRATE), 0);  // the model names no print rate
}

TEST_F(DeviceCapsTest, BinsAreTheSourcesTheSettingsAllow) {
    // Codes and names match by position: 7 is Auto, 1 Upper, 2 Lower and 4 Manual.
    EXPECT_EQ(Words(DC_BINS), (std::vector<WORD>{7, 1, 2, 4}));
    EXPECT_EQ(Names(DC_BINNAMES, 24),
              (std::vector<std::u16string>{u"Auto", u"Upper", u"Lower", u"Manual"}));

    WORD count = 0;
    CapItem* items = nullptr;
    ASSERT_EQ(Cap_ListFeatureItems(M(), setting::kInputTray, &count, &items), 1);
    // The tray feature has three items, one fewer than the bins, because Auto is not one of them.
    // The count is asserted before the last item is read.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::u16string(items[2].name), u"Manual");
    EXPECT_EQ(items[2].value, 4);
    // The list has its own release call, which needs the count as well as the pointer.
    Cap_FreeItemList(items, count);
    // A setting without a feature has no items to offer.
    EXPECT_EQ(Cap_ListFeatureItems(M(), 0x0155, &count, &items), 0);
}

// The sample's dmDefaultSource lists its trays and an envelope feeder that a model rule keeps
// from two-sided jobs.
class SampleBinsTest : public SettingsTest {
  protected:
    // The handle of 1 stands for no opened printer, so what these tests see comes from the model
    // and the settings. The bins come as one block, which the caller frees with GlobalFree.
    std::vector<WORD> Bins() {
        WORD count = 0;
        BinInfo* bins = nullptr;
        EXPECT_EQ(Cap_ListBins(reinterpret_cast<HANDLE>(1), Model(), C(), P(), &count, &bins), 1);
        std::vector<WORD> values;
        for (WORD i = 0; i < count; ++i)
            values.push_back(bins[i].value);
        GlobalFree(bins);
        return values;
    }
};

TEST_F(SampleBinsTest, LeavesOutTheSourcesTheRulesRefuse) {
    ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office"), 1);
    SetInt(setting::kDuplex, kDdmInt16, DMDUP_SIMPLEX);
    EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 2, 3, 4, DMBIN_ENVELOPE}));
    // Only the duplex setting changes between the two lists, so the missing envelope feeder is the
    // rule's doing. The order of the other sources stays the same.
    SetInt(setting::kDuplex, kDdmInt16, DMDUP_VERTICAL);
    EXPECT_EQ(Bins(), (std::vector<WORD>{7, 1, 2, 3, 4}));
}

// The DEVMODE merge over DEVMODEs of every origin, each built byte by byte at the Windows
// offsets and exactly as long as its dmSize and dmDriverExtra say (so a read past it is an
// address-sanitizer finding), merged into the "Merge" printer's default settings.
#include <gtest/gtest.h>

#include <functional>

#include "core/settings/devmode_convert.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/paper_merge.h"
#include "core/settings/printer_devmode.h"
#include "merge_fixture.h"
#include "setting_ids.h"

namespace {

using setting::kCollate, setting::kCopies, setting::kDefaultSource, setting::kDuplex,
    setting::kOrientation, setting::kColorMode, setting::kFields;

// The normal check holds values against what the model offers. The loose one lets some values
// through that the model lacks, which the paired cases below compare.
constexpr WORD kOp = kOpCheck;
constexpr WORD kLoose = kOpLooseCheck;

struct Expect {
    WORD ddmid;
    LONG value;
};

// The DEVMODE is given as a function, so each case builds a fresh one after the defaults have been
// restored.
struct Case {
    const char* what;
    WORD operation;
    std::function<DevmodeBytes(MergeTest&)> devmode;
    std::vector<Expect> expected;
};

// Has the 220 public bytes and no private part, so whatever the merge takes must come from public
// fields. The fields passed are the announced ones.
DevmodeBytes Foreign(DWORD fields) {
    DevmodeBytes d(220, 0);
    d.Fields(fields);
    return d;
}

}  // namespace

TEST_F(MergeTest, PublicFieldsAreTakenWhenAnnouncedSupportedAndValid) {
    const DWORD kFive = DM_ORIENTATION | DM_COPIES | DM_DUPLEX | DM_COLLATE | DM_DEFAULTSOURCE;
    const Case cases[] = {
        {"another driver's DEVMODE",
         kOp,
         [&](MergeTest&) {
             return Foreign(kFive)
                 .Put16(dm::kOrientation, 2)
                 .Put16(dm::kCopies, 3)
                 .Put16(dm::kDuplex, 2)
                 .Put16(dm::kCollate, 1)
                 .Put16(dm::kDefaultSource, 4);
         },
         {{kOrientation, 2},
          {kCopies, 3},
          {kDuplex, 2},
          {kCollate, 1},
          {kDefaultSource, 4},
          {setting::kInputTray, 4}}},
        {"values the model lacks, normal check",
         kOp,
         [&](MergeTest&) {
             // None of these values is offered by the model, so each setting keeps its default. A
             // bad value costs only its own field and does not make the merge fail.
             return Foreign(kFive)
                 .Put16(dm::kOrientation, 5)
                 .Put16(dm::kCopies, 0)
                 .Put16(dm::kDuplex, 3)
                 .Put16(dm::kCollate, 2)
                 .Put16(dm::kDefaultSource, 9);
         },
         {{kOrientation, 1}, {kCopies, 1}, {kDuplex, 1}, {kCollate, 0}, {kDefaultSource, 7}}},
        {"the same values, loose check",
         kLoose,
         [&](MergeTest&) {
             // Only the duplex value 3 and the source 9 get through now. Orientation 5, 0 copies
             // and collate 2 are refused by the loose check as well.
             return Foreign(kFive)
                 .Put16(dm::kOrientation, 5)
                 .Put16(dm::kCopies, 0)
                 .Put16(dm::kDuplex, 3)
                 .Put16(dm::kCollate, 2)
                 .Put16(dm::kDefaultSource, 9);
         },
         {{kOrientation, 1}, {kCopies, 1}, {kDuplex, 3}, {kCollate, 0}, {kDefaultSource, 9}}},
        {"copies above the model's maximum, normal check",
         kOp,
         [&](MergeTest&) { return Foreign(DM_COPIES).Put16(dm::kCopies, 100); },
         {{kCopies, 1}}},
        {"copies above the model's maximum, loose check",
         kLoose,
         [&](MergeTest&) { return Foreign(DM_COPIES).Put16(dm::kCopies, 100); },
         {{kCopies, 100}}},
        {"values without their dmFields bits",
         kOp,
         [&](MergeTest&) {
             // Just the copies are announced. Orientation and duplex hold good values but are
             // ignored, as a field without its bit in dmFields means nothing.
             return Foreign(DM_COPIES).Put16(dm::kOrientation, 2).Put16(dm::kDuplex, 2);
         },
         {{kOrientation, 1}, {kDuplex, 1}}},
        {"a resolution the model lists",
         kOp,
         [&](MergeTest&) {
             return Foreign(DM_PRINTQUALITY | DM_YRESOLUTION)
                 .Put16(dm::kPrintQuality, 1200)
                 .Put16(dm::kYResolution, 1200);
         },
         {{setting::kPrintQuality, 1200}, {setting::kYResolution, 1200}}},
        {"a resolution the model lacks",
         kOp,
         [&](MergeTest&) {
             // 300 is not among the model's resolutions, so both axes stay at the default of 600.
             return Foreign(DM_PRINTQUALITY | DM_YRESOLUTION)
                 .Put16(dm::kPrintQuality, 300)
                 .Put16(dm::kYResolution, 300);
         },
         {{setting::kPrintQuality, 600}, {setting::kYResolution, 600}}},
        {"any positive resolution, loose check, for both axes",
         kLoose,
         [&](MergeTest&) {
             // The loose check accepts 300 and uses it for both axes; the 150 given for the other
             // axis is dropped.
             return Foreign(DM_PRINTQUALITY | DM_YRESOLUTION)
                 .Put16(dm::kPrintQuality, 300)
                 .Put16(dm::kYResolution, 150);
         },
         {{setting::kPrintQuality, 300}, {setting::kYResolution, 300}}},
        {"bitmap TrueType",
         kOp,
         [&](MergeTest&) { return Foreign(DM_TTOPTION).Put16(dm::kTTOption, DMTT_BITMAP); },
         {{setting::kTrueTypeOption, DMTT_BITMAP}, {setting::kTrueTypeHandling, 1}}},
        {"a late field in a DEVMODE of 212 bytes",
         kOp,
         [&](MergeTest&) {
             // dmICMIntent takes bytes 192 to 195 of a DEVMODE, so it lies inside a public part of
             // 212 bytes and counts.
             DevmodeBytes d(212, 0);
             return d.Fields(DM_ICMINTENT).Put32(dm::kIcmIntent, 2);
         },
         {{setting::kIcmIntent, 2}}},
        {"a late field past a DEVMODE of 188 bytes",
         kOp,
         [&](MergeTest&) {
             // The public part ends at 188 and the private one at 196, so the bytes at 192 exist
             // but belong to the private part. Reading them as the intent would give 2; the
             // default of 1 must stay.
             DevmodeBytes d(188, 8);  // the private bytes lie where dmICMIntent would be
             return d.Fields(DM_ICMINTENT).Put32(dm::kIcmIntent, 2);
         },
         {{setting::kIcmIntent, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is reset for each case, since a merge changes it in place and a kept default
        // could otherwise be a leftover of the case before.
        ASSERT_EQ(Ddm_FillDefaults(M(), T(), R(), u"Merge"), 1);
        DevmodeBytes d = c.devmode(*this);
        ASSERT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, c.operation), 1);
        for (const Expect& e : c.expected)
            EXPECT_EQ(Get(e.ddmid), e.value) << std::hex << e.ddmid;
    }
}

TEST_F(MergeTest, ThePrivatePartIsTakenOnlyFromThisModelsCurrentLayout) {
    // Changes the colour mode of an own DEVMODE's private part, then lays its bytes out as the
    // case asks; the target's colour mode (2) shows whether the private part was taken.
    auto privateWithGray = [&]() {
        // Works on a copy, so the target keeps its colour mode of 2. The result is the private
        // part alone, bytes 220 to 1555 of the copy.
        std::vector<BYTE> own = target_;
        LONG gray = 1;
        ULONGLONG slot = static_cast<ULONGLONG>(gray);
        // Ddm_SetValue is expected to answer 0 here, unlike Ddm_FillDefaults, whose expected
        // answer is 1.
        EXPECT_EQ(Ddm_SetValue(kColorMode, own.data(), R(), kDdmUint16, 2, &slot), 0);
        return std::vector<BYTE>(own.begin() + kPublicDevmodeSize, own.begin() + 1556);
    };
    // size and extra are what the DEVMODE claims, and privateAt is where the private bytes are
    // laid. A modelName replaces the name inside the private part, and null leaves this model's
    // own.
    struct PrivateCase {
        const char* what;
        WORD size;
        WORD extra;
        size_t privateAt;
        const char16_t* modelName;
        LONG colourMode;
    };
    // More private bytes than the 1336 of the driver's DEVMODE do no harm, as the JobDevmode row
    // with 5244 shows. A different name, a public part of 212 bytes or too few private bytes each
    // make the merge leave the private part alone.
    const PrivateCase cases[] = {
        {"this model's DEVMODE", 220, 1336, 220, nullptr, 1},
        {"a JobDevmode of this model", 220, 5244, 220, nullptr, 1},
        {"another model's DEVMODE", 220, 1336, 220, u"Other Model", 2},
        {"a 212-byte public part before the private one", 212, 1336, 212, nullptr, 2},
        {"a private part longer than dmDriverExtra says", 220, 100, 220, nullptr, 2},
    };
    for (const PrivateCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Ddm_FillDefaults(M(), T(), R(), u"Merge"), 1);
        DevmodeBytes d(c.size, c.extra);
        d.Fields(DM_ORIENTATION).Put16(dm::kOrientation, 2);
        const std::vector<BYTE> part = privateWithGray();
        // Limits the copy to the DEVMODE's real length. With dmDriverExtra at 100, only 100 of the
        // 1336 private bytes fit, and copying the rest would write past the buffer.
        const size_t fits = std::min(part.size(), d.bytes().size() - c.privateAt);
        std::memcpy(d.bytes().data() + c.privateAt, part.data(), fits);
        if (c.modelName) {
            std::u16string name(c.modelName);
            // Padding with zeros to 32 characters overwrites the whole name field, so nothing of
            // this model's name is left behind the shorter one. The name lies 4 bytes into the
            // private part.
            name.resize(32);
            d.Text(c.privateAt + 4, name);
        }
        ASSERT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, kOp), 1);
        EXPECT_EQ(Get(kColorMode), c.colourMode);
        EXPECT_EQ(Get(kOrientation), 2);  // public fields are merged either way
    }
}

TEST_F(MergeTest, ADevmodeTooShortChangesNothingButTheEnforcedValues) {
    // The orientation and duplex values do lie within these 156 bytes. The merge ignores them all
    // the same, because the DEVMODE as a whole is too short.
    DevmodeBytes d(156, 0);
    d.Fields(DM_ORIENTATION | DM_DUPLEX).Put16(dm::kOrientation, 2).Put16(dm::kDuplex, 2);
    const std::vector<BYTE> before = target_;
    ASSERT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, kOp), 1);
    // A DEVMODE that is too short is no error: the answer is 1 and the target is the same byte for
    // byte.
    EXPECT_EQ(target_, before);

    Configure("[VQ_Merge_1]\nduplex.enforced=1\n");
    ASSERT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, kOp), 1);
    // The enforced duplex is applied although nothing was merged, while the orientation asked for
    // in the DEVMODE is still ignored.
    EXPECT_EQ(Get(kOrientation), 1);
    EXPECT_EQ(Get(kDuplex), 2);  // configured 1 is 2-sided
}

TEST_F(MergeTest, EnforcedValuesHaveTheLastWord) {
    Configure("[VQ_Merge_1]\nduplex.enforced=0\n");
    // The DEVMODE asks for two-sided with a valid value that the merge would take. The configured
    // 0, one-sided, must replace it, so enforced values have to be applied after the fields.
    DevmodeBytes d = Foreign(DM_DUPLEX).Put16(dm::kDuplex, 2);
    ASSERT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, kOp), 1);
    EXPECT_EQ(Get(kDuplex), 1);
}

TEST_F(MergeTest, ScaleCountsOnlyWhereTheOwnPrivatePartSaysSo) {
    for (const LONG inUse : {0, 1}) {
        SCOPED_TRACE(inUse);
        ASSERT_EQ(Ddm_FillDefaults(M(), T(), R(), u"Merge"), 1);
        // The flag is set in the target first so that Own() carries it in its private part. The
        // defaults are then filled in again before the merge, and the flag can reach the result
        // through the DEVMODE alone.
        Set(setting::kScaleInUse, kDdmFlag32, inUse);
        DevmodeBytes d = Own();
        // Offset 72 is dmFields. Writing it directly leaves DM_SCALE as the one announced field.
        d.Put32(72, DM_SCALE).Put16(dm::kScale, 50);
        ASSERT_EQ(Ddm_FillDefaults(M(), T(), R(), u"Merge"), 1);
        ASSERT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, kOp), 1);
        // With the flag at 0 the announced scale of 50 is ignored and 100 stays. The DM_SCALE bit
        // in the result follows the same decision.
        EXPECT_EQ(Get(setting::kScale), inUse ? 50 : 100);
        EXPECT_EQ((Get(kFields) & DM_SCALE) != 0, inUse == 1);
    }
}

TEST_F(MergeTest, DependentSettingsFollowTheMergedValues) {
    DevmodeBytes d = Foreign(DM_DEFAULTSOURCE).Put16(dm::kDefaultSource, DMBIN_FORMSOURCE);
    // Both settings are put into the target before the merge, because the public-only DEVMODE has
    // no private part to bring them.
    Set(setting::kInputTray, kDdmUint16, 1);
    Set(setting::kMonochromeOnly, kDdmByte, 1);
    // The loose check lets the form source through, as it did source 9 in the field cases above.
    ASSERT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, kLoose), 1);
    EXPECT_EQ(Get(kDefaultSource), DMBIN_FORMSOURCE);
    EXPECT_EQ(Get(setting::kInputTray), 1);          // the form source leaves the tray alone
    EXPECT_EQ(Get(kColorMode), 1);                   // a monochrome-only printer prints grey
    EXPECT_EQ(Get(setting::kColor), DMCOLOR_COLOR);  // 345 is not 1
    EXPECT_EQ(Get(setting::kIcmMethod), DMICMMETHOD_NONE);
    EXPECT_TRUE(Get(kFields) & DM_COLOR);
    EXPECT_TRUE(Get(kFields) & DM_ICMMETHOD);
}

TEST_F(MergeTest, PapersResolveAgainstFormsAndModelPapers) {
    ASSERT_EQ(AddForm(u"Photo 4x6", 101600, 152400), 0u);  // form 119
    ASSERT_EQ(AddForm(u"Poster", 500000, 700000), 0u);     // beyond the user-size limits
    ASSERT_EQ(AddForm(u"Card", 120000, 180000), 0u);       // within them
    // code, width, length and name are what the target must hold after the merge. fieldsSet and
    // fieldsClear list bits that must be on or off in its dmFields, and bits in neither are not
    // checked.
    struct PaperCase {
        const char* what;
        std::function<DevmodeBytes()> devmode;
        LONG acceptsUserSize;
        LONG code, width, length;
        std::u16string name;
        DWORD fieldsSet, fieldsClear;
    };
    // The inner function copies its captures, but name is a view and keeps pointing at the
    // caller's characters. The string literals passed below last for the whole program, so it is
    // still valid when the case runs.
    auto request = [](DWORD fields, SHORT code, SHORT width, SHORT length,
                      std::u16string_view name) {
        return [=] {
            DevmodeBytes d(220, 0);
            d.Fields(fields)
                .Put16(dm::kPaperSize, code)
                .Put16(dm::kPaperWidth, width)
                .Put16(dm::kPaperLength, length)
                .Text(dm::kFormName, name);
            return d;
        };
    };
    const DWORD kBySize = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    // The first two rows differ only in whether the printer takes user sizes: the same 2100 by
    // 2970 is then kept as code 256 or matched to A4, code 9. Card becomes a user size of 1200 by
    // 1800 although that setting is 0. Poster, at 5000 by 7000, exceeds the limits, and the
    // default A4 stays.
    const PaperCase cases[] = {
        {"a size the printer takes as given", request(kBySize, 256, 2100, 2970, u""), 1, 256, 2100,
         2970, u"A4", DM_PAPERLENGTH | DM_PAPERWIDTH, DM_FORMNAME},
        {"the same size, found among the forms", request(kBySize, 256, 2100, 2970, u""), 0, 9, 2100,
         2970, u"A4", DM_PAPERSIZE, 0},
        {"a form name", request(DM_FORMNAME, 0, 0, 0, u"A5"), 0, 11, 1480, 2100, u"A5", DM_FORMNAME,
         0},
        {"a form number", request(DM_PAPERSIZE, 1, 0, 0, u""), 0, 1, 2159, 2794, u"Letter",
         DM_PAPERSIZE, 0},
        {"a built-in form the model lacks", request(DM_PAPERSIZE, 3, 0, 0, u""), 0, 3, 2794, 4318,
         u"Tabloid", DM_PAPERSIZE, 0},
        {"a user form named like a model paper", request(DM_FORMNAME, 0, 0, 0, u"Photo 4x6"), 0,
         119, 1016, 1524, u"Photo 4x6", DM_FORMNAME, 0},
        {"a user form within the user-size limits", request(DM_FORMNAME, 0, 0, 0, u"Card"), 0, 256,
         1200, 1800, u"A4", DM_PAPERLENGTH | DM_PAPERWIDTH, DM_FORMNAME},
        {"a user form beyond them", request(DM_FORMNAME, 0, 0, 0, u"Poster"), 0, 9, 2100, 2970,
         u"A4", 0, 0},
        {"a form name filling its field without terminator",
         request(DM_FORMNAME, 0, 0, 0, u"A5ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"), 0, 9, 2100, 2970,
         u"A4", 0, 0},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Ddm_FillDefaults(M(), T(), R(), u"Merge"), 1);
        // Has to come after the defaults, which would overwrite it.
        Set(setting::kAcceptsUserPaper, kDdmFlag32, c.acceptsUserSize);
        DevmodeBytes d = c.devmode();
        if (c.name.size() == 32) d.Put16(166, 0x4141);  // dmLogPixels right behind the name
        ASSERT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, kOp), 1);
        EXPECT_EQ(Get(setting::kPaperSize), c.code);
        EXPECT_EQ(Get(setting::kPaperWidth), c.width);
        EXPECT_EQ(Get(setting::kPaperLength), c.length);
        EXPECT_EQ(FormName(), c.name);
        // Compares with the whole mask, so each listed bit must be set and not just one of them.
        EXPECT_EQ(Get(kFields) & c.fieldsSet, LONG(c.fieldsSet));
        EXPECT_EQ(Get(kFields) & c.fieldsClear, 0);
    }
}

TEST_F(MergeTest, TheFormNameFollowsThePaperInPlace) {
    Set(setting::kPaperSize, kDdmInt16, 11);
    // Starts from the paper code: 11 gives the form name A5 and also brings the width in line,
    // from A4's to 1480.
    ASSERT_EQ(Dmv_SyncFormName(M(), printer_, T(), R()), 1);
    EXPECT_EQ(FormName(), u"A5");
    EXPECT_EQ(Get(setting::kPaperWidth), 1480);

    // A model paper no form has: in place, the printer's default paper would be taken, and this
    // printer has no DEVMODE of its own.
    Set(setting::kPaperSize, kDdmInt16, merge_model::kPhoto);
    EXPECT_EQ(Dmv_SyncFormName(M(), printer_, T(), R()), 0);
}

TEST_F(MergeTest, ThePrintersDevmodeLoadsWithTheEnforcedValues) {
    Configure("[VQ_Merge_1]\nduplex.enforced=1\n");
    // Starts at -1, which is neither success nor failure, so the value checked later must have
    // been written by the call.
    int ok = -1;
    std::vector<BYTE> loaded(kSettingsContainerSize);
    PRINTER_INFO_2W* info = Dmv_LoadPrinterDevmode(printer_, M(), loaded.data(), R(), &ok);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ok, 1);
    // The DEVMODE pointer leads into the caller's container, not into the returned block. That is
    // why the settings can still be read after the block is freed, and why the container must
    // outlive any use of the pointer.
    EXPECT_EQ(info->pDevMode, reinterpret_cast<DEVMODEW*>(loaded.data()));
    EXPECT_EQ(std::u16string(info->pPrinterName), u"Merge");
    GlobalFree(info);
    LONG duplex = 0, paper = 0;
    EXPECT_EQ(Ddm_GetInt(kDuplex, loaded.data(), R(), &duplex), 1);
    EXPECT_EQ(Ddm_GetInt(setting::kPaperSize, loaded.data(), R(), &paper), 1);
    // The configured 1 stands for two-sided, DEVMODE value 2, and overrides the default duplex.
    EXPECT_EQ(duplex, 2);
    EXPECT_EQ(paper, 9);

    // Without a container there is nowhere to load to: the call returns null and sets the result
    // to 0, so there is no block to free.
    EXPECT_EQ(Dmv_LoadPrinterDevmode(printer_, M(), nullptr, R(), &ok), nullptr);
    EXPECT_EQ(ok, 0);
}

// Without a DEVMODE of the printer's own, the loaded DEVMODE is the defaults exactly as converting
// them hands them over, the enforced values applied; the rest of the caller's container stays.
TEST_F(MergeTest, APrinterWithoutADevmodeLoadsItsDefaultsAsConverted) {
    Configure("[VQ_Merge_1]\nduplex.enforced=1\n");
    std::vector<BYTE> defaults(kSettingsContainerSize);
    ASSERT_EQ(Ddm_FillDefaults(M(), defaults.data(), nullptr, u"Merge"), 1);
    // The fill of 0xA5 is the same as in the container loaded below. Converting writes the
    // DEVMODE's bytes, so the comparison of the whole containers also covers those behind it,
    // which must keep the fill.
    std::vector<BYTE> expected(kSettingsContainerSize, 0xA5);
    // Both runs start from equal copies of the record, as applying the enforced settings may
    // change the record as well as the DEVMODE.
    std::vector<BYTE> expectedRecord(record_);
    LONG size = kDriverDevmodeSize;
    ASSERT_EQ(Dmv_ConvertDevMode(u"Merge", M(), reinterpret_cast<DEVMODEW*>(defaults.data()),
                                 reinterpret_cast<DEVMODEW*>(expected.data()), &size, kCdmConvert),
              kConvertKept);
    // Repeats by hand the step that the load is expected to make after converting. The order
    // matters, since the enforced duplex has to end up on top of the defaults.
    Cfg_ApplySpecialSettings(static_cast<const SpecialSettings*>(M()->specialSettings),
                             expected.data(), expectedRecord.data(), kCfgModeEnforced);

    std::vector<BYTE> loaded(kSettingsContainerSize, 0xA5);
    std::vector<BYTE> loadedRecord(record_);
    int ok = -1;
    PRINTER_INFO_2W* info =
        Dmv_LoadPrinterDevmode(printer_, M(), loaded.data(), loadedRecord.data(), &ok);
    ASSERT_NE(info, nullptr);
    GlobalFree(info);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(loaded == expected);
    EXPECT_TRUE(loadedRecord == expectedRecord);
}

// A stored DEVMODE of this driver loads as stored; another driver's is replaced by the model's
// defaults, as the conversion of stored DEVMODEs decides.
TEST_F(MergeTest, AStoredDevmodeLoadsThroughTheConversion) {
    // Sets two-sided in the target before Own() is called, so the stored DEVMODE of this driver
    // carries a value other than the default.
    Set(kDuplex, kDdmInt16, 2);
    struct StoredCase {
        const char16_t* printer;
        std::vector<BYTE> devmode;
        LONG duplex;
    };
    std::vector<BYTE> defaults(kSettingsContainerSize);
    ASSERT_EQ(Ddm_FillDefaults(M(), defaults.data(), nullptr, u"Foreign"), 1);
    LONG defaultDuplex = -1;
    Ddm_GetInt(kDuplex, defaults.data(), R(), &defaultDuplex);
    // Were the default also 2, the foreign DEVMODE's own value and the model's default would look
    // alike and the second case would prove nothing.
    ASSERT_NE(defaultDuplex, 2);
    const StoredCase cases[] = {
        {u"Own", Own().bytes(), 2},
        {u"Foreign", Foreign(DM_DUPLEX).Put16(dm::kDuplex, 2).bytes(), defaultDuplex},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.printer));
        // Each case adds a printer with its own stored DEVMODE, both with the same data file, so
        // the origin of the DEVMODE is what differs.
        plat::PrinterSetup setup;
        setup.name = c.printer;
        setup.dataFile = u"VQMERGE.DDD";
        setup.devmode = c.devmode;
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(setup.name.data(), &printer, nullptr));
        std::vector<BYTE> loaded(kSettingsContainerSize);
        int ok = -1;
        PRINTER_INFO_2W* info = Dmv_LoadPrinterDevmode(printer, M(), loaded.data(), R(), &ok);
        EXPECT_EQ(ok, 1);
        // From here on the checks do not stop the test, so the handle is closed on a failure too.
        // For the same reason the block is freed only if there is one.
        EXPECT_NE(info, nullptr);
        LONG duplex = 0;
        Ddm_GetInt(kDuplex, loaded.data(), R(), &duplex);
        EXPECT_EQ(duplex, c.duplex);
        if (info) GlobalFree(info);
        ClosePrinter(printer);
    }
}

TEST_F(MergeTest, DevQueryPrintAcceptsOnlyThisDriversDevmodes) {
    EXPECT_EQ(Dmv_CheckDevQueryPrint(Own().get()), 1);
    DevmodeBytes foreign(220, 0);
    EXPECT_EQ(Dmv_CheckDevQueryPrint(foreign.get()), 0);
    DevmodeBytes old = Own();
    // The first word of the private part, at offset 220, holds the layout version. With 0x5003
    // there the DEVMODE is refused, though the rest is as this driver writes it; a DEVMODE with no
    // private part is refused as well.
    old.Put16(kPublicDevmodeSize, 0x5003);
    EXPECT_EQ(Dmv_CheckDevQueryPrint(old.get()), 0);
    EXPECT_EQ(Dmv_CheckDevQueryPrint(nullptr), 0);
}

TEST_F(MergeTest, MissingRecordsFailAndAMissingDevmodeIsNothingToMerge) {
    DevmodeBytes d = Foreign(DM_ORIENTATION);
    EXPECT_EQ(Dmv_MergeDevmode(M(), nullptr, d.get(), R(), printer_, kOp), 0);
    EXPECT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), nullptr, printer_, kOp), 0);
    // Nothing to merge counts as success, whereas a missing target or record makes the call answer
    // 0.
    EXPECT_EQ(Dmv_MergeDevmode(M(), T(), nullptr, R(), printer_, kOp), 1);
    EXPECT_EQ(Dmv_MergeDevmode(M(), T(), d.get(), R(), printer_, 4), 1);  // no field passes
    EXPECT_EQ(Get(kOrientation), 1);
}

// The defaults table over the sample model: the groups against the identifier table, every
// listed default after a fill (expected values worked out from the model's description and the
// handlers' rules), fills of one record, failed groups, single defaults, resets, the checks of
// operations 2 and 16, the handlers' list answers, and the supported DEVMODE fields.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "build_paths.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/feature_defaults.h"
#include "core/storage/stamp_store.h"
#include "modelgen/sample_model.h"
#include "plat/facts.h"
#include "plat/machine.h"
#include "setting_ids.h"
#include "settings_test_support.h"

namespace {

// The sample model's default annotation size in points, which its font holds as its height.
constexpr LONG kAnnotationPoints = 24;

using namespace setting;
using Expected = std::variant<LONG, std::u16string>;

constexpr DWORD kAllFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES |
                             DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX |
                             DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_FORMNAME |
                             DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
constexpr DWORD kIcmFields = DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE;
constexpr LONG kDpi600 = (600 << 16) | 600;

// What a fill gives the sample model "P 5000/X-1" for printer "Office Colour" in the United
// States on Windows 7. The stamp font is the stamp store's default font; every other listed
// setting not named here reads 0 or an empty text.
std::map<WORD, Expected> SampleDefaultsInTheUnitedStates() {
    std::map<WORD, Expected> e = {
        // PrinterDataRecord.
        {0x1007, LONG{1}},  // duplex unit: the model's default item "Installed"
        {0x1104, LONG{4}},  // paper series: the country's inch series replaces the model's AB
        {0x1411, LONG{modelgen::kSampleModelCode}},
        {kPrinterDataSize, LONG{4744}},
        {kPrinterDataLayoutId, LONG{0x218C}},
        {kPrinterDataVersion, LONG{0x5110}},
        // DEVMODE, public part.
        {kDeviceName, u"Office Colour"},
        {kSpecVersion, LONG{0x0401}},
        {kDriverVersion, LONG{0x5110}},
        {kDevmodeSize, LONG{220}},
        {kDriverExtra, LONG{1336}},
        {kFields, static_cast<LONG>(kAllFields)},
        // The model gives no orientation or page count: the driver's own stand. Its scale's
        // default is the driver's own too.
        {kOrientation, LONG{DMORIENT_PORTRAIT}},
        {kScale, LONG{100}},
        {kNupCount, LONG{1}},
        {kPaperSize, LONG{DMPAPER_LETTER}},  // a letter country overrides the model's A4
        {kPaperLength, LONG{2794}},
        {kPaperWidth, LONG{2159}},
        {kOrientation, LONG{DMORIENT_PORTRAIT}},
        {kCopies, LONG{1}},
        {kResolution, kDpi600},
        {kColor, LONG{DMCOLOR_COLOR}},  // colour mode "Auto Color" is not greyscale
        {kDuplex, LONG{1}},
        {kFormName, u"Letter"},
        {kIcmMethod, LONG{1}},
        // DEVMODE, private part.
        {kPrivateVersion, LONG{0x5110}},
        {kLayoutId, LONG{0x218C}},
        {kModelName, u"P 5000/X-1"},
        {0x0106, LONG{267}},     // output paper: "Same as Paper Size"
        {0x000d, LONG{7}},       // dmDefaultSource: "Auto Select"
        {0x0109, LONG{7}},       // input tray: "Auto Select"
        {0x014a, LONG{1}},       // image compression: "Auto", lossless for each image
        {0x0180, LONG{0x1001}},  // default device font: Courier's id
        {0x0181, LONG{120}},     // its size, 12 points
        {0x019a, LONG{9}},       // cover paper: A4
        {0x019b, LONG{9}},       // insert paper: A4
        {0x0184, LONG{1}},       // the bypass tray's paper type: plain, the first medium
        {0x01c5, LONG{48}},      // the automatic selection's: none, left to the printer
        {0x0504, LONG{1}},       // its bit stays clear, which this setting reads as 1
        {0x0107, LONG{25}},      // zoom: the first item of its range, used only by hand
        {0x0720, LONG{1}},       // the margins' paper: Letter, the first of the list
        {0x0127, LONG{1}},       // pages per sheet: one
        {0x0108, LONG{1}},       // page order: "Left to Right", the first of the list
        {0x0128, LONG{0x0202}},  // a poster of 2 x 2 pages
        {0x0143, LONG{5}},       // five sheets a signature, its range's third item
        {0x010f, LONG{257}},     // print quality: "Standard"
        // Each colour's density rows (cyan, magenta, yellow, black) reach their fourth cell:
        // the bit of code 0 in the row's byte.
        {0x0188, LONG{8}},
        {0x0189, LONG{2048}},
        {0x018a, LONG{524288}},
        {0x018b, LONG{8}},
        {0x018c, LONG{2048}},
        {0x018d, LONG{524288}},
        {0x018e, LONG{8}},
        {0x018f, LONG{2048}},
        {0x0190, LONG{524288}},
        {0x0191, LONG{8}},
        {0x0192, LONG{2048}},
        {0x0193, LONG{524288}},
        // The watermark's choices start at red, centred, 72 points, regular weight.
        {0x012c, LONG{1}},
        {0x012f, LONG{0x202}},
        {0x0132, LONG{72}},
        {0x0133, LONG{FW_NORMAL}},
        // Each annotation item, when switched on, prints at the top left.
        {0x015f, LONG{0x101}},
        {0x0160, LONG{0x101}},
        {0x0161, LONG{0x101}},
        {0x0162, LONG{0x101}},
        {0x0163, LONG{0x101}},
        {0x0164, LONG{0x101}},
        // DeviceRecord.
        {kDeviceVersion, LONG{0x5110}},
        {0x0740, LONG{1000}},  // an image watermark's scale: 100 percent
        {0x0747, LONG{2100}},  // the user-defined size's width and length: their range's
        {0x0748, LONG{2970}},  // third items
        // PrinterDataRecord: the Options page's trays 1-3 (rows 0-2 of the tray table) hold
        // A4, fed short edge first, of plain paper; the tray shown is tray 1.
        {0x1801, LONG{9}},
        {0x1802, LONG{9}},
        {0x1803, LONG{9}},
        {0x1810, LONG{1}},
        {0x1811, LONG{1}},
        {0x1812, LONG{1}},
        {0x181f, LONG{1}},
        {0x1820, LONG{1}},
        {0x1821, LONG{1}},
        {0x2010, LONG{1}},
    };
    // The stamp font's face and weight are views into that font.
    LOGFONTW font{};
    Usr_DefaultStampFont(&font);
    e[kStampFontFace] = std::u16string(font.lfFaceName);
    // The model's annotation size (24 points) is written into the font after it.
    e[0x0167] = LONG{kAnnotationPoints};
    e[0x0168] = LONG{font.lfWeight};
    // The twenty user paper slots start as A4, named "Custom" and their number.
    for (WORD slot = 0; slot < 20; ++slot) {
        e[kSlotWidth + slot] = LONG{2100};
        e[kSlotLength + slot] = LONG{2970};
        e[kSlotName + slot] = u"Custom" + plat::FromUtf8(std::to_string(slot + 1));
    }
    return e;
}

class SampleDefaults : public SettingsTest {
  protected:
    // Every entry of every group, read back and compared with what `expected` lists.
    void ExpectEveryListedDefault(const std::map<WORD, Expected>& expected) {
        size_t checked = 0;
        for (int g = 0; g < kDefaultGroupCount; ++g) {
            const DefaultEntry* entries = nullptr;
            WORD count = 0;
            ASSERT_EQ(Ddm_GetDefaultGroup(g, &entries, &count, nullptr), 1);
            for (WORD i = 0; i < count; ++i, ++checked) {
                const WORD id = entries[i].ddmid;
                SCOPED_TRACE(testing::Message() << "DDMID 0x" << std::hex << id);
                WORD type = 0;
                LONG length = 0;
                ULONGLONG value = 0;
                ASSERT_EQ(Ddm_GetValue(id, C(), P(), &type, &length, &value), kDdmOk);
                const auto it = expected.find(id);
                if (type == kDdmFont) {
                    LOGFONTW font{};
                    Usr_DefaultStampFont(&font);
                    font.lfHeight = kAnnotationPoints;
                    EXPECT_EQ(std::memcmp(Ddm_SlotPointer(&value), &font, kLogFontSize), 0);
                } else if (type == kDdmText) {
                    const std::u16string want =
                        it == expected.end() ? u"" : std::get<std::u16string>(it->second);
                    EXPECT_EQ(static_cast<const WCHAR*>(Ddm_SlotPointer(&value)), want);
                } else {
                    const LONG want = it == expected.end() ? 0 : std::get<LONG>(it->second);
                    EXPECT_EQ(Ddm_ValueToInt(type, &value), want);
                }
            }
        }
        EXPECT_EQ(checked, 710u);
    }
};

TEST(DefaultGroups, ListTheIdentifierTablesSettingsOfTheirRange) {
    struct Group {
        WORD count, target, first, last;
    };
    const Group groups[kDefaultGroupCount] = {
        {74, 2, 0x1001, 0x110A},  {32, 2, 0x1201, 0x1220}, {76, 2, 0x1401, 0x1453},
        {175, 2, 0x1601, 0x2021}, {23, 0, 0x0001, 0x0019}, {45, 0, 0x0101, 0x012F},
        {34, 0, 0x0130, 0x015F},  {36, 0, 0x0160, 0x018F}, {27, 0, 0x0190, 0x01BF},
        {19, 0, 0x01C0, 0x01D3},  {95, 0, 0x0501, 0x0560}, {74, 1, 0x0701, 0x0749},
    };
    for (int g = 0; g < kDefaultGroupCount; ++g) {
        SCOPED_TRACE(g);
        const DefaultEntry* entries = nullptr;
        WORD count = 0, target = 9;
        ASSERT_EQ(Ddm_GetDefaultGroup(g, &entries, &count, &target), 1);
        EXPECT_EQ(count, groups[g].count);
        EXPECT_EQ(target, groups[g].target);
        for (WORD i = 0; i < count; ++i) {
            EXPECT_GE(entries[i].ddmid, groups[g].first);
            EXPECT_LE(entries[i].ddmid, groups[g].last);
            // Ascending; the user paper length alone stands twice.
            if (i == 0) continue;
            if (entries[i].ddmid == entries[i - 1].ddmid) {
                EXPECT_EQ(entries[i].ddmid, kUserPaperLength);
            } else {
                EXPECT_GT(entries[i].ddmid, entries[i - 1].ddmid);
            }
        }
    }
    const DefaultEntry* entries = nullptr;
    WORD count = 7;
    EXPECT_EQ(Ddm_GetDefaultGroup(kDefaultGroupCount, &entries, &count, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(entries, nullptr);
    // Settings of the table that have no default, and a number that is no setting.
    for (WORD id : {20,  21,  304,  309,  310,  312,  319,  329,  362,  372,
                    442, 466, 1295, 5633, 5654, 6190, 6219, 6265, 6294, 0x0121}) {
        EXPECT_EQ(Ddm_FindDefaultEntry(id), nullptr) << id;
    }
    ASSERT_NE(Ddm_FindDefaultEntry(kPrinterDataSize), nullptr);
    EXPECT_EQ(Ddm_FindDefaultEntry(kPrinterDataSize)->handler->callback, nullptr);
    EXPECT_EQ(Ddm_FindDefaultEntry(setting::kInputTray)->handler, nullptr);  // the model's alone
}

TEST_F(SampleDefaults, FillWritesEveryListedDefault) {
    ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office Colour"), 1);
    ExpectEveryListedDefault(SampleDefaultsInTheUnitedStates());
}

TEST_F(SampleDefaults, PaperAndPaperSeriesFollowTheCountry) {
    plat::SetLocale(plat::JapanLocale());
    ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), u"Office Colour"), 1);
    std::map<WORD, Expected> expected = SampleDefaultsInTheUnitedStates();
    expected[kPaperSize] = LONG{DMPAPER_A4};  // the model's own default item
    expected[kPaperLength] = LONG{2970};
    expected[kPaperWidth] = LONG{2100};
    expected[kFormName] = u"A4";
    expected[0x1104] = LONG{1};  // the AB series
    ExpectEveryListedDefault(expected);
}

TEST_F(SampleDefaults, FillTouchesOnlyTheRecordsGiven) {
    std::fill(container_.begin(), container_.end(), BYTE{0x5A});
    const std::vector<BYTE> untouched = container_;
    ASSERT_EQ(Ddm_FillDefaults(Model(), nullptr, P(), kNoPrinterName), 1);
    EXPECT_EQ(container_, untouched);
    EXPECT_EQ(Int(kPrinterDataSize), 4744);

    std::fill(printer_.begin(), printer_.end(), BYTE{0x5A});
    const std::vector<BYTE> record = printer_;
    ASSERT_EQ(Ddm_FillDefaults(Model(), C(), nullptr, kNoPrinterName), 1);
    EXPECT_EQ(printer_, record);
    EXPECT_EQ(Text(kDeviceName), u"DummyName");
    EXPECT_EQ(Int(kDeviceVersion), 0x5110);
}

TEST_F(SampleDefaults, AFailedGroupFailsTheFillThoughLaterGroupsSucceed) {
    // Without a printer name the device name has no default, which ends the public part's
    // group; the private part, the bit settings and the DeviceRecord still fill.
    EXPECT_EQ(Ddm_FillDefaults(Model(), C(), P(), nullptr), 0);
    EXPECT_EQ(Int(kCopies), 0);
    EXPECT_EQ(Int(kPrivateVersion), 0x5110);
    EXPECT_EQ(Int(kDeviceVersion), 0x5110);
    EXPECT_EQ(Int(kPrinterDataSize), 4744);
}

TEST_F(SampleDefaults, DeviceNameKeepsItsFirstThirtyOneCharacters) {
    const std::u16string name = u"A printer name of forty characters (40).";
    ASSERT_EQ(name.size(), 40u);
    ASSERT_EQ(Ddm_FillDefaults(Model(), C(), P(), name.c_str()), 1);
    EXPECT_EQ(Text(kDeviceName), name.substr(0, 31));
}

TEST_F(SampleDefaults, SingleDefaults) {
    struct Case {
        WORD ddmid;
        int result;
        LONG value;
    };
    const Case cases[] = {
        {kCopies, kDefaultFound, 1},
        {kResolution, kDefaultFound, kDpi600},
        {kPrinterDataSize, kDefaultFound, 4744},
        {kColor, kDefaultFound, DMCOLOR_COLOR},
        {kColorAdjustMask, kDefaultNotInModel, 0},  // no handler, not in the model
        {kPrintQuality, kDefaultUnavailable, 0},    // no entry
        {kDeviceName, kDefaultUnavailable, 0},      // no printer name to take it from
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ddmid);
        ULONGLONG slot = 0;
        WORD type = 0;
        LONG size = 0;
        ASSERT_EQ(Ddm_GetDefault(Model(), c.ddmid, &type, &size, &slot), c.result);
        if (c.result != kDefaultFound) continue;
        EXPECT_EQ(Ddm_ValueToInt(type, &slot), c.value);
        EXPECT_EQ(Ddm_FreeDefault(c.ddmid, &slot, type), 1);
    }
    ULONGLONG slot = 0;
    WORD type = 0;
    LONG size = 0;
    ASSERT_EQ(Ddm_GetDefault(Model(), kModelName, &type, &size, &slot), kDefaultFound);
    EXPECT_EQ(type, kDdmText);
    EXPECT_EQ(size, 22);
    EXPECT_EQ(static_cast<const WCHAR*>(Ddm_SlotPointer(&slot)), std::u16string(u"P 5000/X-1"));
    EXPECT_EQ(Ddm_FreeDefault(kModelName, &slot, type), 1);
}

TEST_F(SampleDefaults, ResetWritesTheDefaultOrLeavesASettingWithoutOne) {
    SetInt(kCopies, kDdmInt16, 5);
    SetInt(kColorAdjustMask, kDdmUint32, 9);
    SetText(kDeviceName, u"Kept");
    EXPECT_EQ(Ddm_ResetToDefault(Model(), C(), kCopies, P()), 1);
    EXPECT_EQ(Ddm_ResetToDefault(Model(), C(), kColorAdjustMask, P()), 1);
    EXPECT_EQ(Ddm_ResetToDefault(Model(), C(), kDeviceName, P()), 1);
    EXPECT_EQ(Int(kCopies), 1);
    EXPECT_EQ(Int(kColorAdjustMask), 9);
    EXPECT_EQ(Text(kDeviceName), u"Kept");
    // A default that cannot be written: no container.
    EXPECT_EQ(Ddm_ResetToDefault(Model(), nullptr, kCopies, P()), 0);
}

TEST_F(SampleDefaults, ChecksOfOperationsTwoAndSixteen) {
    struct Case {
        WORD ddmid;
        WORD type;
        LONG value;
        int check;  // operation 2
        int loose;  // operation 16
    };
    const Case cases[] = {
        {kDevmodeSize, kDdmUint16, 220, 1, 1},
        {kDevmodeSize, kDdmUint16, 1556, 1, 1},
        {kDevmodeSize, kDdmUint16, 188, 0, 0},
        {kDriverExtra, kDdmUint16, 5244, 1, 1},
        {kDriverExtra, kDdmUint16, 1337, 0, 0},
        {kSpecVersion, kDdmUint16, 0x0400, 0, 0},
        {kCopies, kDdmInt16, 0, 0, 0},
        {kCopies, kDdmInt16, 999, 1, 1},  // the model's maximum
        {kCopies, kDdmInt16, 1000, 0, 1},
        {kCopies, kDdmInt16, -1, 0, 0},      // 65535 unsigned
        {kOrientation, kDdmInt16, 2, 1, 1},  // no feature in the model: the handler decides
        {kOrientation, kDdmInt16, 3, 0, 0},
        {kScale, kDdmInt16, 0, 0, 0},
        {kDefaultSource, kDdmInt16, 99, 0, 1},  // not the model's, but plausible
        {kDuplex, kDdmInt16, 3, 1, 1},
        {kDuplex, kDdmInt16, 4, 0, 0},
        {kPaperSize, kDdmInt16, DMPAPER_A4, 1, 0},  // a loose check refuses every paper
        {kPaperSize, kDdmInt16, 10, 0, 0},
        {kColor, kDdmInt16, 2, 1, 1},
        {kColor, kDdmInt16, 3, 0, 0},
        {kTrueTypeOption, kDdmInt16, 4, 1, 1},
        {kCollate, kDdmInt16, 2, 0, 0},
        {kIcmMethod, kDdmUint32, 7, 0, 0},
        {kIcmIntent, kDdmUint32, 4, 1, 1},
        {kMediaType, kDdmUint32, 77, 0, 1},  // any value passes the loose check
        {kFields, kDdmUint32, static_cast<LONG>(kAllFields), 0, 0},  // never valid
        {kResolution, kDdmUint32, (1200 << 16) | 1200, 1, 1},        // the model's values
        {kResolution, kDdmUint32, (300 << 16) | 300, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "DDMID " << c.ddmid << " value " << c.value);
        SetInt(c.ddmid, c.type, c.value);
        EXPECT_EQ(Ddm_ValidateValue(Model(), c.ddmid, C(), P(), kOpCheck), c.check);
        EXPECT_EQ(Ddm_ValidateValue(Model(), c.ddmid, C(), P(), kOpLooseCheck), c.loose);
    }
    SetText(kModelName, u"P 5000/X-1");
    EXPECT_EQ(Ddm_ValidateValue(Model(), kModelName, C(), P(), kOpCheck), 1);
    SetText(kModelName, u"P 5000");
    EXPECT_EQ(Ddm_ValidateValue(Model(), kModelName, C(), P(), kOpCheck), 0);
    SetText(kDeviceName, u"Office Colour");
    EXPECT_EQ(Ddm_ValidateValue(Model(), kDeviceName, C(), P(), kOpCheck), 0);
    // Unreadable, and without a defaults entry.
    EXPECT_EQ(Ddm_ValidateValue(Model(), kCopies, nullptr, P(), kOpCheck), 0);
    EXPECT_EQ(Ddm_ValidateValue(Model(), kPrintQuality, C(), P(), kOpLooseCheck), 0);
}

TEST_F(SampleDefaults, IcmFieldsTakeAnyValueOnWindows95AndNt4) {
    plat::OsVersionFacts nt4;
    nt4.major = 4;
    nt4.minor = 0;
    plat::SetOsVersion(nt4);
    SetInt(kIcmMethod, kDdmUint32, 7);
    EXPECT_EQ(Ddm_ValidateValue(Model(), kIcmMethod, C(), P(), kOpCheck), 1);
}

// The handlers' answers to the option-list operations, as the list builder asks them.
class HandlerLists : public SettingsTest {
  protected:
    int Ask(WORD ddmid, WORD operation, HandlerBlock* block) {
        const DefaultEntry* entry = Ddm_FindDefaultEntry(ddmid);
        EXPECT_TRUE(entry && entry->handler && entry->handler->callback);
        if (!entry || !entry->handler || !entry->handler->callback) return -1;
        block->list = &list_;
        block->text = text_;
        return entry->handler->callback(Model(), operation, ddmid, block);
    }
    int Item(WORD ddmid, int n, HandlerBlock* block) {
        block->item = n;
        return Ask(ddmid, kOpListItem, block);
    }
    OptionList list_{};
    WCHAR text_[kItemTextChars] = {};
};

TEST_F(HandlerLists, CopiesAreMinimumMaximumAndStep) {
    HandlerBlock block;
    ASSERT_EQ(Ask(kCopies, kOpListHeader, &block), 1);
    EXPECT_EQ(list_.style, kStyleMinMaxStep);
    EXPECT_EQ(list_.count, 3);
    const SHORT want[] = {1, 999, 1};
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(Item(kCopies, n, &block), 1);
        EXPECT_EQ(block.type, kDdmInt16);
        EXPECT_EQ(Ddm_ValueToInt(block.type, &block.value), want[n]);
    }
    EXPECT_EQ(Item(kCopies, 3, &block), 0);
}

TEST_F(HandlerLists, PaperSizesComeFromTheModel) {
    HandlerBlock block;
    ASSERT_EQ(Ask(kPaperSize, kOpListHeader, &block), 1);
    EXPECT_EQ(list_.style, kStyleList);
    // The six papers and, last, the user-defined size.
    EXPECT_EQ(list_.count, 7);
    ASSERT_NE(list_.name, nullptr);
    EXPECT_EQ(std::u16string(list_.name), u"Paper Size");
    GlobalFree(list_.name);
    ASSERT_EQ(Item(kPaperSize, 4, &block), 1);
    EXPECT_EQ(std::u16string(text_), u"A4");
    EXPECT_EQ(Ddm_ValueToInt(block.type, &block.value), DMPAPER_A4);
    ASSERT_EQ(Item(kPaperSize, 6, &block), 1);
    EXPECT_EQ(std::u16string(text_), u"User Size");
    EXPECT_EQ(Ddm_ValueToInt(block.type, &block.value), DMPAPER_USER);
    EXPECT_EQ(Item(kPaperSize, 7, &block), 0);
}

TEST_F(HandlerLists, StampNamesFollowANoStampItem) {
    const std::u16string path = std::u16string(plat::kDriverFolder) + u"vqprnres.xrs";
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(std::string(VQ_LIBRARY_DIR) + "/vqprnres.xrs", path, &error));
    HMODULE resources = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr);
    const WCHAR stored[] = u"Draft\0Copy\0Final\0";  // and the list's closing terminator
    HandlerBlock block;
    block.resources = resources;
    block.requesterData = stored;
    ASSERT_EQ(Ask(kStampNameList, kOpListHeader, &block), 1);
    EXPECT_EQ(list_.style, kStyleList);
    EXPECT_EQ(list_.count, 4);
    ASSERT_EQ(Item(kStampNameList, 0, &block), 1);
    EXPECT_EQ(std::u16string(text_), u"(None)");
    EXPECT_EQ(block.type, kDdmText);
    EXPECT_EQ(static_cast<const WCHAR*>(Ddm_SlotPointer(&block.value)), std::u16string());
    ASSERT_EQ(Item(kStampNameList, 2, &block), 1);
    EXPECT_EQ(std::u16string(text_), u"Copy");
    EXPECT_EQ(static_cast<const WCHAR*>(Ddm_SlotPointer(&block.value)), std::u16string(u"Copy"));
    EXPECT_EQ(Item(kStampNameList, 4, &block), 0);
    FreeLibrary(resources);
}

TEST_F(HandlerLists, FontFacesAreTheRequestersOwn) {
    const WCHAR* faces[] = {u"Arial", u"Courier New"};
    HandlerBlock block;
    EXPECT_EQ(Ask(kFontFaceList, kOpListHeader, &block), 0);  // no faces
    block.requesterValue = 2;
    ASSERT_EQ(Ask(kStampFontFace, kOpListHeader, &block), 1);
    EXPECT_EQ(list_.count, 2);
    EXPECT_EQ(Item(kFontFaceList, 1, &block), 0);  // no array
    block.names = faces;
    ASSERT_EQ(Item(kFontFaceList, 1, &block), 1);
    EXPECT_EQ(std::u16string(text_), u"Courier New");
    EXPECT_EQ(Item(kStampFontFace, 2, &block), 0);
}

TEST_F(SampleDefaults, SupportedFieldsByOperatingSystemAndModel) {
    struct Case {
        const char* what;
        DWORD platform, major, minor;
        int result;
        DWORD forDefault;
    };
    const Case cases[] = {
        {"Windows 7", 2, 6, 1, 1, kAllFields},
        {"Windows 2000", 2, 5, 0, 1, kAllFields},
        {"Windows NT 4", 2, 4, 0, 1, kAllFields & ~kIcmFields},
        {"Windows 98", 1, 4, 10, 1, kAllFields & ~DM_FORMNAME},
        {"Windows 95", 1, 4, 0, 1, kAllFields & ~DM_FORMNAME & ~kIcmFields},
        {"Windows NT 3.51", 2, 3, 51, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::OsVersionFacts os;
        os.platformId = c.platform;
        os.major = c.major;
        os.minor = c.minor;
        plat::SetOsVersion(os);
        DWORD fields = 0;
        EXPECT_EQ(Dmv_GetSupportedFields(Model(), &fields, kFieldsForDefault), c.result);
        EXPECT_EQ(fields, c.forDefault);
        fields = 0;
        EXPECT_EQ(Dmv_GetSupportedFields(Model(), &fields, kFieldsForMerge), c.result);
        EXPECT_EQ(fields, c.forDefault);
    }
    // A model whose DEVMODE field switch is off leaves the ICM fields out.
    plat::SetOsVersion(plat::OsVersionFacts{});
    modelgen::ModelWriter w;
    w.modelName = "No ICM";
    w.SetNumber(7, 0);
    const modelgen::Bytes bytes = w.Build();
    ModelPtr noIcm = OpenInMemory(bytes);
    DWORD fields = 0;
    ASSERT_EQ(Dmv_GetSupportedFields(noIcm.get(), &fields, kFieldsForDefault), 1);
    EXPECT_EQ(fields, kAllFields & ~kIcmFields);
}

TEST(DeriveColorField, MonochromeOnlyWhenBothSettingsAreOne) {
    struct Case {
        WORD type345, type270;
        LONG v345, v270;
        SHORT color;
    };
    const Case cases[] = {
        {kDdmByte, kDdmUint16, 1, 1, DMCOLOR_MONOCHROME},
        {kDdmByte, kDdmUint16, 1, 2, DMCOLOR_COLOR},
        {kDdmByte, kDdmUint16, 0, 1, DMCOLOR_COLOR},
        {0, kDdmUint16, 1, 1, DMCOLOR_COLOR},                    // 345 without a value
        {kDdmInt16, kDdmInt16, 0x10001, 1, DMCOLOR_MONOCHROME},  // only the type's width counts
    };
    for (const Case& c : cases) {
        SHORT color = 0;
        EXPECT_EQ(Dmv_DeriveColorField(c.type345, c.type270, &c.v345, &c.v270, &color), 1);
        EXPECT_EQ(color, c.color);
    }
    EXPECT_EQ(Dmv_DeriveColorField(kDdmByte, kDdmByte, &cases[0].v345, &cases[0].v270, nullptr), 0);
}

}  // namespace

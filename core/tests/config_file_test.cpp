// The per-model configuration file: how keys, values, groups and sections are read into the
// special settings, what the flag and value queries answer, what applying writes into settings
// records, and that opening a printer's model reads the file named by its header.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "build_paths.h"
#include "core/model/file_memory.h"
#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/trace_log.h"
#include "core/settings/config_memory.h"
#include "core/settings/dme_map.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/model_config.h"
#include "driver_folder_fixture.h"
#include "plat/machine.h"
#include "plat/owners.h"
#include "plat/spooler.h"
#include "value_access.h"

namespace {

struct RecordCloser {
    void operator()(SpecialSettings* r) const { Cfg_FreeSpecialSettings(r); }
};
using RecordPtr = std::unique_ptr<SpecialSettings, RecordCloser>;

std::u16string Take(WCHAR* text) {
    std::u16string s = text ? text : u"";
    if (text) GlobalFree(text);
    return s;
}

class ModelConfig : public DriverFolderTest {
  protected:
    // Reads the record of "P 5000/X-1" from a file holding `text`.
    RecordPtr Read(const std::string& text) {
        WriteDriverFile("VQBASE.cfg", text);
        return RecordPtr(Cfg_LoadSpecialSettings(u"P 5000/X-1", path_.c_str()));
    }
    const std::u16string path_ = DriverPath(u"VQBASE.cfg");
};

struct Expected {
    WORD ddmid;
    int configured;  // 0: the query answers nothing
    WORD flags;
    int hasValue;
    LONG value;  // mapped setting value
};

void ExpectSetting(const SpecialSettings* record, const Expected& e, const std::string& file) {
    SCOPED_TRACE(file);
    WORD flags = 0xFFFF;
    ASSERT_EQ(Cfg_GetSpecialFlags(e.ddmid, record, &flags), e.configured);
    if (e.configured) {
        EXPECT_EQ(flags, e.flags);
    }
    BYTE slot[8] = {};
    WORD type = kDdmInt32;
    ASSERT_EQ(Cfg_GetSpecialValue(e.ddmid, record, slot, &type), e.hasValue);
    LONG value = 0;
    std::memcpy(&value, slot, 4);
    if (e.hasValue) {
        EXPECT_EQ(value, e.value);
    }
    EXPECT_EQ(Cfg_IsSpecialEnforced(e.ddmid, record), (e.flags & kCfgEnforced) ? 1 : 0);
}

TEST_F(ModelConfig, KeysBecomeMappedSpecialValues) {
    const struct {
        std::string file;
        Expected expected;
    } cases[] = {
        {"[P_5000_X_1]\nstaple.default=9\n", {setting::kStaple, 1, kCfgDefault, 1, 10}},
        {"[P_5000_X_1]\nSTAPLE.DEFAULT=ON\n", {setting::kStaple, 1, kCfgDefault, 1, 1}},
        {"[P_5000_X_1]\nduplex.enforced=1\n", {setting::kDuplex, 1, kCfgEnforced, 1, 2}},
        // The enforced key wins over the default key.
        {"[P_5000_X_1]\nduplex.default=0\nduplex.enforced=2\n",
         {setting::kDuplex, 1, kCfgEnforced, 1, 3}},
        {"[P_5000_X_1]\nColorMode.display=hide\n", {setting::kColorMode, 1, kCfgHide, 0, 0}},
        {"[P_5000_X_1]\nColorMode.display=1\nColorMode.default=gray\n",
         {setting::kColorMode, 1, kCfgDefault | kCfgDimOut, 1, 1}},
        {"[P_5000_X_1]\nColorMode.display=show\n", {setting::kColorMode, 1, kCfgShow, 0, 0}},
        {"[P_5000_X_1]\nColorMode.display=5\n", {setting::kColorMode, 0, 0, 0, 0}},
        {"[P_5000_X_1]\nfont_subst.default=0\n",
         {setting::kTrueTypeHandling, 1, kCfgDefault, 1, 2}},
        {"[P_5000_X_1]\nJobType.default=3xyz\n", {setting::kJobType, 1, kCfgDefault, 1, 3}},
        {"[P_5000_X_1]\nOption_MemorySelect.default=00000000000000000000000000000007\n",
         {setting::kOptionMemorySelect, 1, kCfgDefault, 1, 7}},
        // A value beyond 32 characters is cut to 31: the 7 is lost.
        {"[P_5000_X_1]\nOption_MemorySelect.default=000000000000000000000000000000007\n",
         {setting::kOptionMemorySelect, 1, kCfgDefault, 1, 0}},
        {"[P_5000_X_1]\nstaple.default=\n", {setting::kStaple, 0, 0, 0, 0}},
        // A value outside the setting's map configures the key without a value; one that does
        // not parse is 0. Either way a mistyped enforced key still enforces, and the default key
        // beside it does not count.
        {"[P_5000_X_1]\nstaple.default=12\n", {setting::kStaple, 1, kCfgDefault, 0, 0}},
        {"[P_5000_X_1]\nstaple.default=abc\n", {setting::kStaple, 1, kCfgDefault, 1, 0}},
        {"[P_5000_X_1]\nduplex.enforced=4294967297\n", {setting::kDuplex, 1, kCfgEnforced, 1, 1}},
        {"[P_5000_X_1]\nduplex.enforced=-1\n", {setting::kDuplex, 1, kCfgEnforced, 1, 1}},
        {"[P_5000_X_1]\nduplex.enforced=7\nduplex.default=1\n",
         {setting::kDuplex, 1, kCfgEnforced, 0, 0}},
        {"[P_5000_X_1]\nColorMode.enforced=grey\nColorMode.display=dimout\n",
         {setting::kColorMode, 1, kCfgEnforced | kCfgDimOut, 1, 0}},
    };
    for (const auto& c : cases) {
        RecordPtr record = Read(c.file);
        ASSERT_NE(record, nullptr) << c.file;
        ExpectSetting(record.get(), c.expected, c.file);
    }
}

TEST_F(ModelConfig, GroupsSwitchOnWithOneAndGoBeforeItems) {
    RecordPtr mono = Read("[P_5000_X_1]\nColorMode.enforced=2\nMONOCOLOR_PRINT=on\n");
    ExpectSetting(mono.get(), {setting::kColorMode, 1, kCfgEnforced | kCfgDimOut, 1, 1}, "mono");
    ExpectSetting(mono.get(), {setting::kColorCountingJob, 1, kCfgEnforced, 1, 0}, "mono");

    RecordPtr special = Read("[P_5000_X_1]\nUSE_SPECIAL1=1\n");
    ExpectSetting(special.get(), {setting::kColorCountingPrinter, 1, kCfgEnforced | kCfgShow, 1, 1},
                  "special");

    for (const char* file : {"[P_5000_X_1]\nSECURE_PRINT=2\n", "[P_5000_X_1]\nSECURE_PRINT=off\n",
                             "[P_5000_X_1]\nLOG=1\n"}) {
        RecordPtr record = Read(file);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->groupCount, 1);
        ExpectSetting(record.get(), {setting::kJobType, 0, 0, 0, 0}, file);
        ExpectSetting(record.get(), {setting::kOptionHardDisk, 0, 0, 0, 0}, file);
    }
}

TEST_F(ModelConfig, SectionOfTheModelNameElseDefault) {
    const struct {
        std::string file;
        LONG staple;
    } cases[] = {
        {"[default]\nstaple.default=1\n[P_5000_X_1]\nstaple.default=2\n", 2},
        {"[default]\nstaple.default=1\n[p_5000_x_1]\nstaple.default=3\n", 3},
        {"[default]\nstaple.default=1\n[P 5000/X-1]\nstaple.default=2\n", 1},
        {"[Other]\nstaple.default=4\n[DEFAULT]\nstaple.default=5\n", 5},
    };
    for (const auto& c : cases) {
        RecordPtr record = Read(c.file);
        ExpectSetting(record.get(), {setting::kStaple, 1, kCfgDefault, 1, c.staple}, c.file);
    }
}

TEST_F(ModelConfig, MissingFileConfiguresNothing) {
    RecordPtr record(Cfg_LoadSpecialSettings(u"P 5000/X-1", path_.c_str()));
    EXPECT_EQ(record, nullptr);
    ExpectSetting(nullptr, {setting::kDuplex, 0, 0, 0, 0}, "none");
    EXPECT_EQ(Cfg_ApplySpecialSettings(nullptr, nullptr, nullptr, kCfgModeDefaults), 0);
    EXPECT_EQ(Cfg_ReadModelComment(u"P 5000/X-1", path_.c_str()), nullptr);
}

TEST_F(ModelConfig, ValueTypesOfTheQuery) {
    RecordPtr record = Read("[P_5000_X_1]\nduplex.default=2\n");
    BYTE slot[8];
    std::memset(slot, 0xAA, sizeof(slot));
    WORD type = 0;
    ASSERT_EQ(Cfg_GetSpecialValue(setting::kDuplex, record.get(), slot, &type), 1);
    EXPECT_EQ(type, kDdmInt32);
    EXPECT_EQ(slot[0], 3);
    EXPECT_EQ(slot[4], 0);  // the whole slot starts zeroed
    type = kDdmByte;
    ASSERT_EQ(Cfg_GetSpecialValue(setting::kDuplex, record.get(), slot, &type), 1);
    EXPECT_EQ(slot[0], 3);
    type = kDdmText;
    EXPECT_EQ(Cfg_GetSpecialValue(setting::kDuplex, record.get(), slot, &type), 0);
}

TEST_F(ModelConfig, ApplyWritesDefaultsOnlyInModeZero) {
    RecordPtr record = Read(
        "[P_5000_X_1]\nduplex.enforced=1\nstaple.default=9\nOption_HardDisk.enforced=on\n"
        "ColorMode.display=hide\n");
    for (int mode : {kCfgModeDefaults, kCfgModeEnforced}) {
        std::vector<BYTE> container(kSettingsContainerSize), printerData(kPrinterDataRecordSize);
        ASSERT_EQ(
            Cfg_ApplySpecialSettings(record.get(), container.data(), printerData.data(), mode), 1);
        WORD duplex = 0;
        std::memcpy(&duplex, container.data() + offsetof(DEVMODEW, dmDuplex), 2);
        EXPECT_EQ(duplex, 2) << mode;
        BYTE staple[8] = {};
        std::uint16_t type = 0;
        std::int32_t length = 0;
        ASSERT_EQ(Ddm_ReadSetting(Ddmid{setting::kStaple}, container.data(), printerData.data(),
                                  &type, &length, staple, nullptr),
                  kDdmOk);
        EXPECT_EQ(staple[0], mode == kCfgModeDefaults ? 10 : 0) << mode;
        BYTE disk[8] = {};
        ASSERT_EQ(Ddm_ReadSetting(Ddmid{setting::kOptionHardDisk}, container.data(),
                                  printerData.data(), &type, &length, disk, nullptr),
                  kDdmOk);
        EXPECT_EQ(disk[0], 1) << mode;
        // The hidden colour mode keeps its own value.
        BYTE color[8] = {};
        ASSERT_EQ(Ddm_ReadSetting(Ddmid{setting::kColorMode}, container.data(), printerData.data(),
                                  &type, &length, color, nullptr),
                  kDdmOk);
        EXPECT_EQ(color[0], 0) << mode;
    }
}

// An enforced value the map has no pair for enforces the setting at the value it already has.
TEST_F(ModelConfig, AnUnmappedEnforcedValueWritesNothing) {
    RecordPtr record = Read("[P_5000_X_1]\nduplex.enforced=7\n");
    EXPECT_EQ(Cfg_IsSpecialEnforced(setting::kDuplex, record.get()), 1);
    std::vector<BYTE> container(kSettingsContainerSize), printerData(kPrinterDataRecordSize);
    const WORD shortEdge = 3;
    std::memcpy(container.data() + offsetof(DEVMODEW, dmDuplex), &shortEdge, 2);
    for (int mode : {kCfgModeDefaults, kCfgModeEnforced}) {
        ASSERT_EQ(
            Cfg_ApplySpecialSettings(record.get(), container.data(), printerData.data(), mode), 1);
        WORD duplex = 0;
        std::memcpy(&duplex, container.data() + offsetof(DEVMODEW, dmDuplex), 2);
        EXPECT_EQ(duplex, shortEdge) << mode;
    }
}

TEST_F(ModelConfig, ApplySkipsRecordsNotGivenAndAppliesGroups) {
    RecordPtr record = Read("[P_5000_X_1]\nOption_HardDisk.enforced=off\nSECURE_PRINT=1\n");
    std::vector<BYTE> container(kSettingsContainerSize);
    ASSERT_EQ(Cfg_ApplySpecialSettings(record.get(), container.data(), nullptr, kCfgModeEnforced),
              1);
    BYTE jobType[8] = {};
    std::uint16_t type = 0;
    std::int32_t length = 0;
    ASSERT_EQ(Ddm_ReadSetting(Ddmid{setting::kJobType}, container.data(), nullptr, &type, &length,
                              jobType, nullptr),
              kDdmOk);
    EXPECT_EQ(jobType[0], 1);

    // The group's enforced hard disk is applied after the item that switched it off.
    std::vector<BYTE> printerData(kPrinterDataRecordSize);
    Cfg_ApplySpecialSettings(record.get(), container.data(), printerData.data(), kCfgModeEnforced);
    BYTE disk[8] = {};
    ASSERT_EQ(Ddm_ReadSetting(Ddmid{setting::kOptionHardDisk}, container.data(), printerData.data(),
                              &type, &length, disk, nullptr),
              kDdmOk);
    EXPECT_EQ(disk[0], 1);
}

TEST_F(ModelConfig, CommentAndKeysOfTheModelsSection) {
    WriteDriverFile("VQBASE.cfg",
                    "[default]\nCOMMENT=fallback\n[P_5000_X_1]\nCOMMENT=Set up by IT\nEMPTY=\n");
    EXPECT_EQ(Take(Cfg_ReadModelComment(u"P 5000/X-1", path_.c_str())), u"Set up by IT");
    EXPECT_EQ(Take(Cfg_ReadModelKey(u"P 5000/X-1", path_.c_str(), u"EMPTY")), u"");
    EXPECT_EQ(Cfg_ReadModelKey(u"P 5000/X-1", path_.c_str(), u"EMPTY"), nullptr);
    EXPECT_EQ(Take(Cfg_ReadModelComment(u"Other", path_.c_str())), u"fallback");
}

TEST_F(ModelConfig, KeyLinesFromAStartLineFirstOrLast) {
    WriteDriverFile("vqdrv.cfg",
                    "[LOG]\nLog=1\nLOGOUT.DDMID=0x101\nx=1\ny=2\nlogout.ddmid=0x102\nz=3\nw=4\n"
                    "v=5\nLOGOUT.DDMID=0x103\n");
    GlobalPtr<WCHAR> text(Cfg_ReadSection(DriverPath(u"vqdrv.cfg").c_str(), u"LOG"));
    ASSERT_NE(text, nullptr);
    const struct {
        int start, last, line;
        std::u16string value;
    } cases[] = {{1, 0, 2, u"0x101"},
                 {3, 0, 5, u"0x102"},
                 {3, 1, 9, u"0x103"},
                 {10, 0, 0, u""},
                 {0, 0, 0, u""}};
    for (const auto& c : cases) {
        WCHAR* value = nullptr;
        EXPECT_EQ(Cfg_FindKeyLine(c.start, c.last, text.get(), u"LOGOUT.DDMID=", &value), c.line)
            << c.start;
        EXPECT_EQ(Take(value), c.value);
    }
    WCHAR held[] = u"held";
    WCHAR* value = held;
    EXPECT_EQ(Cfg_FindKeyLine(1, 0, text.get(), u"LOGOUT.DDMID=", &value), 0);

    // Keys of 47 characters or more never match, even where a line starts with them.
    const std::u16string longKey(46, u'k');
    const std::u16string section = longKey + u"k=1" + u'\0' + u'\0';
    WCHAR found[33];
    EXPECT_EQ(Cfg_FindKeyValue(section.c_str(), (longKey + u"k=").c_str(), found), 0);
    EXPECT_EQ(Cfg_FindKeyValue(section.c_str(), longKey.c_str(), found), 1);
    EXPECT_EQ(std::u16string(found), u"k=1");
}

// The model opened through the spooler reads the file named after its base file.
class ModelOpenConfig : public DriverFolderTest {
  protected:
    void SetUp() override {
        DriverFolderTest::SetUp();
        for (const char* name : {"P5000X1.DDD", "VQBASE.DDD"})
            InstallSample(name);
        plat::PrinterSetup setup;
        setup.name = u"Office Colour";
        setup.dataFile = u"P5000X1.DDD";
        ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
        std::u16string name = setup.name;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
        DriverFolderTest::TearDown();
    }
    void InstallSample(const char* name) const {
        std::ifstream in(std::string(VQ_SAMPLE_MODEL_DIR) + "/" + name, std::ios::binary);
        WriteDriverFile(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    HANDLE printer_ = nullptr;
};

TEST_F(ModelOpenConfig, TheShippedFileConfiguresEveryKindOfKey) {
    InstallSample("VQBASE.cfg");
    ModelHandle* h = Ddd_OpenModel(printer_);
    ASSERT_NE(h, nullptr);
    const auto* record = static_cast<const SpecialSettings*>(h->specialSettings);
    ExpectSetting(record, {setting::kDuplex, 1, kCfgDefault | kCfgShow, 1, 2}, "duplex");
    ExpectSetting(record, {setting::kColorMode, 1, kCfgDefault | kCfgDimOut, 1, 0}, "colour");
    ExpectSetting(record, {setting::kTrueTypeHandling, 1, kCfgHide, 0, 0}, "font substitution");
    ExpectSetting(record, {setting::kJobType, 1, kCfgEnforced | kCfgDimOut, 1, 0}, "job type");
    ExpectSetting(record, {setting::kOptionHardDisk, 1, kCfgEnforced, 1, 1}, "hard disk");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->groupCount, 2);
    EXPECT_NE(Take(Cfg_ReadModelComment(u"P 5000/X-1", DriverPath(u"VQBASE.cfg").c_str())), u"");
    Ddd_CloseModel(h);
}

TEST_F(ModelOpenConfig, OpeningReadsTheModelsFileAndTheTraceSwitch) {
    ModelHandle* plain = Ddd_OpenModel(printer_);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Take(Cfg_GetModelConfigPath(plain)), DriverPath(u"VQBASE.cfg"));
    EXPECT_EQ(plain->specialSettings, nullptr);
    Ddd_CloseModel(plain);
    EXPECT_EQ(Trc_IsEnabled(), 0);

    WriteDriverFile("VQBASE.cfg", "[P_5000_X_1]\nstaple.enforced=2\n");
    WriteDriverFile("vqdrv.cfg", "[LOG]\nLog=1\n");
    ModelHandle* h = Ddd_OpenModel(printer_);
    ASSERT_NE(h, nullptr);
    const auto* record = static_cast<const SpecialSettings*>(h->specialSettings);
    ExpectSetting(record, {setting::kStaple, 1, kCfgEnforced, 1, 2}, "opened");
    EXPECT_EQ(Trc_IsEnabled(), 1);
    Ddd_CloseModel(h);
}

// Opens after the first take copies of what it read while the driver folder stays as it was;
// any change in the folder, even a rewrite of the same size at once, is read afresh.
TEST_F(ModelOpenConfig, AKeptConfigurationFollowsEveryChangeOfTheFolder) {
    struct Opened {
        LONG stapleValue = -1;
        bool fieldMap = false;
        int traced = 0;
    };
    auto open = [&] {
        Opened seen;
        ModelHandle* h = Ddd_OpenModel(printer_);
        EXPECT_NE(h, nullptr);
        if (!h) return seen;
        if (const auto* record = static_cast<const SpecialSettings*>(h->specialSettings)) {
            for (WORD i = 0; i < record->itemCount; ++i) {
                if (record->items[i].ddmid == setting::kStaple)
                    seen.stapleValue = record->items[i].value;
            }
        }
        seen.fieldMap = Dmv_HasDmeFieldMap(Dme_FieldMapOf(h)) != 0;
        seen.traced = Trc_IsEnabled();
        Ddd_CloseModel(h);
        return seen;
    };
    Mcm_Forget();
    WriteDriverFile("VQBASE.cfg", "[P_5000_X_1]\nstaple.enforced=2\n[DME,1]\nformdb.mode=1\n");
    WriteDriverFile("vqdrv.cfg", "[LOG]\nLog=0\n");
    Opened first = open();
    EXPECT_EQ(first.stapleValue, 2);
    EXPECT_TRUE(first.fieldMap);
    EXPECT_EQ(first.traced, 0);
    const unsigned long recalled = Mcm_Recalled();
    Opened again = open();
    EXPECT_EQ(Mcm_Recalled(), recalled + 1);
    EXPECT_EQ(again.stapleValue, 2);
    EXPECT_TRUE(again.fieldMap);

    struct Change {
        const char* what;
        const char* file;
        const char* text;  // null: removed
        Opened expected;
    } changes[] = {
        {"same size at once",
         "VQBASE.cfg",
         "[P_5000_X_1]\nstaple.enforced=3\n[DME,1]\nformdb.mode=1\n",
         {3, true, 0}},
        {"trace switched on", "vqdrv.cfg", "[LOG]\nLog=1\n", {3, true, 1}},
        {"field map gone", "VQBASE.cfg", "[P_5000_X_1]\nstaple.enforced=1\n", {1, false, 1}},
        {"trace file gone", "vqdrv.cfg", nullptr, {1, false, 0}},
        {"configuration gone", "VQBASE.cfg", nullptr, {-1, false, 0}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const std::string host = Root() + "/c/" + kDriverFolderOnDrive + c.file;
        if (c.text) {
            WriteDriverFile(c.file, c.text);
        } else {
            std::remove(host.c_str());
        }
        for (int round = 0; round < 2; ++round) {
            const Opened seen = open();
            EXPECT_EQ(seen.stapleValue, c.expected.stapleValue);
            EXPECT_EQ(seen.fieldMap, c.expected.fieldMap);
            EXPECT_EQ(seen.traced, c.expected.traced);
        }
    }
}

// What an open gave: the model's name, the configured staple value and the trace switch.
struct OpenedModel {
    std::u16string model = u"(none)";
    LONG stapleValue = -1;
    int traced = -1;
    bool operator==(const OpenedModel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const OpenedModel& o) {
    return out << "{" << plat::ToUtf8(o.model) << ", staple " << o.stapleValue << ", traced "
               << o.traced << "}";
}

// Once the driver folder and its files have settled, an open after a real change of one file
// keeps what the others gave and reads the one that changed: the model file, its base file, the
// administrator settings, and the trace configuration created where it was missing.
TEST_F(ModelOpenConfig, AfterTheFolderSettledEachRealChangeIsSeenByTheNextOpen) {
    using Opened = OpenedModel;
    auto open = [&] {
        Opened seen;
        ModelHandle* h = Ddd_OpenModel(printer_);
        if (!h) return seen;
        int error = 0;
        WCHAR* name = Ddd_GetModelName(h, &error);
        seen.model = name ? name : u"";
        Ddd_FreeBlock(name);
        if (const auto* record = static_cast<const SpecialSettings*>(h->specialSettings)) {
            for (WORD i = 0; i < record->itemCount; ++i) {
                if (record->items[i].ddmid == setting::kStaple)
                    seen.stapleValue = record->items[i].value;
            }
        }
        seen.traced = Trc_IsEnabled();
        Ddd_CloseModel(h);
        return seen;
    };
    const std::string folder = Root() + "/c/" + kDriverFolderOnDrive;
    // Rewrites a file of the folder in place, its size kept, as an update would.
    auto rewrite = [&](const char* name, const std::string& from, const std::string& to) {
        std::fstream file(folder + name, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), {});
        const size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << name;
        file.seekp(static_cast<std::streamoff>(at));
        file.write(to.data(), static_cast<std::streamsize>(to.size()));
    };
    // A section for the model's name before and after its change, each with its own value.
    WriteDriverFile("VQBASE.cfg",
                    "[P_5000_X_1]\nstaple.enforced=2\n[P_5000_X_2]\nstaple.enforced=4\n");
    std::remove((folder + "vqdrv.cfg").c_str());
    Mfm_Forget();
    Mcm_Forget();
    // Past the time a change may share with the one before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(open(), (Opened{u"P 5000/X-1", 2, 0}));

    struct Change {
        const char* what;
        std::function<void()> apply;
        Opened expected;
    } changes[] = {
        {"unchanged", [] {}, {u"P 5000/X-1", 2, 0}},
        {"model file",
         [&] { rewrite("P5000X1.DDD", "P 5000/X-1", "P 5000/X-2"); },
         {u"P 5000/X-2", 4, 0}},
        {"administrator settings",
         [&] { rewrite("VQBASE.cfg", "X_2]\nstaple.enforced=4", "X_2]\nstaple.enforced=3"); },
         {u"P 5000/X-2", 3, 0}},
        {"trace configuration created",
         [&] { WriteDriverFile("vqdrv.cfg", "[LOG]\nLog=1\n"); },
         {u"P 5000/X-2", 3, 1}},
        // A base file whose header no longer reads fails the open.
        {"base file", [&] { rewrite("VQBASE.DDD", ":", "?"); }, {}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        EXPECT_EQ(open(), c.expected);
        EXPECT_EQ(open(), c.expected) << "opened again";
    }
}

// The files of the driver folder opened for reading while it is watched, by name, as the host
// reports them (a look that opens nothing is not counted).
class OpensOfFolder {
  public:
    explicit OpensOfFolder(const std::string& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Closes between the opens keep the host from merging repeated opens into one event.
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~OpensOfFolder() {
        if (fd_ >= 0) close(fd_);
    }
    OpensOfFolder(const OpensOfFolder&) = delete;
    OpensOfFolder& operator=(const OpensOfFolder&) = delete;
    bool watching() const { return fd_ >= 0; }
    // Every open since the last call, by file name.
    std::map<std::string, int> Take() const {
        std::map<std::string, int> opens;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len && (event->mask & IN_OPEN) && !(event->mask & IN_ISDIR))
                    ++opens[event->name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

  private:
    int fd_;
};

// An open after a change of the folder reads the configuration file once for its section names
// and once for each section it needs (the model's and the field map's), and no more: the special
// settings and the field map share the names, and no read asks for the file's size apart. (A file
// that has settled is read once: the platform answers the later reads of it from memory.) The
// trace configuration is read once for its section and once for the switch.
TEST_F(ModelOpenConfig, AnOpenAfterAChangeReadsEachConfigurationFileOnceARead) {
    InstallSample("VQBASE.cfg");
    WriteDriverFile("vqdrv.cfg", "[LOG]\nLog=0\n");
    const OpensOfFolder opens(Root() + "/c/" + kDriverFolderOnDrive);
    ASSERT_TRUE(opens.watching());
    WriteDriverFile("unrelated.txt", "a change of the folder");
    opens.Take();
    ModelHandle* h = Ddd_OpenModel(printer_);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h->specialSettings, nullptr);
    Ddd_CloseModel(h);
    std::map<std::string, int> seen = opens.Take();
    EXPECT_EQ(seen["P5000X1.DDD"], 1);
    EXPECT_EQ(seen["VQBASE.DDD"], 1);
    EXPECT_GE(seen["VQBASE.cfg"], 1);
    EXPECT_LE(seen["VQBASE.cfg"], 3);
    EXPECT_GE(seen["vqdrv.cfg"], 1);
    EXPECT_LE(seen["vqdrv.cfg"], 2);
}

// Once the driver folder and the model's files have settled, another file written in the folder
// leaves the model's files unread by the next open, while a real change of one of them is read.
TEST_F(ModelOpenConfig, AWriteOfAnotherFileLeavesTheModelsFilesUnread) {
    const std::string folder = Root() + "/c/" + kDriverFolderOnDrive;
    auto modelName = [&] {
        ModelHandle* h = Ddd_OpenModel(printer_);
        if (!h) return std::u16string(u"(none)");
        int error = 0;
        WCHAR* name = Ddd_GetModelName(h, &error);
        std::u16string seen = name ? name : u"";
        Ddd_FreeBlock(name);
        Ddd_CloseModel(h);
        return seen;
    };
    Mfm_Forget();
    Mcm_Forget();
    // Past the time a change may share with the one before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const OpensOfFolder opens(folder);
    ASSERT_TRUE(opens.watching());
    EXPECT_EQ(modelName(), u"P 5000/X-1");
    std::map<std::string, int> seen = opens.Take();
    EXPECT_EQ(seen["P5000X1.DDD"], 1) << "read once the memory was emptied";
    EXPECT_EQ(seen["VQBASE.DDD"], 1);

    WriteDriverFile("status.log", "another program's file");
    const unsigned long recalled = Mfm_Recalled();
    EXPECT_EQ(modelName(), u"P 5000/X-1");
    EXPECT_EQ(Mfm_Recalled(), recalled + 2) << "both files answered from the memory";
    seen = opens.Take();
    EXPECT_EQ(seen["P5000X1.DDD"], 0);
    EXPECT_EQ(seen["VQBASE.DDD"], 0);

    {
        // The model's name rewritten in place, the file's size kept, as an update would.
        std::fstream file(folder + "P5000X1.DDD", std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), {});
        const size_t at = bytes.find("P 5000/X-1");
        ASSERT_NE(at, std::string::npos);
        file.seekp(static_cast<std::streamoff>(at));
        file.write("P 5000/X-2", 10);
    }
    opens.Take();  // the rewrite's own open
    EXPECT_EQ(modelName(), u"P 5000/X-2");
    EXPECT_EQ(Mfm_Recalled(), recalled + 3) << "the base file alone answered from the memory";
    seen = opens.Take();
    EXPECT_EQ(seen["P5000X1.DDD"], 1);
    EXPECT_EQ(seen["VQBASE.DDD"], 0);
}

// The configured default is what the defaults hand out; without the file the model's own.
TEST_F(ModelOpenConfig, AConfiguredDefaultReplacesTheModelsDefault) {
    auto duplexDefault = [&] {
        ModelHandle* h = Ddd_OpenModel(printer_);
        EXPECT_NE(h, nullptr);
        ULONGLONG slot = 0;
        WORD type = 0;
        LONG size = 0;
        EXPECT_EQ(Ddm_GetDefault(h, setting::kDuplex, &type, &size, &slot), 1);
        Ddd_CloseModel(h);
        return static_cast<WORD>(slot);
    };
    const WORD modelDefault = duplexDefault();
    InstallSample("VQBASE.cfg");
    EXPECT_EQ(duplexDefault(), 2);
    EXPECT_NE(modelDefault, 2);
}

}  // namespace

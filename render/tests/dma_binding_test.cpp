// The renderer's binding to vqddm as a process sees it: the library loaded from the driver
// folder by the name in the renderer's string table, once for any number of PDEVs, freed with
// the last; the two identifiers answered without it; and the Pdev's accessors.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "machine_test.h"
#include "plat/library.h"
#include "render/ddi/ddi_driver.h"
#include "render/device/dma_binding.h"
#include "render/device/pdev.h"
#include "setting_table.h"
#include "value_access.h"

namespace {

class DmaBinding : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The renderer's own module, read for its string table and its folder.
        Install(VQRENDER_FILE, u"vqrender.dll");
        own_ = LoadLibraryExW(Driver(u"vqrender.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(own_, nullptr);
        Sys_SetModuleHandle(own_);
    }
    void TearDown() override {
        while (Rdr_DmaReferenceCount() > 0)
            Rdr_UnbindDmaLibrary();
        Sys_SetModuleHandle(nullptr);
        if (own_) FreeLibrary(own_);
        MachineTest::TearDown();
    }

    static std::u16string Driver(const std::u16string& name) {
        return std::u16string(plat::kDriverFolder) + name;
    }
    static void Install(const std::string& file, const std::u16string& name) {
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(file, Driver(name), &error)) << error;
    }
    static void InstallDictionary() { Install(VQ_DDM_FILE, u"vqddm.dll"); }
    static bool DictionaryLoaded() { return GetModuleHandleW(u"vqddm.dll") != nullptr; }

    HMODULE own_ = nullptr;
};

TEST_F(DmaBinding, LoadsOnceForAllPdevsAndUnloadsWithTheLast) {
    InstallDictionary();
    EXPECT_FALSE(DictionaryLoaded());
    ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
    EXPECT_TRUE(DictionaryLoaded());
    const HMODULE first = GetModuleHandleW(u"vqddm.dll");
    ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
    EXPECT_EQ(Rdr_DmaReferenceCount(), 2);
    EXPECT_EQ(GetModuleHandleW(u"vqddm.dll"), first);

    Rdr_UnbindDmaLibrary();
    EXPECT_TRUE(DictionaryLoaded());
    std::vector<BYTE> container(kSettingsContainerSize), record(kPrinterDataRecordSize);
    SHORT copies = 3;
    EXPECT_EQ(
        Rdr_DmaSetValue(setting::kCopies, container.data(), record.data(), kDdmInt16, 2, &copies),
        kDdmOk);
    Rdr_UnbindDmaLibrary();
    EXPECT_FALSE(DictionaryLoaded());
    EXPECT_EQ(
        Rdr_DmaSetValue(setting::kCopies, container.data(), record.data(), kDdmInt16, 2, &copies),
        kDdmFailed);
    // More releases than binds change nothing.
    Rdr_UnbindDmaLibrary();
    EXPECT_EQ(Rdr_DmaReferenceCount(), 0);
}

TEST_F(DmaBinding, AFailedLoadLeavesNoReferenceAndTheNextBindTriesAgain) {
    EXPECT_EQ(Rdr_BindDmaLibrary(own_), 0);  // not installed
    EXPECT_EQ(Rdr_DmaReferenceCount(), 0);
    // A library without the two entries is loaded, found wanting and freed.
    Install(VQRENDER_FILE, u"vqddm.dll");
    EXPECT_EQ(Rdr_BindDmaLibrary(own_), 0);
    EXPECT_EQ(Rdr_DmaReferenceCount(), 0);
    EXPECT_FALSE(DictionaryLoaded());
    EXPECT_EQ(Rdr_BindDmaLibrary(nullptr), 0);

    InstallDictionary();
    EXPECT_EQ(Rdr_BindDmaLibrary(own_), 1);
    EXPECT_EQ(Rdr_DmaReferenceCount(), 1);
}

TEST_F(DmaBinding, AnswersThePseudoIdentifiersWithoutTheLibrary) {
    const struct {
        WORD ddmid;
        ULONGLONG value;
    } cases[] = {{kAlwaysOne, 1}, {setting::kAlwaysZero, 0}};
    for (const auto& c : cases) {
        WORD type = 0;
        LONG size = 0;
        ULONGLONG value = 0xEE;
        EXPECT_EQ(Rdr_DmaGetValue(c.ddmid, nullptr, nullptr, &type, &size, &value), kDdmOk);
        EXPECT_EQ(type, kDdmFlag32);
        EXPECT_EQ(size, 4);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(Rdr_DmaGetValue(c.ddmid, nullptr, nullptr, nullptr, &size, &value), kDdmFailed);
    }
    // Any other identifier needs the library: nothing is written while it is missing.
    std::vector<BYTE> container(kSettingsContainerSize);
    WORD type = 0xAA;
    LONG size = 0xAA;
    ULONGLONG value = 0xAA;
    EXPECT_EQ(Rdr_DmaGetValue(setting::kCopies, container.data(), nullptr, &type, &size, &value),
              kDdmFailed);
    EXPECT_EQ(type, 0xAA);
    EXPECT_EQ(value, 0xAAu);
    EXPECT_EQ(Rdr_DmaSetValueV(nullptr, nullptr, setting::kCopies, kDdmInt16, 2, 1), -1);
    EXPECT_EQ(Rdr_DmaSetValueV(container.data(), nullptr, setting::kCopies, kDdmInt16, 2, 1), 0);
}

// The core the renderer starts reads its settings through the binding alone: whatever engine
// and record the core held before, process attach makes them the renderer's.
TEST_F(DmaBinding, ProcessAttachMakesTheBindingTheCoresSettingsEngine) {
    flavour::Choose(flavour::kInterface);
    Ddm_UseSettingsEngine(nullptr);  // the linked engine, which would answer without vqddm
    Rdr_ProcessAttach(own_);
    EXPECT_EQ(&flavour::Current(), &flavour::kRenderer);
    std::vector<BYTE> container(kSettingsContainerSize);
    const SHORT copies = 3;
    EXPECT_EQ(Ddm_SetValue(setting::kCopies, container.data(), nullptr, kDdmInt16, 2, &copies),
              kDdmFailed);
    InstallDictionary();
    ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
    EXPECT_EQ(Ddm_SetValue(setting::kCopies, container.data(), nullptr, kDdmInt16, 2, &copies),
              kDdmOk);
    LONG read = 0;
    EXPECT_EQ(Ddm_GetInt(setting::kCopies, container.data(), nullptr, &read), 1);
    EXPECT_EQ(read, 3);
}

TEST_F(DmaBinding, TextsComeBackAsPointersIntoTheirOwnRecord) {
    InstallDictionary();
    ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
    std::vector<BYTE> container(kSettingsContainerSize), record(kPrinterDataRecordSize);
    const BYTE* bases[] = {container.data(), container.data() + kDriverDevmodeSize, record.data()};
    bool seen[3] = {};
    // The first text setting of each record, as the identifier table places it.
    for (const DdmidRange* row = kDdmidRanges; row->descriptors; ++row) {
        if (seen[row->section]) continue;
        for (const DdmidDescriptor* d = row->descriptors; Raw(d->ddmid) != 0; ++d) {
            if (d->type != kDdmText) continue;
            WORD type = 0;
            LONG size = 0;
            ULONGLONG slot = 0;
            ASSERT_EQ(Rdr_DmaGetValue(Raw(d->ddmid), container.data(), record.data(), &type, &size,
                                      &slot),
                      kDdmOk);
            const BYTE* text = nullptr;
            std::memcpy(&text, &slot, sizeof text);
            EXPECT_EQ(text, bases[row->section] + d->offset) << std::hex << Raw(d->ddmid);
            seen[row->section] = true;
            break;
        }
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(DmaBinding, PdevAccessorsReadAndWriteThePdevsRecords) {
    InstallDictionary();
    std::vector<BYTE> record(kPrinterDataRecordSize);
    auto pdev = std::make_unique<Pdev>();
    std::memset(pdev.get(), 0, sizeof(Pdev));
    pdev->printerData = record.data();
    // Unbound: every read answers nothing.
    EXPECT_EQ(Rdr_SetSettingShort(pdev.get(), setting::kCopies, 7), kDdmFailed);
    EXPECT_EQ(Rdr_GetSettingShort(pdev.get(), setting::kCopies), 0);
    EXPECT_EQ(Rdr_GetSettingText(pdev.get(), setting::kDeviceName), nullptr);

    ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
    EXPECT_EQ(Rdr_SetSettingShort(pdev.get(), setting::kCopies, -2), kDdmOk);
    EXPECT_EQ(Rdr_GetSettingShort(pdev.get(), setting::kCopies), -2);
    EXPECT_EQ(Rdr_GetSettingInt(pdev.get(), setting::kCopies),
              0xFFFE);  // the value's first four bytes
    EXPECT_EQ(Rdr_GetSettingInt(pdev.get(), kAlwaysOne), 1);
    const WCHAR name[] = u"Office";
    std::memcpy(pdev->settings, name, sizeof name);
    EXPECT_EQ(Rdr_GetSettingText(pdev.get(), setting::kDeviceName),
              reinterpret_cast<WCHAR*>(pdev->settings));
    EXPECT_EQ(Rdr_GetSettingText(pdev.get(), setting::kCopies), nullptr);  // a number is no text
    EXPECT_EQ(Rdr_GetSettingInt(pdev.get(), 0x0800), 0);                   // outside every range
}

}  // namespace

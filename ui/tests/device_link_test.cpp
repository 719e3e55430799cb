// The device link over the real vqadc and vqpsw, installed in the driver folder under the names
// the sample model gives them (module "vqautocfg.dll", RIR library "vqstatus.dll", the port
// library "vqsnmp.dll" a stand-in), with Debian's snmpd on loopback as the printer. Each device
// session asks the printer again, so a test changes the agent's objects before it opens one.
#include <gtest/gtest.h>

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "core/services/protected_text.h"
#include "core/tests/model_test_support.h"
#include "modelgen/model_writer.h"
#include "modelgen/sample_model.h"
#include "plat/blocked.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "setting_table.h"
#include "sheet_fixture.h"
#include "snmp_agent.h"
#include "test_rir.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/options_items.h"
#include "ui/sheet/device_link.h"
#include "ui/sheet/device_options.h"
#include "ui/sheet/dialog_registry.h"

namespace {

constexpr char16_t kGetInfoDialog[] = u"Get Printer Information";
constexpr char16_t kSearchingDialog[] = u"Searching for a Printer";

// The printer's identity: the sample model's object identifier and a host name.
constexpr char kIdentity[] =
    ".1.3.6.1.2.1.1.2.0 objectid .1.3.6.1.4.1.32473.1.11.93.1.27.35.1.1\n"
    ".1.3.6.1.2.1.1.5.0 string lab-printer\n"
    ".1.3.6.1.2.1.25.2.2.0 integer 131072\n";

struct Tray {
    int sheets;
    const char* model;
    std::string media = "plain";  // prtInputMediaType
    std::string feed = "integer 297000";
    std::string crossFeed = "integer 210000";
};

// The agent's objects for a printer with `trays` (the Printer MIB's input table).
std::string PrinterData(const std::vector<Tray>& trays) {
    std::string data = kIdentity;
    int row = 1;
    for (const Tray& tray : trays) {
        const std::string at = ".1." + std::to_string(row);
        auto line = [&](int column, const std::string& rest) {
            data += ".1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + at + " " + rest + "\n";
        };
        line(2, "integer 4");
        line(3, "integer 4");
        line(6, tray.feed);
        line(7, tray.crossFeed);
        line(8, "integer 8");
        line(9, "integer " + std::to_string(tray.sheets));
        line(10, "integer 100");
        line(13, "string Tray " + std::to_string(row));
        line(15, std::string("string ") + tray.model);
        line(18, "string cassette");
        line(21, "string " + tray.media);
        ++row;
    }
    return data;
}

void AwaitWorker() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_USER + 1) return;
    }
}

class DeviceLink : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        agent = vqtest::TestSnmpAgent();
        // The sample with capability bit 49: the sheet's community goes to vqadc.
        sample_ = modelgen::BuildSampleModel(false, {0, 1u << (49 - 32)});
        Ddd_CloseModel(state_.model);
        state_.model = OpenInMemory(sample_.model, &sample_.base).release();
        ASSERT_NE(state_.model, nullptr);
        state_.portName = GlobalCopy(u"IP_127.0.0.1");
        Install(VQ_TEST_PORT, u"vqsnmp.dll");
        plat::WindowSetup setup;
        setup.extraBytes = DLGWINDOWEXTRA;
        page_ = plat::CreateTestWindow(setup);
        ASSERT_NE(page_, nullptr);
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(session_));
        plat::ClearModalCalls();
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        EXPECT_TRUE(plat::WaitForThreadsEnded(5000));
        if (page_) DestroyWindow(page_);
        for (HMODULE module : {psw_, port_})
            if (module) FreeLibrary(module);
        SheetTest::TearDown();
    }
    static WCHAR* GlobalCopy(const char16_t* text) {
        const size_t bytes = (std::u16string_view(text).size() + 1) * sizeof(WCHAR);
        auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
        std::memcpy(copy, text, bytes);
        return copy;
    }
    static void Install(const std::string& host, const std::u16string& name) {
        DWORD error = 0;
        ASSERT_TRUE(plat::InstallModule(host, std::u16string(plat::kDriverFolder) + name, &error))
            << host << " " << error;
    }
    // The real modules, vqpsw pointed at the agent's port; the stand-in port library finds
    // nothing, so vqadc tries the address it is given.
    void InstallRealModules() {
        Install(VQADC_FILE, u"vqautocfg.dll");
        Install(VQ_PSW_FILE, u"vqstatus.dll");
        const std::u16string folder(plat::kDriverFolder);
        psw_ = LoadLibraryW((folder + u"vqstatus.dll").c_str());
        port_ = LoadLibraryW((folder + u"vqsnmp.dll").c_str());
        ASSERT_TRUE(psw_ && port_);
        reinterpret_cast<void (*)(uint16_t)>(GetProcAddress(psw_, "TestPsw_SetAgentPort"))(
            agent.port);
        portScript_ =
            reinterpret_cast<TestPortScript* (*)()>(GetProcAddress(port_, "TestPort_Script"))();
        portScript_->~TestPortScript();
        new (portScript_) TestPortScript;
        // The printer's settings keep the community in its protected form only.
        SetText(kCommunitySetting, Protect(plat::FromUtf8(agent.community)).c_str());
        plat::SetDialogScript([](HWND, const plat::ModalCall& call) {
            if (call.caption == kGetInfoDialog || call.caption == kSearchingDialog) AwaitWorker();
        });
    }
    static std::u16string Protect(const std::u16string& plain) {
        char16_t* made = nullptr;
        EXPECT_EQ(Scr_ProtectString(1, plain.c_str(), &made), 1);
        const std::u16string kept = made ? made : u"";
        if (made) GlobalFree(made);
        return kept;
    }
    static std::u16string Unprotect(const std::u16string& kept) {
        char16_t* plain = nullptr;
        if (!Scr_ProtectString(2, kept.c_str(), &plain)) return u"<not protected>";
        const std::u16string text = plain;
        GlobalFree(plain);
        return text;
    }
    void SetText(WORD ddmid, const char16_t* text) {
        const WCHAR* value = text;
        ASSERT_EQ(Ddm_SetValue(ddmid, session_->current.settings, session_->current.printerData,
                               kDdmText, static_cast<LONG>((lstrlenW(text) + 1) * 2), &value),
                  kDdmOk);
    }
    // A device session of the web-page lookup at the loopback address, or of the option query,
    // in which vqadc reads the printer's options and finds it through the port.
    void* Open(WORD mode = kAdcModeWebPage) {
        if (portScript_ && mode == kAdcModeOptions) {
            portScript_->kind = 0;
            std::strcpy(portScript_->address, "127.0.0.1");
        }
        AdcRequest* request = Dev_BuildAdcRequest(state_.model, u"IP_127.0.0.1", u"P 5000/X-1");
        EXPECT_NE(request, nullptr);
        void* device = Dev_OpenAdcSession(page_, request, mode, u"127.0.0.1");
        Dev_FreeAdcRequest(request);
        return device;
    }
    std::vector<plat::ModalCall> ShellCalls() const {
        std::vector<plat::ModalCall> calls;
        for (const plat::ModalCall& call : plat::ModalCalls())
            if (call.kind == plat::ModalKind::ShellExecute) calls.push_back(call);
        return calls;
    }

    vqtest::SnmpAgent agent;
    modelgen::SampleModel sample_;
    HWND page_ = nullptr;
    HMODULE psw_ = nullptr;
    HMODULE port_ = nullptr;
    TestPortScript* portScript_ = nullptr;
};

}  // namespace

TEST_F(DeviceLink, TheWebPageOpensTheAddressTheAgentAnswersFrom) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    ASSERT_TRUE(vqtest::SetSnmpAgentData(agent, PrinterData({{500, "PF-100"}})));
    SetText(kDeviceAddressSetting, u"127.0.0.1");
    // The page's web-page button clicked: its handler answers 0 when the page opened.
    constexpr int kButton = 3601;
    const DialogItem item{kButton, 0,           nullptr,     6,      Ctl_WebPageButton,
                          nullptr, kNoStringId, kNoStringId, nullptr};
    MessageContext context{};
    context.window = page_;
    EXPECT_EQ(
        Ctl_WebPageButton(&context, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), 0, &item, nullptr),
        0);
    const auto calls = ShellCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, u"http://127.0.0.1/");
    EXPECT_EQ(calls[0].text, u"open");
    EXPECT_EQ(calls[0].owner, page_);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(DeviceLink, AddressAndCommunityBecomeValueRecords) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    ASSERT_TRUE(vqtest::SetSnmpAgentData(agent, PrinterData({{500, "PF-100"}})));
    void* device = Open();
    ASSERT_NE(device, nullptr);
    DeviceValueRecord* address = Dev_ReadAdcNetworkAddress(device);
    DeviceValueRecord* community = Dev_ReadAdcCommunity(device);
    Dev_AdcCloseDevice(device);
    ASSERT_TRUE(address && community);
    EXPECT_EQ(address->ddmid, 8209);
    EXPECT_EQ(address->valueType, 6);
    EXPECT_EQ(address->byteSize, 2u * 9 + 2);
    EXPECT_EQ(std::u16string(address->value.text), u"127.0.0.1");
    EXPECT_EQ(community->ddmid, 8212);
    EXPECT_EQ(std::u16string(community->value.text), plat::FromUtf8(agent.community));
    Dev_FreeDeviceValueRecord(address);
    Dev_FreeDeviceValueRecord(community);
}

TEST_F(DeviceLink, PseudoAttributesAnswerFromTheTrays) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    struct Case {
        std::vector<Tray> trays;
        std::vector<LONG> levels;  // EMU_InputTrayMaxCapacityLevel by index
        WORD ex1, ex2;
    } cases[] = {
        // Index 1 turns a level into a flag: 250 sheets without "(L)" is 0, with it 1.
        {{{250, "PF-1"}, {250, "PF-2"}}, {3, 0}, 0, 0},
        {{{250, "PF-1(L)"}, {500, "PF-5"}, {300, "PF-3"}}, {4, 1, 0}, 1, 0},
        {{{500, "PF-5"}, {300, "PF-3"}, {250, "PF-2"}, {250, "PF-2(L)"}}, {5, 0, 3, 4}, 0, 1},
        {{{250, "A"}, {250, "B(L)"}, {250, "C"}, {250, "D"}, {250, "E"}}, {3, 1, 3, 3, 3}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trays.size());
        ASSERT_TRUE(vqtest::SetSnmpAgentData(agent, PrinterData(c.trays)));
        void* device = Open(kAdcModeOptions);
        ASSERT_NE(device, nullptr);
        for (size_t index = 0; index < c.levels.size(); ++index) {
            LONG level = -1;
            EXPECT_EQ(
                Dev_ReadDeviceAttribute(kReadInteger, device, u"EMU_InputTrayMaxCapacityLevel",
                                        static_cast<WORD>(index), &level),
                1);
            EXPECT_EQ(level, c.levels[index]) << index;
        }
        // A tray the printer does not have: the pseudo attribute fails.
        LONG level = -1;
        EXPECT_EQ(Dev_ReadDeviceAttribute(kReadInteger, device, u"EMU_InputTrayMaxCapacityLevel",
                                          static_cast<WORD>(c.trays.size()), &level),
                  0);
        // The read type is ignored for the pseudo attributes.
        WORD ex1 = 9, ex2 = 9;
        EXPECT_EQ(Dev_ReadDeviceAttribute(kReadString, device, u"EMU_InTrayEx1", 0, &ex1), 1);
        EXPECT_EQ(Dev_ReadDeviceAttribute(kReadBoolean, device, u"EMU_InTrayEx2", 0, &ex2), 1);
        EXPECT_EQ(ex1, c.ex1);
        EXPECT_EQ(ex2, c.ex2);
        Dev_AdcCloseDevice(device);
    }
}

TEST_F(DeviceLink, AStringLongerThanItsBufferIsNotRead) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    const std::string name(60, 'N');
    ASSERT_TRUE(vqtest::SetSnmpAgentData(agent, PrinterData({{500, name.c_str()}})));
    void* device = Open(kAdcModeOptions);
    ASSERT_NE(device, nullptr);
    // Sentinels after each buffer: nothing is written past the capacity it was given.
    WCHAR small[kWebAddressChars + 1] = {};
    small[kWebAddressChars] = u'#';
    EXPECT_EQ(Dev_ReadDeviceAttribute(kReadString, device, u"InputTrayModelName", 0, small,
                                      kWebAddressChars),
              0);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[kWebAddressChars], u'#');
    WCHAR full[kAttributeTextChars] = {};
    EXPECT_EQ(Dev_ReadDeviceAttribute(kReadString, device, u"InputTrayModelName", 0, full), 1);
    EXPECT_EQ(std::u16string(full), plat::FromUtf8(name));
    // Read types other than 1, 4, 5 and 6 are not read.
    LONG number = 0;
    EXPECT_EQ(Dev_ReadDeviceAttribute(2, device, u"NumberOfInputTray", 0, &number), 0);
    EXPECT_EQ(Dev_ReadDeviceAttribute(kReadInteger, device, u"NumberOfInputTray", 0, &number), 1);
    EXPECT_EQ(number, 1);
    Dev_AdcCloseDevice(device);
}

TEST_F(DeviceLink, WithoutTheModuleOrItsExportsEveryCallFailsQuietly) {
    SetText(kDeviceAddressSetting, u"127.0.0.1");
    // No module at all, then a library that has none of the module's exports.
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        if (installed) Install(VQ_TEST_PORT, u"vqautocfg.dll");
        void* device = Open();
        EXPECT_EQ(device, nullptr);
        void* fake = reinterpret_cast<void*>(0x1000);
        WORD flag = 0;
        LONG number = 0;
        WCHAR text[kAttributeTextChars] = {};
        EXPECT_EQ(Dev_AdcSelectDevice(fake, nullptr, "p", "m", "s"), 1);
        EXPECT_EQ(Dev_AdcSetAttribute(fake, "_VUDOVA_Mode", &flag), 1);
        EXPECT_EQ(Dev_AdcCloseDevice(fake), 1);
        EXPECT_EQ(Dev_ReadDeviceAttribute(kReadBoolean, fake, u"HardDisk", 0, &flag), 0);
        EXPECT_EQ(Dev_ReadDeviceAttribute(kReadInteger, fake, u"NumberOfInputTray", 0, &number), 0);
        EXPECT_EQ(Dev_ReadDeviceAttribute(kReadString, fake, u"SysName", 0, text), 0);
        EXPECT_EQ(Dev_ReadDeviceAttribute(kReadInteger, fake, u"EMU_InputTrayMaxCapacityLevel", 0,
                                          &number),
                  0);
        EXPECT_EQ(Dev_ReadDeviceAttribute(kReadBoolean, fake, u"EMU_InTrayEx1", 0, &flag), 0);
        EXPECT_EQ(Dev_ReadAdcNetworkAddress(fake), nullptr);
        EXPECT_EQ(Dev_OpenDeviceWebPage(page_), 0);
    }
    EXPECT_TRUE(ShellCalls().empty());
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

TEST_F(DeviceLink, ASecondModulePathFailsBeforeAnythingLoads) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    ASSERT_TRUE(vqtest::SetSnmpAgentData(agent, PrinterData({{500, "PF-100"}})));
    void* device = Open();
    ASSERT_NE(device, nullptr);
    Dev_AdcCloseDevice(device);
    // A second model's module in another folder, a working vqadc too.
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(VQADC_FILE, u"C:\\other\\vqautocfg.dll", &error));
    plat::ClearModalCalls();
    AdcRequest* request = Dev_BuildAdcRequest(state_.model, u"IP_127.0.0.1", u"P 5000/X-1");
    ASSERT_NE(request, nullptr);
    GlobalFree(request->modulePath);
    request->modulePath = static_cast<char*>(GlobalAlloc(GPTR, 32));
    std::strcpy(request->modulePath, "C:\\other\\vqautocfg.dll");
    EXPECT_EQ(Dev_OpenAdcSession(page_, request, kAdcModeWebPage, u"127.0.0.1"), nullptr);
    Dev_FreeAdcRequest(request);
    EXPECT_EQ(GetModuleHandleW(u"C:\\other\\vqautocfg.dll"), nullptr);
    EXPECT_TRUE(plat::ModalCalls().empty());
    EXPECT_EQ(Dev_SetAdcPath(nullptr), 0);
}

TEST(DeviceLinkNames, OnlyFileNamesAloneNameLibraries) {
    struct Case {
        const char16_t* name;
        int bare;
    } cases[] = {
        {u"vqautocfg.dll", 1},
        {u"VQ SNMP.DLL", 1},
        {u"", 0},
        {u"..", 0},
        {u"..\\vqadc.dll", 0},
        {u"sub\\vqadc.dll", 0},
        {u"sub/vqadc.dll", 0},
        {u"C:vqadc.dll", 0},
        {u"C:\\x\\vqadc.dll", 0},
        {u"\\\\server\\share\\vqadc.dll", 0},
        {u"a..dll", 0},
        {u"tab\there.dll", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dev_IsBareFileName(c.name), c.bare) << plat::ToUtf8(c.name);
    EXPECT_EQ(Dev_IsBareFileName(nullptr), 0);
}

TEST(DeviceLinkNames, OnlyAddressLiteralsAndHostNamesAreWebHosts) {
    struct Case {
        const char16_t* host;
        int accepted;
    } cases[] = {
        {u"127.0.0.1", 1},
        {u"printer-7.lab.example", 1},
        {u"::1", 1},
        {u"fe80::1:2", 1},
        {u"", 0},
        {u"evil.example/path", 0},
        {u"host:8080", 0},
        {u"javascript:alert(1)", 0},
        {u"file://server/share", 0},
        {u"a b", 0},
        {u"-lead.example", 0},
        {u"double..dot", 0},
        {u"user@host", 0},
        {u"C:\\Windows\\notepad.exe", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dev_IsWebHost(c.host), c.accepted) << plat::ToUtf8(c.host);
}

namespace {

// A model whose file list (entries 6-8) a case names.
class ModelNames : public ResourceModuleTest {
  protected:
    AdcRequest* Build(const char* module, const char* port, const char* rir) {
        modelgen::ModelWriter w;
        w.modelName = "Crafted";
        w.SetStrings(ddd::kAttrMoreStrings,
                     {modelgen::Str::Inline(module), modelgen::Str::Inline(port),
                      modelgen::Str::Inline(rir)});
        w.SetStrings(ddd::kAttrDeviceConfigText, {modelgen::Str::Inline("1.3.6")});
        bytes_ = w.Build();
        model_ = OpenInMemory(bytes_);
        EXPECT_TRUE(model_);
        return Dev_BuildAdcRequest(model_.get(), u"IP_1", u"Model");
    }
    modelgen::Bytes bytes_;
    ModelPtr model_;
};

}  // namespace

TEST_F(ModelNames, LibrariesOfTheModelDataMustBeFileNamesAlone) {
    struct Case {
        const char* module;
        const char* port;
        const char* rir;
        bool built;
    } cases[] = {
        {"vqautocfg.dll", "vqsnmp.dll", "vqstatus.dll", true},
        {"..\\..\\evil.dll", "vqsnmp.dll", "vqstatus.dll", false},
        {"vqautocfg.dll", "C:\\evil\\port.dll", "vqstatus.dll", false},
        {"vqautocfg.dll", "vqsnmp.dll", "\\\\server\\share\\rir.dll", false},
        {"vqautocfg.dll", "sub/port.dll", "vqstatus.dll", false},
        {"vqautocfg.dll", "vqsnmp.dll", "D:rir.dll", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + c.port + " " + c.rir);
        AdcRequest* request = Build(c.module, c.port, c.rir);
        EXPECT_EQ(request != nullptr, c.built);
        if (!request) continue;
        // The module is the driver folder joined to the file name; the others go to vqadc as
        // they are, for it to join to its own folder.
        EXPECT_EQ(std::string(request->modulePath),
                  plat::ToUtf8(std::u16string(plat::kDriverFolder)) + c.module);
        EXPECT_EQ(std::string(request->portLibrary), c.port);
        EXPECT_EQ(std::string(request->rirLibrary), c.rir);
        EXPECT_EQ(std::string(request->modelString), "1.3.6");
        EXPECT_EQ(std::string(request->portName), "IP_1");
        Dev_FreeAdcRequest(request);
    }
}

namespace {

using modelgen::Condition;
using modelgen::Str;
using modelgen::Term;
using modelgen::Value;

// A model of the sample's printers (its object identifier prefix and libraries) whose device
// queries name what vqpsw reads: the duplex unit (a condition record), the memory through an
// "at least" value map, and a value map of three entries that yields nothing. Its tray map gives
// the printer's trays 1 and 2 to the model's trays 1 and 3 when the duplex unit is installed.
modelgen::Bytes OptionModel() {
    modelgen::ModelWriter w;
    w.modelName = "P 5000/X-1";
    const auto S = [](const char* text) { return Str::Inline(text); };
    w.SetStrings(ddd::kAttrMoreStrings, {S("vqautocfg.dll"), S("vqsnmp.dll"), S("vqstatus.dll")});
    w.SetStrings(ddd::kAttrDeviceConfigText, {S("1.3.6.1.4.1.32473.1.11.93.1.27.35")});
    w.SetNumber(ddd::kAttrCapabilityWord0, 0);
    w.SetArray(ddd::kAttrCapabilityWord1, {1u << (49 - 32)});
    w.Add(ddd::kKindSizePair, 1, modelgen::SizePair{2100, 2970, 2100, 2970});
    w.Add(ddd::kKindSizePair, 2, modelgen::SizePair{1480, 2100, 1480, 2100});
    w.Add(ddd::kKindSizePair, 3, modelgen::SizePair{1000, 1480, 2970, 4200});
    w.Add(ddd::kKindPaper, 9, modelgen::Paper{S("A4"), 0, 1, 1, 1, 0, 0, 0, 0, 0});
    w.Add(ddd::kKindPaper, 5, modelgen::Paper{S("A5"), 0, 2, 2, 2, 0, 0, 0, 0, 0});
    w.Add(ddd::kKindMedia, 1, modelgen::Media{S("Plain"), 0, S("plain")});
    w.Add(ddd::kKindMedia, 14, modelgen::Media{S("User Type 2"), 0, S("USER2")});
    w.Add(ddd::kKindTrayA, 1, modelgen::Tray{S("Tray 1"), 3, 4, {9, 5}, {3, 3}, 1, S("TRAY1")});
    w.Add(ddd::kKindTrayA, 3, modelgen::Tray{S("Tray 2"), 3, 5, {5}, {3}, 1, S("TRAY2")});
    w.Add(ddd::kKindDeviceQuery, 1,
          modelgen::DeviceQuery{
              3, 0x1007, ddd::kTypeFlag32, 4, kReadBoolean, 0x0001, 0, {S("DuplexModule")}, {}});
    w.Add(ddd::kKindDeviceQuery, 2,
          modelgen::DeviceQuery{1,
                                0x1002,
                                ddd::kTypeUint16,
                                2,
                                kReadThroughMap,
                                kMapAtLeast,
                                0,
                                {S("MemorySizeInMByte")},
                                {Value::U32(64), Value::U16(1), Value::U32(128), Value::U16(2),
                                 Value::U32(256), Value::U16(3)}});
    w.Add(ddd::kKindDeviceQuery, 3,
          modelgen::DeviceQuery{1,
                                0x1003,
                                ddd::kTypeUint16,
                                2,
                                kReadThroughMap,
                                kMapAtLeast,
                                0,
                                {S("MemorySizeInMByte")},
                                {Value::U32(64), Value::U16(1), Value::U32(128)}});
    w.Add(ddd::kKindTrayMap, 1,
          modelgen::TrayMap{{Condition{Term{1, 0x1007, Value::Flag(true)}, 0}},
                            {{0, 1, 1}, {0, 3, 2}}});
    return w.Build();
}

std::string Describe(const DeviceValueRecord& r) {
    if (!r.ddmid) return "{}";
    std::string value = r.valueType == kDdmText
                            ? "\"" + (r.value.text ? plat::ToUtf8(r.value.text) : "") + "\""
                            : std::to_string(r.value.number);
    return "{" + std::to_string(r.ddmid) + ", " + std::to_string(r.valueType) + ", " +
           std::to_string(r.byteSize) + ", " + value + "}";
}

std::string Describe(const DeviceOptionsResult& result) {
    std::string out = "address " + Describe(*result.address) + "\ncommunity " +
                      (result.community ? Describe(*result.community) : "none") + "\n";
    const auto list = [&](const char* name, WORD count, const DeviceValueRecord* records) {
        out += std::string(name) + " (" + std::to_string(count) + "):";
        for (WORD i = 0; i < count; ++i)
            out += " " + Describe(records[i]);
        out += "\n";
    };
    list("conditions", result.conditionCount, result.conditions);
    list("options", result.optionCount, result.options);
    list("trays", result.trayCount, result.trays);
    return out;
}

class DeviceOptions : public DeviceLink {
  protected:
    void UseOptionModel() {
        model_ = OptionModel();
        Ddd_CloseModel(state_.model);
        state_.model = OpenInMemory(model_).release();
        ASSERT_NE(state_.model, nullptr);
    }
    // The printer's trays, with a duplex unit in its media path.
    void Serve(const std::vector<Tray>& trays) {
        ASSERT_TRUE(vqtest::SetSnmpAgentData(
            agent, PrinterData(trays) + ".1.3.6.1.2.1.43.13.4.1.9.1.1 integer 3\n"));
    }
    DeviceOptionsResult* Query() {
        if (portScript_) {
            portScript_->kind = 0;
            std::strcpy(portScript_->address, "127.0.0.1");
        }
        DeviceOptionsResult* result = nullptr;
        const int ok = Dev_QueryDeviceOptions(page_, state_.model, u"IP_127.0.0.1", u"P 5000/X-1",
                                              0, nullptr, &result);
        EXPECT_EQ(ok != 0, result != nullptr);
        return result;
    }
    modelgen::Bytes model_;
};

}  // namespace

TEST_F(DeviceOptions, APrinterOfTheSampleModelGivesItsAddressOptionsAndTrays) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    UseOptionModel();
    Serve({{500, "PF-1", "plain"},
           {250, "PF-2", "USER2(Letterhead)", "integer 210000", "integer 148000"}});
    DeviceOptionsResult* result = Query();
    ASSERT_NE(result, nullptr);
    std::cout << Describe(*result);
    EXPECT_EQ(Describe(*result->address), "{8209, 6, 20, \"127.0.0.1\"}");
    ASSERT_NE(result->community, nullptr);
    EXPECT_EQ(std::u16string(result->community->value.text), plat::FromUtf8(agent.community));
    ASSERT_EQ(result->conditionCount, 1);
    EXPECT_EQ(Describe(result->conditions[0]), "{4103, 1, 4, 1}");
    // 128 MB meets the pair of 128; the map of three entries yields no record.
    ASSERT_EQ(result->optionCount, 1);
    EXPECT_EQ(Describe(result->options[0]), "{4098, 3, 2, 2}");
    // Printer tray 1 is model tray 1 (settings 6145...), printer tray 2 model tray 3 (6146...).
    const char* expected[] = {
        "{6145, 3, 2, 9}", "{6190, 3, 2, 2100}", "{6205, 3, 2, 2970}",
        "{6160, 3, 2, 1}", "{6175, 3, 2, 1}",    "{}",
        "{6146, 3, 2, 5}", "{6191, 3, 2, 1480}", "{6206, 3, 2, 2100}",
        "{6161, 3, 2, 1}", "{6176, 3, 2, 14}",   "{6402, 6, 22, \"Letterhead\"}",
    };
    ASSERT_EQ(result->trayCount, 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Describe(result->trays[i]), expected[i]) << i;
    EXPECT_EQ(Dev_FreeOptionsResult(result), 1);
}

// The sample model's first tray map gives the printer's trays 1-3 to its own trays 1-3 without
// a condition: tray code 1 stands in row 0 of the tray table (6145...), code 2 in row 2
// (6147...). Its one query names an attribute vqpsw does not know, so no option comes back.
TEST_F(DeviceOptions, TheSampleModelMapsThePrintersTraysToItsOwn) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    Serve({{500, "PF-1", "PLAIN"}, {250, "PF-2", "GLOSSY", "integer 279400", "integer 215900"}});
    DeviceOptionsResult* result = Query();
    ASSERT_NE(result, nullptr);
    std::cout << Describe(*result);
    EXPECT_EQ(result->conditionCount + result->optionCount, 0);
    // A4 of plain paper; Letter of a type the model does not know (28).
    const char* expected[] = {
        "{6145, 3, 2, 9}", "{6190, 3, 2, 2100}", "{6205, 3, 2, 2970}",
        "{6160, 3, 2, 1}", "{6175, 3, 2, 1}",    "{}",
        "{6147, 3, 2, 1}", "{6192, 3, 2, 2159}", "{6207, 3, 2, 2794}",
        "{6162, 3, 2, 1}", "{6177, 3, 2, 28}",   "{}",
    };
    ASSERT_EQ(result->trayCount, 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Describe(result->trays[i]), expected[i]) << i;
    ASSERT_NE(result->community, nullptr);
    Dev_FreeOptionsResult(result);
}

TEST_F(DeviceOptions, WhatThePrinterSaysOfItsTraysIsBounded) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    UseOptionModel();
    const std::string longMedia(300, 'M');
    struct Case {
        const char* what;
        std::vector<Tray> trays;
        bool ok;
        std::vector<std::string> first;  // the first tray's five records
    } cases[] = {
        {"no trays", {}, true, {}},
        // More trays than the model has: nothing is believed.
        {"three trays", {{1, "A"}, {1, "B"}, {1, "C"}}, false, {}},
        // vqpsw keeps the first 20 rows of 25, still more than the model has.
        {"25 trays", std::vector<Tray>(25, Tray{1, "A"}), false, {}},
        {"unknown media",
         {{1, "A", "GLOSSY"}},
         true,
         {"{6145, 3, 2, 9}", "{6190, 3, 2, 2100}", "{6205, 3, 2, 2970}", "{6160, 3, 2, 1}",
          "{6175, 3, 2, 28}"}},
        // A size vqpsw cannot place leaves the direction at 1, so the feed is judged by the two
        // dimensions: -1 (or a text read as 0) along the feed is not longer than across it.
        {"negative size",
         {{1, "A", "plain", "integer -1"}},
         true,
         {"{6145, 3, 2, 273}", "{6190, 3, 2, 0}", "{6205, 3, 2, 0}", "{6160, 3, 2, 2}",
          "{6175, 3, 2, 1}"}},
        {"text size",
         {{1, "A", "plain", "string abc"}},
         true,
         {"{6145, 3, 2, 273}", "{6190, 3, 2, 0}", "{6205, 3, 2, 0}", "{6160, 3, 2, 2}",
          "{6175, 3, 2, 1}"}},
        // vqpsw keeps 255 characters of a longer text; no media has that name.
        {"long media",
         {{1, "A", longMedia}},
         true,
         {"{6145, 3, 2, 9}", "{6190, 3, 2, 2100}", "{6205, 3, 2, 2970}", "{6160, 3, 2, 1}",
          "{6175, 3, 2, 28}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.trays);
        DeviceOptionsResult* result = Query();
        EXPECT_EQ(result != nullptr, c.ok);
        if (!result) continue;
        std::cout << c.what << ":\n" << Describe(*result);
        ASSERT_EQ(result->trayCount, kTraySlots * c.trays.size());
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(Describe(result->trays[i]), c.first[i]) << i;
        Dev_FreeOptionsResult(result);
    }
}

// The Options page's read: what the printer answers enters the printer's settings, the trays
// directly, the address always, the community only where the model keeps it.
class OptionsPageRead : public DeviceOptions {
  protected:
    MessageContext Context() {
        // vqadc finds the printer through the port at the loopback address.
        if (portScript_) {
            portScript_->kind = 0;
            std::strcpy(portScript_->address, "127.0.0.1");
        }
        MessageContext context{};
        context.message = WM_COMMAND;
        context.window = page_;
        context.canChange = 1;
        context.dialogIndex = 6;
        context.model = state_.model;
        context.settings = session_->current.settings;
        context.printerData = session_->current.printerData;
        return context;
    }
    std::u16string Text(WORD ddmid) {
        const WCHAR* text =
            Ddm_GetTypedText(session_->current.settings, session_->current.printerData, ddmid);
        return text ? text : u"";
    }
    LONG Number(WORD ddmid) {
        LONG value = -1;
        Ddm_GetInt(ddmid, session_->current.settings, session_->current.printerData, &value);
        return value;
    }
    // The page's read from the agent with no address set: it reads and stores the one it reached.
    void ReadFromAgent() {
        SetText(kDeviceAddressSetting, u"");
        MessageContext context = Context();
        ASSERT_EQ(Pg_OptionsReadFromDevice(&context, &button_), 1);
        EXPECT_EQ(Text(kDeviceAddressSetting), u"127.0.0.1");
    }

    const DialogItem button_{1749, 0,  nullptr, kControlPushButton, nullptr, nullptr,
                             -3,   -3, nullptr};
};

TEST_F(OptionsPageRead, TheAgentsTraysAndAddressAreStored) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    UseOptionModel();
    Serve({{500, "PF-1", "plain"},
           {250, "PF-2", "USER2(Letterhead)", "integer 210000", "integer 148000"}});
    ASSERT_NO_FATAL_FAILURE(ReadFromAgent());
    // Printer tray 1 is model tray 1, printer tray 2 model tray 3, as the device link maps them.
    EXPECT_EQ(Number(6145), 9);
    EXPECT_EQ(Number(6190), 2100);
    EXPECT_EQ(Number(6205), 2970);
    EXPECT_EQ(Number(6146), 5);
    EXPECT_EQ(Number(6176), 14);
    EXPECT_EQ(Text(6402), u"Letterhead");
}

// The community is a password of the printer: the read hands it to the device in plain form
// (the agent answers only to it), and what comes back is kept protected, so the printer's
// data, which is what the spooler stores, holds it in no plain form; a second read with the
// kept form reaches the printer again.
TEST_F(OptionsPageRead, TheCommunityIsKeptProtectedAndGoesPlainOnlyToThePrinter) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    UseOptionModel();
    state_.capabilities[1] |= 1u << (49 - 32);
    Serve({{500, "PF-1", "plain"}});
    const std::u16string plain = plat::FromUtf8(agent.community);
    for (int read = 1; read <= 2; ++read) {
        SCOPED_TRACE(read);
        ASSERT_NO_FATAL_FAILURE(ReadFromAgent());
        const std::u16string kept = Text(kCommunitySetting);
        EXPECT_NE(kept, plain);
        EXPECT_EQ(Unprotect(kept), plain);
        const BYTE* record = session_->current.printerData;
        const std::string bytes(reinterpret_cast<const char*>(record), kPrinterDataRecordSize);
        const std::string wide(reinterpret_cast<const char*>(plain.data()), plain.size() * 2);
        EXPECT_EQ(bytes.find(wide), std::string::npos);
        EXPECT_EQ(bytes.find(agent.community), std::string::npos);
    }
}

// The sample's own trays, read through the page: each record lands in the tray's settings,
// whose option lists the model now gives.
TEST_F(OptionsPageRead, TheSampleModelsTraysAreStoredFromTheAgent) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    Serve({{500, "PF-1", "PLAIN"}, {250, "PF-2", "GLOSSY", "integer 279400", "integer 215900"}});
    ASSERT_NO_FATAL_FAILURE(ReadFromAgent());
    EXPECT_EQ(Number(6145), 9);
    EXPECT_EQ(Number(6175), 1);
    EXPECT_EQ(Number(6147), 1);
    EXPECT_EQ(Number(6192), 2159);
    EXPECT_EQ(Number(6207), 2794);
    EXPECT_EQ(Number(6177), 28);
}

// A printer that answers with more trays than the model has is not believed: the read fails
// before any setting is written.
TEST_F(OptionsPageRead, AnAnswerNotBelievedWritesNothing) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    InstallRealModules();
    UseOptionModel();
    Serve({{1, "A"}, {1, "B"}, {1, "C"}});
    SetText(kDeviceAddressSetting, u"10.0.0.9");
    const LONG tray = Number(6145);
    MessageContext context = Context();
    EXPECT_EQ(Pg_OptionsReadFromDevice(&context, &button_), 0);
    EXPECT_EQ(Number(6145), tray);
    EXPECT_EQ(Text(kDeviceAddressSetting), u"10.0.0.9");
}

// A hand-made change of an installable option or a tray forgets the device the values came
// from; a change of the address itself, or of another setting, does not.
TEST_F(OptionsPageRead, AHandChangeOfAnOptionForgetsTheDevice) {
    struct Case {
        const char* name;
        WORD changed;
        std::u16string address;
    };
    const Case cases[] = {
        {"an installable option", 4097, u""},  {"a tray's third setting", 6175, u""},
        {"a media name", 6401, u""},           {"the address", kDeviceAddressSetting, u"10.0.0.9"},
        {"the tray shown", 8208, u"10.0.0.9"},
    };
    const DialogItem address{1750, 0, nullptr, 4, nullptr, nullptr, -3, -3, nullptr};
    for (const Case& c : cases) {
        SetText(kDeviceAddressSetting, u"10.0.0.9");
        SetText(kCommunitySetting, u"public");
        MessageContext context = Context();
        context.message = kRefreshMessage;
        WORD changed[] = {c.changed, 0};
        context.changedSettings = changed;
        Pg_OptionsAddressEdit(&context, kRefreshMessage, 0, 0, &address, nullptr);
        context.changedSettings = nullptr;
        EXPECT_EQ(Text(kDeviceAddressSetting), c.address) << c.name;
        EXPECT_EQ(Text(kCommunitySetting), c.address.empty() ? u"" : u"public") << c.name;
    }
}

// A read that fails switches the status tool off (unless the model hides it, bit 50) and forgets
// the device's address and community.
TEST_F(OptionsPageRead, AFailedReadSwitchesTheStatusToolOffAndForgetsTheDevice) {
    struct Case {
        const char* name;
        DWORD capabilities1;
        LONG status;
    };
    const Case cases[] = {
        {"bit 50 clear", 0, 0},
        {"bit 50 set: the switch is not used", 1u << (50 - 32), 1},
    };
    for (const Case& c : cases) {
        state_.capabilities[1] = c.capabilities1;
        SetText(kDeviceAddressSetting, u"10.0.0.9");
        SetText(kCommunitySetting, u"public");
        const DWORD on = 1;
        ASSERT_EQ(Ddm_SetValue(5199, session_->current.settings, session_->current.printerData,
                               kDdmFlag32, 4, &on),
                  kDdmOk);
        // No device module is installed: the query cannot be made.
        MessageContext context = Context();
        Pg_OptionsReadButton(&context, WM_COMMAND, MAKEWPARAM(1749, BN_CLICKED), 0, &button_,
                             nullptr);
        EXPECT_EQ(Number(5199), c.status) << c.name;
        EXPECT_EQ(Text(kDeviceAddressSetting), u"") << c.name;
        EXPECT_EQ(Text(kCommunitySetting), u"") << c.name;
    }
}

// Checking the status tool's box while the printer cannot be reached leaves it unchecked, the
// switch as it was and the address empty; with an empty address a refresh turns it off.
TEST_F(OptionsPageRead, TheStatusToolNeedsAReachablePrinter) {
    HWND box =
        CreateWindowExW(0, u"Button", u"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, page_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(1753)), nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    const SettingBinding binding{5199, 3};
    const DialogItem check{1753, 1, &binding, 7, nullptr, nullptr, -3, -3, nullptr};
    SetText(kDeviceAddressSetting, u"10.0.0.9");
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    MessageContext context = Context();
    EXPECT_EQ(Pg_OptionsStatusCheck(&context, WM_COMMAND, MAKEWPARAM(1753, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(box), &check, nullptr),
              0);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Number(5199), 0);
    EXPECT_EQ(Text(kDeviceAddressSetting), u"");

    const DWORD on = 1;
    ASSERT_EQ(Ddm_SetValue(5199, session_->current.settings, session_->current.printerData,
                           kDdmFlag32, 4, &on),
              kDdmOk);
    EXPECT_EQ(Pg_OptionsClearStatusWithoutAddress(&context), 1);
    EXPECT_EQ(Number(5199), 0);
    DestroyWindow(box);
}

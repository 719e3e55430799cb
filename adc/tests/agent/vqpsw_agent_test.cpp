// vqadc over the real vqpsw with Debian's snmpd on loopback as the printer: the automatic path
// through the port's address, and the wizard's search of an explicit address and typed address.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "build_paths.h"
#include "dialog_helpers.h"
#include "machine_test.h"
#include "plat/blocked.h"
#include "plat/library.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "snmp_agent.h"
#include "test_rir.h"

namespace {

// Calls vqadc's exported entries against a live agent and plays the user in the dialogs they open.
// The fixture installs and loads the three libraries, points vqpsw at the agent's port, opens a
// device and looks up the entries the tests use. A test then sets the dialog script and the port's
// answer, calls Select, and reads the result back by attribute name. The script must be in place
// before Select, because it is what answers the dialogs while Select is still running.
constexpr char kModelPrefix[] = "1.3.6.1.4.1.32473.1.11.93.1.27.35";
constexpr char16_t kGetInfoDialog[] = u"Get Printer Information";
constexpr char16_t kSearchingDialog[] = u"Searching for a Printer";
constexpr int kIdSearchDetails = 3201;
constexpr int kIdSpecifyAddress = 3203;
constexpr int kIdSpecifyBroadcast = 3206;
constexpr int kIdIpFirst = 3301;
constexpr int kIdPrinterList = 3401;

// Pumps messages until the worker's result, WM_USER + 1, has come. It is dispatched before it is
// tested, so the dialog has already handled it when this returns. WM_QUIT or an error also ends
// the loop, as GetMessageW then answers 0 or -1.
void AwaitWorker() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_USER + 1) return;
    }
}

void TypeAddress(HWND dialog, const char16_t* const parts[4]) {
    for (int field = 0; field < 4; ++field)
        dlg::Type(GetDlgItem(dialog, kIdIpFirst + field), parts[field]);
}

class VqpswAgent : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        agent = vqtest::TestSnmpAgent();
        // Returning here does not skip the test, so each test checks the agent again with the
        // macro. TearDown copes with the null handles this leaves behind.
        if (!agent.available) return;
        const std::u16string folder(plat::kDriverFolder);
        for (auto [host, name] :
             {std::pair{VQADC_FILE, u"vqadc.dll"}, std::pair{VQ_PSW_FILE, u"vqpsw.dll"},
              std::pair{VQ_TEST_PORT, u"vqport.dll"}}) {
            DWORD error = 0;
            ASSERT_TRUE(plat::InstallModule(host, folder + name, &error)) << error;
        }
        adc_ = LoadLibraryW((folder + u"vqadc.dll").c_str());
        psw_ = LoadLibraryW((folder + u"vqpsw.dll").c_str());
        portModule_ = LoadLibraryW((folder + u"vqport.dll").c_str());
        ASSERT_TRUE(adc_ && psw_ && portModule_);
        reinterpret_cast<void (*)(uint16_t)>(GetProcAddress(psw_, "TestPsw_SetAgentPort"))(
            agent.port);
        port_ = reinterpret_cast<TestPortScript* (*)()>(
            GetProcAddress(portModule_, "TestPort_Script"))();
        // The record is a static object inside the port library, so it is destroyed and built
        // again in place, which gives each field its default back.
        port_->~TestPortScript();
        new (port_) TestPortScript;
        auto open = reinterpret_cast<void* (*)(const char*, const char*)>(
            GetProcAddress(adc_, "VUDOVA_OpenDevice"));
        set = reinterpret_cast<int (*)(void*, const char*, const void*)>(
            GetProcAddress(adc_, "VUDOVA_SetAttribute"));
        getString = reinterpret_cast<int (*)(void*, const char*, uint16_t, char*)>(
            GetProcAddress(adc_, "VUDOVA_GetValueString"));
        getInt = reinterpret_cast<int (*)(void*, const char*, uint16_t, LONG*)>(
            GetProcAddress(adc_, "VUDOVA_GetValueInteger"));
        select = reinterpret_cast<int (*)(void*, HWND, const char*, const char*, const char*)>(
            GetProcAddress(adc_, "VUDOVA_SelectDevice"));
        device_ = open("vqport.dll", "vqpsw.dll");
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(set(device_, "_VUDOVA_CommunityName", agent.community.c_str()), 0);
        const uint32_t seconds = 1;
        ASSERT_EQ(set(device_, "_VUDOVA_FindTimeout", &seconds), 0);
        plat::ClearMessageBoxCalls();
    }
    void TearDown() override {
        if (device_)
            reinterpret_cast<int (*)(void*)>(GetProcAddress(adc_, "VUDOVA_CloseDevice"))(device_);
        // Threads may still be running code of these libraries, so they have to end before
        // FreeLibrary can unload it.
        EXPECT_TRUE(plat::WaitForThreadsEnded(5000));
        plat::SetDialogScript(nullptr);
        for (HMODULE module : {portModule_, psw_, adc_})
            if (module) FreeLibrary(module);
        MachineTest::TearDown();
    }
    // Waits in the two worker dialogs and hands the property sheet to user; other modal windows
    // get no action, and with a null user the sheet gets none either. user is captured by value
    // because the script is called after this method has returned.
    void Drive(std::function<void(HWND sheet)> user) {
        plat::SetDialogScript([user](HWND window, const plat::ModalCall& call) {
            if (call.caption == kGetInfoDialog || call.caption == kSearchingDialog)
                AwaitWorker();
            else if (call.kind == plat::ModalKind::PropertySheet && user)
                user(window);
        });
    }
    // The status goes to last, which the next read overwrites, so check it right after the call it
    // belongs to. If the read writes nothing, the text is empty.
    std::string String(const char* name) {
        char out[256] = {};
        last = getString(device_, name, 0, out);
        return out;
    }
    int Select() { return select(device_, nullptr, "IP_127.0.0.1", "Vellumo 7480", kModelPrefix); }

    vqtest::SnmpAgent agent;
    HMODULE adc_ = nullptr;
    HMODULE psw_ = nullptr;
    HMODULE portModule_ = nullptr;
    TestPortScript* port_ = nullptr;
    void* device_ = nullptr;
    int (*set)(void*, const char*, const void*) = nullptr;
    int (*getString)(void*, const char*, uint16_t, char*) = nullptr;
    int (*getInt)(void*, const char*, uint16_t, LONG*) = nullptr;
    int (*select)(void*, HWND, const char*, const char*, const char*) = nullptr;
    int last = 0;
};

}  // namespace

TEST_F(VqpswAgent, ThePortsPrinterIsSelectedAndRead) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    Drive(nullptr);
    // Kind 0 lets the port library deliver the address, so the printer is read without any input
    // to the wizard.
    port_->kind = 0;
    std::strcpy(port_->address, "127.0.0.1");
    ASSERT_EQ(Select(), 0);
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "127.0.0.1");
    EXPECT_EQ(String("_VUDOVA_HostName"), "lab-printer");
    EXPECT_EQ(String("NetWareSAPUnitName"), "LAB_NW");
    LONG memory = 0;
    EXPECT_EQ(getInt(device_, "MemorySizeInMByte", 0, &memory), 0);
    EXPECT_EQ(memory, 128);
    // An option vqpsw does not know is "unknown name".
    String("NoSuchOption");
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// Overwrites the fixture's good community, so the read at the port's address fails and the wizard
// opens. The user does nothing in it: Select still answers 0, and only the later read tells, with
// 7, that there is no address to give.
TEST_F(VqpswAgent, WrongCommunityFallsThroughToTheWizard) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    bool wizardShown = false;
    Drive([&](HWND) { wizardShown = true; });
    ASSERT_EQ(set(device_, "_VUDOVA_CommunityName", "not-the-agents"), 0);
    const uint32_t second = 1, none = 0;
    ASSERT_EQ(set(device_, "_VUDOVA_RetrTimeout", &second), 0);
    ASSERT_EQ(set(device_, "_VUDOVA_RetrRetries", &none), 0);
    port_->kind = 0;
    std::strcpy(port_->address, "127.0.0.1");
    EXPECT_EQ(Select(), 0);
    EXPECT_TRUE(wizardShown);
    String("_VUDOVA_NetworkAddress");
    EXPECT_EQ(last, 7);
}

TEST_F(VqpswAgent, TheWizardSearchesAnExplicitAddress) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    std::u16string line;
    // One script serves all the dialogs, because they open inside one another: the click on the
    // details button brings up Search Details, and Next brings up the search. The list is read
    // straight after PressNext, so the search must have ended by then.
    plat::SetDialogScript([&](HWND window, const plat::ModalCall& call) {
        if (call.caption == kGetInfoDialog || call.caption == kSearchingDialog) {
            AwaitWorker();
        } else if (call.caption == u"Search Details") {
            // The search details name the loopback address in place of the broadcast one.
            dlg::Click(window, kIdSpecifyBroadcast);
            const char16_t* const loopback[4] = {u"127", u"0", u"0", u"1"};
            TypeAddress(window, loopback);
            dlg::Click(window, IDOK);
        } else if (call.kind == plat::ModalKind::PropertySheet) {
            dlg::Click(dlg::CurrentPage(window), kIdSearchDetails);
            dlg::PressNext(window);
            HWND list = GetDlgItem(dlg::CurrentPage(window), kIdPrinterList);
            WCHAR text[300] = {};
            // An empty list leaves text empty, so the comparison below fails instead of a missing
            // line being read.
            if (SendMessageW(list, LB_GETCOUNT, 0, 0) > 0)
                SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
            line = reinterpret_cast<const char16_t*>(text);
            dlg::PressFinish(window);
        }
    });
    // With -1 the port gives no address, so Select has to turn to the wizard.
    port_->kind = -1;
    EXPECT_EQ(Select(), 0);
    // This is the form AdcSearchWorker::Work builds: address, tab, host name.
    EXPECT_EQ(line, u"127.0.0.1\tlab-printer");
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "127.0.0.1");
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
}

// Takes the path without a search, where the address is typed on the page after Next. The host
// name is never entered, so reading it back shows that the agent was asked.
TEST_F(VqpswAgent, TheWizardReadsATypedAddress) {
    VQ_SKIP_WITHOUT_SNMP_AGENT(agent);
    Drive([](HWND sheet) {
        dlg::Click(dlg::CurrentPage(sheet), kIdSpecifyAddress);
        dlg::PressNext(sheet);
        const char16_t* const loopback[4] = {u"127", u"0", u"0", u"1"};
        TypeAddress(dlg::CurrentPage(sheet), loopback);
        dlg::PressFinish(sheet);
    });
    port_->kind = -1;
    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(String("_VUDOVA_HostName"), "lab-printer");
}

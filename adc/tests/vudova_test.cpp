// The VUDOVA entries as the driver calls them: attributes, the automatic selection through the
// port-address library under the progress dialog, value reads and their result mapping.
#include <latch>
#include <string>

#include "plat/windows_script.h"
#include "vudova_fixture.h"

namespace {

constexpr char16_t kGetInfoDialog[] = u"Get Printer Information";
constexpr char16_t kSearchingDialog[] = u"Searching for a Printer";

// Every progress dialog is waited out; any other modal window is cancelled.
void WaitOutProgress() {
    plat::SetDialogScript([](HWND, const plat::ModalCall& call) {
        if (call.caption == kGetInfoDialog || call.caption == kSearchingDialog) AwaitWorker();
    });
}

}  // namespace

TEST_F(VudovaTest, ArgumentsAndNamesAreChecked) {
    EXPECT_EQ(open(nullptr, "vqpsw.dll"), nullptr);
    EXPECT_EQ(open("vqport.dll", nullptr), nullptr);
    Open();
    EXPECT_EQ(close(nullptr), 2);
    uint32_t value = 1;
    EXPECT_EQ(set(nullptr, "_VUDOVA_Mode", &value), 2);
    EXPECT_EQ(set(device_, nullptr, &value), 2);
    EXPECT_EQ(set(device_, "_VUDOVA_Mode", nullptr), 2);
    EXPECT_EQ(set(device_, "_VUDOVA_mode", &value), 3);
    EXPECT_EQ(select(device_, nullptr, "port", nullptr, "1.3"), 2);
    EXPECT_EQ(select(device_, nullptr, "port", "Office", nullptr), 2);
    uint16_t flag = 0;
    EXPECT_EQ(getBool(device_, nullptr, 0, &flag), 2);
    EXPECT_EQ(getBool(device_, "Duplex", 0, nullptr), 2);
    // Before a selection every read answers "no device", also the address vqadc keeps itself.
    EXPECT_EQ(getBool(device_, "Duplex", 0, &flag), 7);
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "");
    EXPECT_EQ(last, 7);
}

TEST_F(VudovaTest, PortAddressIsReadUnderTheProgressDialog) {
    WaitOutProgress();
    port_->kind = 0;  // an IP address
    std::strcpy(port_->address, "192.0.2.7");
    Open();
    SetNumber("_VUDOVA_RetrTimeout", 4);
    SetNumber("_VUDOVA_RetrRetries", 2);
    EXPECT_EQ(Select(), 0);
    EXPECT_STREQ(rir_->lastDeviceAddress, "192.0.2.7");
    EXPECT_EQ(rir_->lastDeviceProtocol, 1);
    EXPECT_EQ(rir_->lastTimeout, 4000u);
    EXPECT_EQ(rir_->lastRetries, 2u);
    // No community was given, so the library's own applies.
    EXPECT_EQ(rir_->communityCommands.load(), 0);
    auto calls = plat::ModalCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, kGetInfoDialog);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());

    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "192.0.2.7");
    uint16_t duplex = 0;
    EXPECT_EQ(getBool(device_, "Duplex", 0, &duplex), 0);
    EXPECT_EQ(duplex, 1);
    LONG memory = 0;
    EXPECT_EQ(getInt(device_, "Memory", 2, &memory), 0);
    EXPECT_EQ(memory, 130);
    // The RIR library's -5 (no such option or type) is "unknown name".
    ULONG count = 0;
    EXPECT_EQ(getUInt(device_, "Memory", 0, &count), 3);
    EXPECT_EQ(String("ModelName"), "Tundra P5000");
    EXPECT_EQ(String("_VUDOVA_MediaColor", 1), "blue");
    // One session is the device's; every other that was opened has been ended.
    EXPECT_EQ(rir_->sessions.load(), 1);
}

TEST_F(VudovaTest, PortKindsBecomeTransports) {
    // The library's kinds 0, 1, 2, 3 are the transports 1, 2, 4, 3.
    const struct {
        int kind;
        int transport;
    } kCases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}};
    WaitOutProgress();
    Open();
    std::strcpy(port_->address, "192.0.2.8");
    for (const auto& c : kCases) {
        port_->kind = c.kind;
        EXPECT_EQ(Select(), 0) << c.kind;
        EXPECT_EQ(rir_->lastDeviceProtocol, c.transport) << c.kind;
    }
}

TEST_F(VudovaTest, CommunityIsSentAsSetEvenWhenEmpty) {
    WaitOutProgress();
    port_->kind = 0;
    std::strcpy(port_->address, "192.0.2.7");
    Open();
    for (const char* community : {"private", ""}) {
        SetText("_VUDOVA_CommunityName", community);
        EXPECT_EQ(Select(), 0);
        EXPECT_STREQ(rir_->lastCommand, "CmdSetCommunityGetOption");
        EXPECT_STREQ(rir_->lastCommunity, community);
        EXPECT_EQ(String("_VUDOVA_CommunityName"), community);
    }
}

TEST_F(VudovaTest, SelectionFailuresAreShownAndReported) {
    Open();
    SetNumber("_VUDOVA_Mode", 3);
    EXPECT_EQ(Select(), 1);
    auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"An internal error has occurred.");
    EXPECT_EQ(boxes[0].caption, u"Error");

    // Without IP and IPX, mode 1 never opens the wizard.
    plat::ClearMessageBoxCalls();
    SetNumber("_VUDOVA_Mode", 1);
    rir_->ipAvailable = 0;
    EXPECT_EQ(Select(), 5);
    boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"No network connection. Unable to get printer information.");
    EXPECT_TRUE(plat::ModalCalls().empty());
}

TEST_F(VudovaTest, MessagesFollowTheLanguage) {
    Open();
    SetNumber("_VUDOVA_Mode", 3);
    const struct {
        uint16_t language;
        std::u16string text;
        std::u16string caption;
    } kCases[] = {{1033, u"An internal error has occurred.", u"Error"},
                  {1041, u"内部エラーが発生しました。", u"エラー"},
                  {1042, u"내부 오류가 발생했습니다.", u"오류"},
                  {2052, u"发生内部错误。", u"错误"},
                  {1028, u"發生內部錯誤。", u"錯誤"}};
    for (const auto& c : kCases) {
        plat::ClearMessageBoxCalls();
        uint16_t language = c.language;
        ASSERT_EQ(set(device_, "_VUDOVA_LangId", &language), 0);
        EXPECT_EQ(Select(), 1);
        auto boxes = plat::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text) << c.language;
        EXPECT_EQ(boxes[0].caption, c.caption) << c.language;
    }
}

TEST_F(VudovaTest, LibrariesLoadOnlyFromVqadcsFolder) {
    // A path outside the driver folder, or one that climbs out of it, is never loaded: the
    // selection reports the RIR library as missing.
    for (const char* path : {"C:\\Windows\\vqpsw.dll", "..\\drivers\\vqpsw.dll", "sub\\vqpsw.dll",
                             "\\\\server\\share\\vqpsw.dll"}) {
        plat::ClearMessageBoxCalls();
        void* device = open("vqport.dll", path);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(select(device, nullptr, "port", "Office", "1.3"), 1) << path;
        EXPECT_EQ(plat::MessageBoxCalls().size(), 1u) << path;
        EXPECT_EQ(close(device), 0);
    }
    // The full path of the folder's own library is accepted.
    WaitOutProgress();
    port_->kind = 0;
    std::strcpy(port_->address, "192.0.2.7");
    std::string full;
    for (char16_t c : plat::kDriverFolder)
        full += static_cast<char>(c);
    full += "vqpsw.dll";
    device_ = open("vqport.dll", full.c_str());
    EXPECT_EQ(Select(), 0);
}

TEST_F(VudovaTest, LibrariesLoadInsideVqadcsActivationContext) {
    const auto created = plat::ActCtxCalls();
    ASSERT_EQ(created.size(), 1u);  // vqadc's own, made when it was loaded
    ASSERT_EQ(created[0].kind, plat::ActCtxCallKind::Create);
    WaitOutProgress();
    port_->kind = 0;
    std::strcpy(port_->address, "192.0.2.7");
    Open();
    EXPECT_EQ(Select(), 0);
    // Its own second reference, the port-address and the RIR library: each load is bracketed.
    int activations = 0;
    int deactivations = 0;
    for (const plat::ActCtxCall& call : plat::ActCtxCalls()) {
        EXPECT_EQ(call.context, created[0].context);
        activations += call.kind == plat::ActCtxCallKind::Activate;
        deactivations += call.kind == plat::ActCtxCallKind::Deactivate;
    }
    EXPECT_GE(activations, 3);
    EXPECT_EQ(activations, deactivations);
    EXPECT_EQ(plat::CurrentActCtx(), nullptr);
}

TEST_F(VudovaTest, MissingModelCheckMeansNotSupported) {
    plat::SetDialogScript([](HWND, const plat::ModalCall& call) {
        if (call.caption == kGetInfoDialog) AwaitWorker();
    });
    port_->kind = 0;
    std::strcpy(port_->address, "192.0.2.7");
    Open("rir_nocheck.dll");
    // The automatic path fails quietly and the wizard (cancelled by the script) follows.
    EXPECT_EQ(Select(), 0);
    auto calls = plat::ModalCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, plat::ModalKind::PropertySheet);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "");
    EXPECT_EQ(last, 7);
}

TEST_F(VudovaTest, UnknownPortOpensTheWizard) {
    port_->kind = 5;
    Open();
    EXPECT_EQ(Select(), 0);
    auto calls = plat::ModalCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, plat::ModalKind::PropertySheet);
}

TEST_F(VudovaTest, MediaColorFailuresAreMapped) {
    WaitOutProgress();
    port_->kind = 0;
    std::strcpy(port_->address, "192.0.2.7");
    Open();
    ASSERT_EQ(Select(), 0);
    rir_->trayResult = -8;
    EXPECT_EQ(String("_VUDOVA_MediaColor", 0), "");
    EXPECT_EQ(last, 1);
    rir_->trayResult = 3;
    String("_VUDOVA_MediaColor", 0);
    EXPECT_EQ(last, 6);
}

TEST_F(VudovaTest, MissingInformationEntriesAnswerFailure) {
    WaitOutProgress();
    port_->kind = 0;
    std::strcpy(port_->address, "192.0.2.7");
    Open("rir_noinfo.dll");
    ASSERT_EQ(Select(), 0);
    EXPECT_EQ(String("_VUDOVA_MediaColor", 0), "");
    EXPECT_EQ(last, 1);
}

TEST_F(VudovaTest, ProgressTimerFollowsTheUiTimeout) {
    // The worker is held in its printer exchange until the dialog has been looked at.
    static std::latch* release;
    rir_->onInitDevice = [](const char*) { release->wait(); };
    port_->kind = 0;
    std::strcpy(port_->address, "192.0.2.7");
    Open();
    for (uint32_t seconds : {0u, 5u}) {
        std::latch releaseLatch(1);
        release = &releaseLatch;
        size_t timers = 99;
        plat::SetDialogScript([&](HWND, const plat::ModalCall& call) {
            if (call.caption != kGetInfoDialog) return;
            timers = plat::ActiveTimers().size();
            releaseLatch.count_down();
            AwaitWorker();
        });
        SetNumber("_VUDOVA_UiTimeout", seconds);
        EXPECT_EQ(Select(), 0);
        EXPECT_EQ(timers, seconds ? 1u : 0u) << seconds;
    }
    rir_->onInitDevice = nullptr;
}

// A time-out leaves the worker waiting for its printer; its late answer is dropped, the device
// is closed at once, and the close waits for the worker before the device goes.
TEST_F(VudovaTest, TimedOutWorkerIsRetainedAndItsLateResultDropped) {
    static std::latch* release;
    static std::latch* entered;
    std::latch releaseLatch(1), enteredLatch(1);
    release = &releaseLatch;
    entered = &enteredLatch;
    rir_->onInitDevice = [](const char*) {
        entered->count_down();
        release->wait();
    };
    plat::SetDialogScript([](HWND, const plat::ModalCall& call) {
        if (call.caption != kGetInfoDialog) return;
        entered->wait();
        plat::FireTimers();
        plat::PumpUntilIdle();
    });
    port_->kind = 0;
    std::strcpy(port_->address, "192.0.2.7");
    Open();
    // The automatic path's failure is silent; the wizard that follows is cancelled.
    EXPECT_EQ(Select(), 0);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(close(device_), 0);
    device_ = nullptr;
    releaseLatch.count_down();
    ASSERT_TRUE(plat::WaitForThreadsEnded(5000));
    // The late session was ended by its worker, not kept by a device that gave up on it.
    EXPECT_EQ(rir_->sessions.load(), 0);
    rir_->onInitDevice = nullptr;
}

// Mode 2 looks for the web page: the port's IP address first, then the known address with its
// three dots; without IP the user is sent to the browser.
TEST_F(VudovaTest, WebPageModeTriesThePortThenTheKnownAddress) {
    WaitOutProgress();
    Open();
    uint16_t mode = 2;
    ASSERT_EQ(set(device_, "_VUDOVA_Mode", &mode), 0);
    port_->ipKind = 0;
    std::strcpy(port_->address, "192.0.2.9");
    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "192.0.2.9");

    port_->ipKind = -1;
    SetText("_VUDOVA_EWSTryAddress", "192.0.2.5");
    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(String("_VUDOVA_NetworkAddress"), "192.0.2.5");
    EXPECT_EQ(rir_->lastDeviceProtocol, 1);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());

    rir_->ipAvailable = 0;
    EXPECT_EQ(Select(), 5);
    const auto boxes = plat::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.substr(0, 47), u"Use the web browser to view the printer status.");
}

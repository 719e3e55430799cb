// A machine with the monitor loaded by name from System32, as the spooler loads it, for each
// of the two builds; ports are opened over the scripted underlying port monitor.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "build_paths.h"
#include "lm_monitor.h"
#include "lm_status_connection.h"
#include "machine_test.h"
#include "plat/clock.h"
#include "plat/library.h"
#include "plat/print_monitor.h"
#include "plat/spooler.h"
#include "spooler_side.h"
#include "status_manager_stand_in.h"

class LangmonTest : public MachineTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The monitor's waits of a second or more cost no real time.
        plat::UseVirtualClock(SYSTEMTIME{2024, 1, 3, 31, 9, 5, 7, 0});
        std::u16string path = GetParam() == 1 ? u"C:\\Windows\\System32\\vqlangmon.dll"
                                              : u"C:\\Windows\\System32\\vqlangmon2.dll";
        DWORD error = 0;
        ASSERT_TRUE(
            plat::InstallModule(GetParam() == 1 ? VQLANGMON_FILE : VQLANGMON2_FILE, path, &error))
            << error;
        module_ = LoadLibraryW(path.substr(path.rfind(u'\\') + 1).c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
        init_ = reinterpret_cast<Init>(GetProcAddress(module_, "InitializePrintMonitor2"));
        ASSERT_NE(init_, nullptr);
    }
    void TearDown() override {
        // A port a test left open (a skip, a failed assertion) is closed as the spooler would
        // before the monitor goes: its threads run the monitor's code. A port already closed
        // is no longer listed, and ClosePort passes over it.
        if (table_)
            for (HANDLE port : opened_)
                table_->pfnClosePort(port);
        if (module_) FreeLibrary(module_);
        if (statusManager_) FreeLibrary(statusManager_);
        MachineTest::TearDown();
    }
    // The device ID of a printer of the model this build supports.
    std::string SupportedDeviceId() const {
        return GetParam() == 1 ? "MFG:Quoratek;CMD:PJL,PCLXL;MDL:Z901q for Vellumo 7480;"
                               : "MFG:Quoratek;CMD:PJL,PCLXL;MDL:Z901q for Vellumo 5260;";
    }
    // The printer "Office" on `port`, of the model this build supports, whose status the
    // status manager keeps: the stand-in is installed beside the monitor, as vqstatus.DLL.
    void UseStatusManager(const char16_t* port) {
        const char16_t* driver = GetParam() == 1 ? u"QT Z901q for Vellumo 7480 PCL 6"
                                                 : u"QT Z901q for Vellumo 5260 PCL 6";
        AddPrinter(port, driver, true);
        ASSERT_NO_FATAL_FAILURE(InstallStatusManager(driver, &statusManager_));
    }
    // The printer "Office" on `port` with the driver named, as the spooler keeps it; used with
    // bidirectional support or not.
    void AddPrinter(const char16_t* port, const char16_t* driver, bool bidirectional = false) {
        AddOfficePrinter(port, driver, bidirectional);
    }
    template <class F>
    F StandIn(const char* name) {
        return reinterpret_cast<F>(GetProcAddress(statusManager_, name));
    }
    std::vector<StatusUpdate> Updates() {
        std::vector<StatusUpdate> updates;
        StandIn<void (*)(std::vector<StatusUpdate>*)>("StatusStandIn_Updates")(&updates);
        return updates;
    }
    // What the device ID's refresh finds on a supported printer that answers.
    static void MarkPrinterKnown(HANDLE port) {
        static_cast<lm::LmPortContext*>(port)->state |= lm::LMSTATE_PRINTER_KNOWN;
    }
    // The port takes the model of its first printer, as a device ID naming that model would
    // give it. The monitor's threads read the model under the port mutex or the port lock, so
    // it is written under both.
    static void TakePrintersModel(HANDLE port) {
        auto* c = static_cast<lm::LmPortContext*>(port);
        WaitForSingleObject(c->portMutex, INFINITE);
        EnterCriticalSection(c->portLock);
        c->modelMask = c->connections->modelMask;
        LeaveCriticalSection(c->portLock);
        ReleaseMutex(c->portMutex);
    }
    // A spool job of "Office" for the monitor to print.
    static DWORD SpoolJob(const char16_t* document = u"Report") {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr)) return 0;
        DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
        DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
        EndDocPrinter(printer);
        ClosePrinter(printer);
        return job;
    }
    // Loads the monitor as the spooler does.
    MONITOR2* Start() {
        monitorInit_ = std::make_unique<plat::MonitorInit>(u"VQ Language Monitor");
        table_ = init_(monitorInit_->get(), &monitor_);
        return table_;
    }
    HANDLE Open(MONITOR2* table, const char16_t* port) {
        HANDLE handle = nullptr;
        EXPECT_TRUE(table->pfnOpenPortEx(monitor_, plat::ScriptedPortMonitorHandle(),
                                         const_cast<LPWSTR>(port), const_cast<LPWSTR>(u"Office"),
                                         &handle, plat::ScriptedPortMonitor()))
            << GetLastError();
        if (handle && std::find(opened_.begin(), opened_.end(), handle) == opened_.end())
            opened_.push_back(handle);
        return handle;
    }

    using Init = LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE);
    HMODULE module_ = nullptr;
    MONITOR2* table_ = nullptr;
    std::vector<HANDLE> opened_;
    HMODULE statusManager_ = nullptr;
    Init init_ = nullptr;
    HANDLE monitor_ = nullptr;
    std::unique_ptr<plat::MonitorInit> monitorInit_;
};

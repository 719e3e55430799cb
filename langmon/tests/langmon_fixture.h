// A machine with the monitor loaded by name from System32, as the spooler loads it, for each
// of the two builds; ports are opened over the scripted underlying port monitor.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/clock.h"
#include "plat/library.h"
#include "plat/print_monitor.h"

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
        if (module_) FreeLibrary(module_);
        MachineTest::TearDown();
    }
    // Loads the monitor as the spooler does.
    MONITOR2* Start() {
        monitorInit_ = std::make_unique<plat::MonitorInit>(u"VQ Language Monitor");
        return init_(monitorInit_->get(), &monitor_);
    }
    HANDLE Open(MONITOR2* table, const char16_t* port) {
        HANDLE handle = nullptr;
        EXPECT_TRUE(table->pfnOpenPortEx(monitor_, plat::ScriptedPortMonitorHandle(),
                                         const_cast<LPWSTR>(port), const_cast<LPWSTR>(u"Office"),
                                         &handle, plat::ScriptedPortMonitor()))
            << GetLastError();
        return handle;
    }

    using Init = LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE);
    HMODULE module_ = nullptr;
    Init init_ = nullptr;
    HANDLE monitor_ = nullptr;
    std::unique_ptr<plat::MonitorInit> monitorInit_;
};

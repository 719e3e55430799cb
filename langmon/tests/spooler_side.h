// The spooler's side of the monitor's tests, shared by their fixtures: the printer as the
// spooler keeps it, the status manager installed for its model, and a job's data offered to a
// port.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "plat/library.h"
#include "plat/spooler.h"

// Offers `data` to the port as the spooler does, again from where the port stopped, until it is
// all taken or twenty calls were made; the bytes taken.
inline size_t OfferJobData(MONITOR2* table, HANDLE port, const std::string& data) {
    size_t at = 0;
    for (int calls = 0; at < data.size() && calls < 20; ++calls) {
        DWORD written = 0;
        EXPECT_TRUE(
            table->pfnWritePort(port, reinterpret_cast<BYTE*>(const_cast<char*>(data.data())) + at,
                                static_cast<DWORD>(data.size() - at), &written));
        at += written;
    }
    return at;
}

// Installs the status-manager stand-in as vqstatus.DLL with the model key of the printer driver
// `driver` (its "Status Variables"), loads it and resets what it recorded.
inline void InstallStatusManager(const std::u16string& driver, HMODULE* loaded) {
    HKEY key = nullptr;
    const std::u16string model = u"SOFTWARE\\Quoratek\\Quillsentinel-AP\\Printers\\" +
                                 driver.substr(3) + u"\\Status Variables";
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, model.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    RegCloseKey(key);
    DWORD error = 0;
    ASSERT_TRUE(plat::InstallModule(VQSTATUS_FILE, u"C:\\Windows\\System32\\vqstatus.DLL", &error))
        << error;
    *loaded = LoadLibraryW(u"C:\\Windows\\System32\\vqstatus.DLL");
    ASSERT_NE(*loaded, nullptr);
    reinterpret_cast<void (*)()>(GetProcAddress(*loaded, "StatusStandIn_Reset"))();
}

// The printer "Office" on `port` with the driver named, as the spooler keeps it; used with
// bidirectional support or not.
inline void AddOfficePrinter(const char16_t* port, const char16_t* driver, bool bidirectional) {
    plat::PrinterSetup setup;
    setup.name = u"Office";
    setup.port = port;
    if (bidirectional) setup.attributes |= 0x800;
    setup.dataFile = u"MODEL.DDD";
    ASSERT_EQ(plat::AddTestPrinter(setup), 0u);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"System\\CurrentControlSet\\control\\Print\\Printers\\Office", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    std::u16string name = driver;
    RegSetValueExW(key, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * 2));
    RegCloseKey(key);
}

// The spooler's side of the monitor's tests, shared by their fixtures: a job's data offered to
// a port, and the status manager installed for a printer's model.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "plat/library.h"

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

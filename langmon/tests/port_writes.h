// The spooler's side of a job's data on a port, shared by the monitor's fixtures.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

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

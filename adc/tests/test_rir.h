// The stand-in RIR library of the vqadc tests: its answers and what it was asked are in one
// record that a test reaches through TestRir_Script, and hooks let a test hold a call open.
#pragma once

#include <atomic>
#include <cstdint>

struct TestRirDevice {
    char address[40];
    char host[64];  // empty: the host name cannot be read
};

struct TestRirScript {
    short ipAvailable = 1;
    short ipxAvailable = 0;
    int initResult = 0;
    int initDeviceResult = 0;
    int refreshResult = 0;
    short supported = 1;
    int findResult = 0;
    int trayResult = 0;
    int deviceCount = 0;
    TestRirDevice devices[4] = {};
    // Called at the start of RIRInitDevice and of RIRFindDeviceSNMP when set.
    void (*onInitDevice)(const char* address) = nullptr;
    void (*onFind)() = nullptr;
    // What was asked.
    std::atomic<int> sessions{0};  // open sessions
    std::atomic<int> communityCommands{0};
    char lastCommand[64] = {};
    char lastCommunity[64] = {};
    char lastFindAddress[64] = {};
    int lastFindProtocol = 0;
    char lastFilter[256] = {};
    char lastDeviceAddress[64] = {};
    int lastDeviceProtocol = 0;
    uint32_t lastTimeout = 0;
    uint32_t lastRetries = 0;
};

struct TestPortScript {
    int kind = -1;  // the library's answer; -1 none
    int ipKind = -1;
    char address[48] = {};
    std::atomic<int> waits{0};
};

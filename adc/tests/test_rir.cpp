// The stand-in RIR library: sessions remember the address they were pointed at, so the host
// name and option reads answer for that printer. Built in variants that leave entries out.
#include <cstdint>
#include <cstring>
#include <new>

#include "test_rir.h"

// The record is only bytes here; its name is the one vqadc calls the entry with.
struct RIRInputTrayInfo;

namespace {

// Answers the RIR entries from one scripted record and notes there what the calls were asked. A
// test fills g_script through TestRir_Script; a session keeps just the address from RIRInitDevice
// and its place in the printer list. RIRInitDevice therefore has to come before a host name is
// read, and RIRFindDeviceSNMP before RIRGetDeviceNext.
TestRirScript g_script;

struct Session {
    char address[64] = {};
    int next = 0;
    bool found = false;
};

// Null becomes an empty text, and longer text is cut. strncpy fills the rest with zeros, so out
// must really have size bytes and not just room for the text.
void Copy(char* out, size_t size, const char* text) {
    std::strncpy(out, text ? text : "", size - 1);
    out[size - 1] = '\0';
}

const TestRirDevice* DeviceAt(const char* address) {
    for (int i = 0; i < g_script.deviceCount; ++i)
        if (std::strcmp(g_script.devices[i].address, address) == 0) return &g_script.devices[i];
    return nullptr;
}

}  // namespace

extern "C" {

TestRirScript* TestRir_Script() {
    return &g_script;
}

int RIRInit(void** out) {
    if (g_script.initResult != 0) return g_script.initResult;
    *out = new Session;
    // Raised here and lowered in RIRUnInit, so a count above 0 at the end shows a session left
    // open.
    ++g_script.sessions;
    return 0;
}

void RIRUnInit(void* handle) {
    if (!handle) return;
    delete static_cast<Session*>(handle);
    --g_script.sessions;
}

int RIRCommandString(void*, const char* command, const char* value) {
    ++g_script.communityCommands;
    Copy(g_script.lastCommand, sizeof(g_script.lastCommand), command);
    Copy(g_script.lastCommunity, sizeof(g_script.lastCommunity), value);
    return 0;
}

int RIRFindDeviceSNMP(void* handle, const char* address, int protocol, uint32_t timeout,
                      uint32_t retries, int* found) {
    // The hook runs before the request is recorded, so while a test holds the call open the record
    // still shows the earlier values.
    if (g_script.onFind) g_script.onFind();
    Copy(g_script.lastFindAddress, sizeof(g_script.lastFindAddress), address);
    g_script.lastFindProtocol = protocol;
    g_script.lastTimeout = timeout;
    g_script.lastRetries = retries;
    static_cast<Session*>(handle)->found = true;
    *found = g_script.deviceCount;
    return g_script.findResult;
}

int RIRFindAddFilter(void*, const char* filter) {
    Copy(g_script.lastFilter, sizeof(g_script.lastFilter), filter);
    return 0;
}

void RIRFindClearFilter(void*) {}

// Hands out one printer per call, then 0: with deviceCount 2 the answers are 1, 1, 0. The position
// never goes back, so a second search in the same session does not list the printers again.
short RIRGetDeviceNext(void* handle, char* address, char* model, char* reserved, char* oid) {
    auto* session = static_cast<Session*>(handle);
    if (!session->found || session->next >= g_script.deviceCount) return 0;
    Copy(address, 32, g_script.devices[session->next++].address);
    Copy(model, 64, "Tundra P5000");
    reserved[0] = '\0';
    Copy(oid, 64, "1.3.6.1.4.1.9999.1");
    return 1;
}

int RIRInitDevice(void* handle, const char* address, int protocol, uint32_t timeout,
                  uint32_t retries) {
    if (g_script.onInitDevice) g_script.onInitDevice(address);
    // Kept even when initDeviceResult reports a failure, so a caller that ignores the result can
    // still read the host name.
    Copy(static_cast<Session*>(handle)->address, 64, address);
    Copy(g_script.lastDeviceAddress, sizeof(g_script.lastDeviceAddress), address);
    g_script.lastDeviceProtocol = protocol;
    g_script.lastTimeout = timeout;
    g_script.lastRetries = retries;
    return g_script.initDeviceResult;
}

#ifndef TEST_RIR_NO_MODEL_CHECK
short RIRIsSupportedOID(void*, const char*) {
    return g_script.supported;
}
#endif

int RIRRefreshOptions(void*) {
    return g_script.refreshResult;
}

int RIRGetOptionValueBoolean(void*, const char* name, short, short* out) {
    if (std::strcmp(name, "Duplex") != 0) return -5;
    *out = 1;
    return 0;
}

int RIRGetOptionValueInteger(void*, const char* name, short index, int32_t* out) {
    // Adding the index shows which one arrived: 0 gives 128, 3 gives 131.
    if (std::strcmp(name, "Memory") != 0) return -5;
    *out = 128 + index;
    return 0;
}

int RIRGetOptionValueUInteger(void*, const char*, short, uint32_t*) {
    return -5;
}

int RIRGetOptionValueString(void* handle, const char* name, short, char* out) {
    const TestRirDevice* device = DeviceAt(static_cast<Session*>(handle)->address);
    if (std::strcmp(name, "SysName") == 0 || std::strcmp(name, "NetWareSAPUnitName") == 0) {
        // An unknown address and an empty scripted host both give -8, while an unknown option name
        // gives -5.
        if (!device || !device->host[0]) return -8;
        Copy(out, 256, device->host);
        return 0;
    }
    if (std::strcmp(name, "ModelName") == 0) {
        Copy(out, 256, "Tundra P5000");
        return 0;
    }
    return -5;
}

short RIRTransportAvailable(int protocol) {
    return protocol == 1 ? g_script.ipAvailable : protocol == 2 ? g_script.ipxAvailable : 0;
}

#ifndef TEST_RIR_NO_INFO
int RIRGetNumberOfInputTrayInfo(void*, int* count) {
    *count = 2;
    return g_script.trayResult;
}

int RIRGetInputTrayInfo(void*, int index, RIRInputTrayInfo* tray) {
    auto* record = reinterpret_cast<unsigned char*>(tray);
    if (g_script.trayResult != 0) return g_script.trayResult;
    if (index < 0 || index > 1) return -2;
    // Clears 552 bytes and puts the text at byte 488, so the caller's record must be at least 552
    // bytes long.
    std::memset(record, 0, 552);
    std::strcpy(reinterpret_cast<char*>(record) + 488, index == 0 ? "white" : "blue");
    return 0;
}
#endif

}  // extern "C"

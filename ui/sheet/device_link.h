// The link to the device auto-configuration module vqadc: the module found and loaded by its
// file name in the driver folder for each call, a device session opened, given its attributes
// and pointed at the printer, one named device attribute read (three "EMU_" names computed from
// others), the network address and community read into value records, and the printer's web
// page opened. Everything runs on the sheet's thread.
#pragma once

#include <windows.h>

#include <cstddef>

struct ModelHandle;

// What the device link hands the settings pages: a value for one setting. For value type 6 the
// value is a zero-filled global block of wide text that the record owns.
struct DeviceValueRecord {
    WORD ddmid;  // 0: an empty slot
    WORD valueType;
    DWORD byteSize;
    union {
        ULONGLONG number;
        WCHAR* text;
    } value;
};
static_assert(sizeof(DeviceValueRecord) == 16);
static_assert(offsetof(DeviceValueRecord, valueType) == 2);
static_assert(offsetof(DeviceValueRecord, byteSize) == 4);
static_assert(offsetof(DeviceValueRecord, value) == 8);

// The six ANSI texts a device session needs, each its own zero-filled global block.
struct AdcRequest {
    char* portName;
    char* modelName;
    char* modulePath;   // the driver folder and the module's file name
    char* portLibrary;  // the port-address library's file name
    char* rirLibrary;   // the RIR library's file name
    char* modelString;
};

// Device-session modes ("_VUDOVA_Mode").
inline constexpr WORD kAdcModeOptions = 1;
inline constexpr WORD kAdcModeWebPage = 2;

// Attribute read types.
inline constexpr WORD kReadBoolean = 1;
inline constexpr WORD kReadInteger = 4;
inline constexpr WORD kReadUInteger = 5;
inline constexpr WORD kReadString = 6;

// A string answer holds fewer than this many characters.
inline constexpr int kAttributeTextChars = 256;
// The web page's address buffer, in characters with the terminator.
inline constexpr int kWebAddressChars = 48;
// The module path: at most 259 characters and the terminator.
inline constexpr int kAdcPathBytes = 260;

// Settings the link fills or reads.
inline constexpr WORD kDeviceAddressSetting = 8209;
inline constexpr WORD kCommunitySetting = 8212;
inline constexpr WORD kModelNameSetting = 259;

// Module calls: each loads vqadc, calls one export and unloads it. Without the module or the
// export, open answers null and every other call 1.
void* Dev_AdcOpenDevice(const char* portLibrary, const char* rirLibrary);
int Dev_AdcCloseDevice(void* device);
int Dev_AdcSelectDevice(void* device, HWND owner, const char* portName, const char* modelName,
                        const char* modelString);
int Dev_AdcSetAttribute(void* device, const char* name, const void* value);
int Dev_AdcGetValueBoolean(void* device, const char* name, WORD index, WORD* value);
int Dev_AdcGetValueInteger(void* device, const char* name, WORD index, LONG* value);
int Dev_AdcGetValueUInteger(void* device, const char* name, WORD index, ULONG* value);
int Dev_AdcGetValueString(void* device, const char* name, WORD index, char* text);

// The process's module path: set by the first device session; a later session must name the same
// path. 1 or 0.
int Dev_SetAdcPath(const char* path);
int Dev_BindLoaderEntries();

// 1 when `name` is a file name alone: no folder separator, drive, "..", or control character.
int Dev_IsBareFileName(const WCHAR* name);
// 1 when `host` is an IPv4 or IPv6 literal or a host name (letters, digits, '-' and '.').
int Dev_IsWebHost(const WCHAR* host);

AdcRequest* Dev_BuildAdcRequest(ModelHandle* model, const WCHAR* portName, const WCHAR* modelName);
void Dev_FreeAdcRequest(AdcRequest* request);
void* Dev_OpenAdcSession(HWND owner, const AdcRequest* request, WORD mode, const WCHAR* tryAddress);

// `result` receives a 16-bit boolean, a 32-bit number, or (type 6) a wide text into a buffer of
// `capacity` characters. 1 read, 0 not read.
int Dev_ReadDeviceAttribute(WORD readType, void* device, const WCHAR* name, WORD index,
                            void* result, int capacity = kAttributeTextChars);

DeviceValueRecord* Dev_ReadAdcNetworkAddress(void* device);
DeviceValueRecord* Dev_ReadAdcCommunity(void* device);
void Dev_FreeDeviceValueRecord(DeviceValueRecord* record);

// `address` holds `capacity` characters; a longer address is refused.
int Dev_FindDeviceAddress(HWND owner, ModelHandle* model, const WCHAR* portName,
                          const WCHAR* modelName, const WCHAR* tryAddress, WCHAR* address,
                          int capacity = kWebAddressChars);
int Dev_OpenDeviceWebPage(HWND page);

// The RIR interface of vqpsw: finds printers of the supported models by one SNMP broadcast and
// reads the installed options of one. Every entry but RIRTransportAvailable works on a handle
// from RIRInit. Results are NPmcResult codes; RIRInit alone answers 3 when its session cannot be
// allocated.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "rir_vocabulary.h"

namespace NRir {

// Half the size of NPswOption::kAddressSize, so an address that fits the option classes' field may
// be too long for a buffer of this size.
constexpr unsigned kAddressSize = 32;
constexpr unsigned kModelNameSize = 64;
constexpr unsigned kSysObjectIdSize = 64;
// Equal to NPswOption::kTextSize, the longest text field of the option cache, so a whole field
// fits with its terminator. The two constants are not tied together and have to be changed as a
// pair.
constexpr unsigned kOptionTextSize = 256;
constexpr unsigned kCommunitySize = 256;

}  // namespace NRir

// The records of the information entries, as a library with an information collector fills them.
#pragma pack(push, 4)
struct RIRStorageInfo {
    std::int32_t type;
    std::int32_t allocation_units;
    std::int32_t size;
    char description[256];
};
struct RIRDeviceInfoRecord {
    std::int32_t type;
    std::int32_t status;
    char description[256];
};
// Ten 32-bit numbers take the first 40 bytes and the texts follow. The feed and cross-feed numbers
// mean nothing without dimension_unit, nor do the capacity and level without capacity_unit.
struct RIRInputTrayInfo {
    std::int32_t type;
    std::int32_t dimension_unit;
    std::int32_t declared_feed;
    std::int32_t declared_cross_feed;
    std::int32_t chosen_feed;
    std::int32_t chosen_cross_feed;
    std::int32_t capacity_unit;
    std::int32_t max_capacity;
    std::int32_t current_level;
    std::int32_t status;
    char media_name[64];
    char name[64];
    char description[256];
    char media_type[64];
    char media_color[64];
};
struct RIROutputTrayInfo {
    std::int32_t type;
    std::int32_t status;
    char name[64];
    char description[256];
};
struct RIRTonerInfo {
    std::int32_t unit;
    std::int32_t max_capacity;
    std::int32_t level;
    char description[256];
};
struct RIRAlertInfo {
    std::int32_t severity;
    std::int32_t group;
    std::int32_t group_index;
    std::int32_t location;
    std::int32_t code;
    char description[256];
};
// The numbers end at 16, the three texts of 256 bytes at 784, and the three groups of six 16-bit
// values at 820, which is a multiple of four, so no padding is added.
struct RIRJobInfo {
    std::int32_t state;
    std::int32_t selector;
    std::uint32_t values[2];
    char texts[3][256];
    std::uint16_t times[3][6];
};
#pragma pack(pop)
// These checks pin the binary layout that caller and library have to share: 3 * 4 + 256 = 268
// here. They catch a resized or added field, but not two fields of the same size that changed
// places.
static_assert(sizeof(RIRStorageInfo) == 268);
static_assert(sizeof(RIRDeviceInfoRecord) == 264);
static_assert(sizeof(RIRInputTrayInfo) == 552);
// 40 bytes of numbers, then 64 + 64 + 256 + 64 bytes of text, put the last field at 488.
static_assert(offsetof(RIRInputTrayInfo, media_color) == 488);
static_assert(sizeof(RIROutputTrayInfo) == 328);
static_assert(sizeof(RIRTonerInfo) == 268);
static_assert(sizeof(RIRAlertInfo) == 276);
static_assert(sizeof(RIRJobInfo) == 820);
static_assert(offsetof(RIRJobInfo, values) == 8);
static_assert(offsetof(RIRJobInfo, texts) == 16);
static_assert(offsetof(RIRJobInfo, times) == 784);

// Being a plain void pointer, it lets the compiler accept any object pointer in its place, so
// passing the right one is up to the caller.
typedef void* RIRHandle;

extern "C" {
int RIRInit(RIRHandle* out);
void RIRUnInit(RIRHandle handle);
int RIRCommandString(RIRHandle handle, const char* command, const char* value);
int RIRCommandInteger(RIRHandle handle, const char* command, LONG value);
int RIRFindDeviceSNMP(RIRHandle handle, const char* address, int protocol, ULONG time_out,
                      ULONG retries, int* found);
int RIRFindAddFilter(RIRHandle handle, const char* filter);
void RIRFindClearFilter(RIRHandle handle);
void RIRFindResetPosition(RIRHandle handle);
SHORT RIRGetDeviceNext(RIRHandle handle, char* address, char* model_name, char* reserved,
                       char* sys_object_id);
int RIRInitDevice(RIRHandle handle, const char* address, int protocol, ULONG time_out,
                  ULONG retries);
SHORT RIRIsSupportedOID(RIRHandle handle, const char* oid);
int RIRRefreshOptions(RIRHandle handle);
// C linkage rules out overloads, so each value type has an entry of its own where the option
// classes overload get_option. The flag comes back as a SHORT instead of a bool.
int RIRGetOptionValueBoolean(RIRHandle handle, const char* name, SHORT index, SHORT* out);
int RIRGetOptionValueInteger(RIRHandle handle, const char* name, SHORT index, LONG* out);
int RIRGetOptionValueUInteger(RIRHandle handle, const char* name, SHORT index, ULONG* out);
// The text goes to the caller's own buffer, unlike get_option, whose pointer ends with the next
// refresh. No length is passed, so the buffer's size has to be agreed beforehand.
int RIRGetOptionValueString(RIRHandle handle, const char* name, SHORT index, char* out);
SHORT RIRTransportAvailable(int protocol);
int RIRGetNumberOfStorageInfo(RIRHandle handle, int* count);
int RIRGetStorageInfo(RIRHandle handle, int index, RIRStorageInfo* record);
int RIRGetNumberOfDeviceInfo(RIRHandle handle, int* count);
int RIRGetDeviceInfo(RIRHandle handle, int index, RIRDeviceInfoRecord* record);
int RIRGetPrinterInfo(RIRHandle handle, int* out);
int RIRGetNumberOfInputTrayInfo(RIRHandle handle, int* count);
int RIRGetInputTrayInfo(RIRHandle handle, int index, RIRInputTrayInfo* record);
int RIRGetNumberOfOutputTrayInfo(RIRHandle handle, int* count);
int RIRGetOutputTrayInfo(RIRHandle handle, int index, RIROutputTrayInfo* record);
int RIRGetNumberOfTonerInfo(RIRHandle handle, int* count);
int RIRGetTonerInfo(RIRHandle handle, int index, RIRTonerInfo* record);
int RIRGetNumberOfAlertInfo(RIRHandle handle, int* count);
int RIRGetAlertInfo(RIRHandle handle, int index, RIRAlertInfo* record);
// The kind is given only here; RIRGetJobInfo takes just an index, so a caller has to keep track of
// which kind its records belong to.
int RIRGetNumberOfJobInfo(RIRHandle handle, int kind, int* count);
int RIRGetJobInfo(RIRHandle handle, int index, RIRJobInfo* record);
int RIRGetCharSet(RIRHandle handle, int kind, int* out);
}

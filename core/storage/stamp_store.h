// The stamps (watermarks) of each user per printer: one 832-byte record per stamp under the
// per-printer key's "Stamps", seeded on first use from the model's machine key or with the six
// built-in stamps, whose names, texts and font facts are resource strings so that they follow
// the language. At most 32 stamps; the built-ins stay visible when the store cannot be made.
#pragma once

#include <windows.h>

#include <cstddef>

struct ModelHandle;

// One stamp as stored; the first 308 bytes have the layout of the stamp settings (297..304).
struct StampRecord {
    WCHAR name[33];  // setting 297
    WCHAR text[65];  // setting 299
    DWORD setting301;
    WORD setting300;
    BYTE reserved[2];
    DWORD flag1287;
    WORD setting302;
    WORD setting303;
    DWORD flag1288;
    LOGFONTW font;         // setting 304
    WORD scale;            // 1000 in every built-in stamp
    WCHAR imageFile[261];  // first character 0 in every built-in stamp (no image)
};
static_assert(sizeof(StampRecord) == 832);
static_assert(offsetof(StampRecord, name) == 0 && offsetof(StampRecord, text) == 66);
static_assert(offsetof(StampRecord, setting301) == 196 && offsetof(StampRecord, setting300) == 200);
static_assert(offsetof(StampRecord, reserved) == 202 && offsetof(StampRecord, flag1287) == 204);
static_assert(offsetof(StampRecord, setting302) == 208 && offsetof(StampRecord, setting303) == 210);
static_assert(offsetof(StampRecord, flag1288) == 212 && offsetof(StampRecord, font) == 216);
static_assert(offsetof(StampRecord, scale) == 308 && offsetof(StampRecord, imageFile) == 310);

inline constexpr int kStampMaxCount = 32;
inline constexpr int kBuiltinStampCount = 6;
inline constexpr int kBuiltinStampDefaultRow = 7;  // used when no name is given
inline constexpr int kBuiltinStampFontRow = 8;     // the default stamp font

// Results of the stamp operations.
inline constexpr int kStampOk = 1;  // also: exists, same
inline constexpr int kStampNameTaken = 2;
inline constexpr int kStampBuiltinName = 3;
inline constexpr int kStampFull = 4;
inline constexpr int kStampNotFound = 6;  // compare only
inline constexpr int kStampDiffers = 7;
inline constexpr int kStampNoKey = 8;
inline constexpr int kStampEnumError = 9;
inline constexpr int kStampWriteError = 10;
inline constexpr int kStampDeleteError = 11;
inline constexpr int kStampBufferSmall = 12;
inline constexpr int kStampNameTakenWithText = 15;   // kind 1: a stamp with text has the name
inline constexpr int kStampNameTakenEmptyText = 16;  // kind 2: a stamp without text has it
inline constexpr int kStampNameBuiltinKind1 = 17;
inline constexpr int kStampFailed = 99;  // missing argument, no memory, not found

// The points of a stamp font's height (lfHeight, settings 306 and 359). Heights are stored as
// points; a negative one, which earlier builds stored and may still be in a user's store, a
// favorite or a saved DEVMODE, counts as its magnitude.
constexpr LONG Usr_StampFontPoints(LONG height) {
    if (height >= 0) return height;
    return height == -0x7FFFFFFF - 1 ? 0x7FFFFFFF : -height;
}

// Built-in rows 1..6, the default row and the font row (1..8). 1, or 99 for another row.
int Usr_LoadBuiltinStamp(StampRecord* record, int row);
int Usr_LoadStampFont(LOGFONTW* font, int row);
int Usr_DefaultStampFont(LOGFONTW* font);
int Usr_IsBuiltinStampName(const WCHAR* name);
// Double-zero name lists; `size` in bytes, in/out.
int Usr_ListBuiltinStampNames(WCHAR* buffer, DWORD* count, DWORD* size);

// which 0: "Stamps", 1: "Stamps\Others" below the model's machine key path, in a new
// global-heap block the caller frees.
int Usr_BuildMachineStampsKeyPath(int which, ModelHandle* model, WCHAR** path);
int Usr_CreateStampsKey(HKEY* key, HANDLE printer, ModelHandle* model);
int Usr_OpenStampsKey(HKEY* key, HANDLE printer, ModelHandle* model);

int Usr_CountStamps(HANDLE printer, DWORD* count, ModelHandle* model);
int Usr_GetStamp(HANDLE printer, const WCHAR* name, StampRecord* record, int builtinsOnly,
                 ModelHandle* model);
int Usr_ListStampNames(HANDLE printer, WCHAR* buffer, DWORD* count, DWORD* size,
                       ModelHandle* model);
int Usr_StampExists(HANDLE printer, const WCHAR* name, ModelHandle* model);
int Usr_DeleteStamp(HANDLE printer, const WCHAR* name, ModelHandle* model);
int Usr_CheckStampName(HANDLE printer, const WCHAR* name, ModelHandle* model, int kind);
int Usr_AddStamp(HANDLE printer, const StampRecord* record, ModelHandle* model);
int Usr_CompareStamp(HANDLE printer, const StampRecord* record, ModelHandle* model);

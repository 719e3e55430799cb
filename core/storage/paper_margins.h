// Paper margins, four per paper code: the administrator's array in the printer's chunked data,
// and each user's own values under the per-printer key's "Paper Margin", seeded on first use
// from the model's machine key. A paper without stored margins has 46 on every side.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct ModelHandle;

struct PaperMarginEntry {
    WORD paperCode;
    WORD zero;
    std::int32_t margins[4];  // stored order
};
static_assert(sizeof(PaperMarginEntry) == 20);
static_assert(offsetof(PaperMarginEntry, zero) == 2 && offsetof(PaperMarginEntry, margins) == 4);

struct MarginHolder {
    PaperMarginEntry* entries;
    DWORD byteLength;
    DWORD count;
};

inline constexpr std::int32_t kDefaultMargin = 46;

// Results.
inline constexpr int kMarginOk = 1;
inline constexpr int kMarginKeyFailed = -1;
inline constexpr int kMarginMissing = -2;
inline constexpr int kMarginWriteFailed = -3;
inline constexpr int kMarginNoMemory = -4;
inline constexpr int kMarginBadOrder = -5;  // also: nothing to save
inline constexpr int kMarginNotFound = -100;

// A holder the caller frees with Usr_FreeMarginArray; empty when the printer has no array.
MarginHolder* Usr_LoadMarginArray(HANDLE printer);
int Usr_SaveMarginArray(HANDLE printer, const MarginHolder* holder);
int Usr_FreeMarginArray(MarginHolder* holder);
int Usr_GetArrayMargin(HANDLE printer, const MarginHolder* holder, WORD paperCode,
                       std::int32_t stored[4]);
int Usr_PutArrayMargin(HANDLE printer, MarginHolder* holder, WORD paperCode,
                       const std::int32_t stored[4]);
int Usr_GetArrayMarginConverted(HANDLE printer, WORD paperCode, std::int32_t caller[4],
                                const MarginHolder* holder, int order);
int Usr_SetArrayMargin(HANDLE printer, WORD paperCode, const std::int32_t caller[4],
                       MarginHolder* holder, int order);
int Usr_DefaultMarginsRaw(std::int32_t stored[4]);
int Usr_DefaultMargins(std::int32_t caller[4], int order);

// The model key path followed by "Paper Margin", in a new global-heap block.
int Usr_BuildMachineMarginKeyPath(const WCHAR* modelKeyPath, WCHAR** path);
// `pathCopy` may be null; otherwise a new global-heap copy of the per-user path.
int Usr_OpenUserMarginKey(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath, HKEY* key,
                          WCHAR** pathCopy);
int Usr_ReadUserMargin(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath,
                       WORD paperCode, std::int32_t stored[4]);
int Usr_WriteUserMarginRaw(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath,
                           WORD paperCode, const std::int32_t stored[4]);
int Usr_ReadUserMarginConverted(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath,
                                WORD paperCode, std::int32_t caller[4], int order);
int Usr_WriteUserMargin(HANDLE printer, ModelHandle* model, const WCHAR* modelKeyPath,
                        WORD paperCode, const std::int32_t caller[4], int order);
// perUser: empties the user's key (seeded again); else deletes the administrator's array.
int Usr_ClearMargins(HANDLE printer, ModelHandle* model, int perUser, const WCHAR* modelKeyPath);
int Usr_GetEffectiveMargin(HANDLE printer, ModelHandle* model, WORD paperCode,
                           std::int32_t caller[4], const WCHAR* modelKeyPath,
                           const MarginHolder* holder, int perUser, int order);

// The check of every listed default against the constraint engine when the user restores
// defaults. A conflict goes back to the caller to resolve; a default that conflicts again
// after that is entered into the caller's conflict table and reported once in a box.
#pragma once

#include <windows.h>

#include <cstddef>

struct ModelHandle;

inline constexpr int kConflictTableEntries = 100;

struct ConflictEntry {
    WORD ddmid;
    LONG seen;
};
static_assert(offsetof(ConflictEntry, seen) == 4 && sizeof(ConflictEntry) == 8);

struct ConflictTable {
    ConflictEntry entries[kConflictTableEntries];
};
static_assert(sizeof(ConflictTable) == 800);

// Results of Rule_VerifyDefaults.
inline constexpr int kDefaultsAccepted = 1;
inline constexpr int kDefaultsConflict = 2;
inline constexpr int kDefaultsFailed = -1;

// A zeroed table in global memory (GlobalFree releases it), or null.
ConflictTable* Rule_AllocConflictTable();

// kDefaultsConflict leaves in *changed the engine's 0-terminated global block of the settings
// the conflicting default involves, for the caller to resolve and free.
int Rule_VerifyDefaults(HMODULE resources, HANDLE printer, ModelHandle* model, void* container,
                        void* printerRecord, WORD** changed, HWND owner, ConflictTable* table,
                        WORD* lastReported);

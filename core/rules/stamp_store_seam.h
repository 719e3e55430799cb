// The one place where the built-in rules reach the stamps store. The store is not part of the
// core yet, so these calls answer as an empty store does (no stamps, none found); tests may
// put answers of their own in its place. When the store arrives, these calls forward to it.
#pragma once

#include <windows.h>

#include <cstddef>

struct ModelHandle;

inline constexpr size_t kStampRecordSize = 832;
inline constexpr size_t kStampRuleFieldOffset = 310;  // u16 that the stamp-name rule tests for 0

// Answers of the store's calls.
inline constexpr int kStampFound = 1;
inline constexpr int kStampNotFound = 99;

struct StampStoreAnswers {
    int (*count)(HANDLE printer, WORD* count, ModelHandle* model);
    int (*get)(HANDLE printer, const WCHAR* name, BYTE* record, ModelHandle* model);
    int (*exists)(HANDLE printer, const WCHAR* name, ModelHandle* model);
};

// 1 with the number of stored stamps.
int Rule_CountStoredStamps(HANDLE printer, WORD* count, ModelHandle* model);
// kStampFound with the stamp's kStampRecordSize bytes, kStampNotFound, or another failure.
int Rule_GetStoredStamp(HANDLE printer, const WCHAR* name, BYTE* record, ModelHandle* model);
// kStampFound when a stamp of exactly that name is stored.
int Rule_StoredStampExists(HANDLE printer, const WCHAR* name, ModelHandle* model);

// Tests only: answers in place of the empty store; null restores it.
void Rule_SetStampStoreForTests(const StampStoreAnswers* answers);

// The one place where the built-in rules reach the stamps store (core/storage/stamp_store.h):
// the count of a user's stamps, one stamp by name, and whether a stamp of a name is stored.
// Tests may answer in the store's place, to set up what a store would hold.
#pragma once

#include <windows.h>

struct ModelHandle;
struct StampRecord;

struct StampStoreAnswers {
    int (*count)(HANDLE printer, DWORD* count, ModelHandle* model);
    int (*get)(HANDLE printer, const WCHAR* name, StampRecord* record, ModelHandle* model);
    int (*exists)(HANDLE printer, const WCHAR* name, ModelHandle* model);
};

// The store's results: kStampOk with the count, the stamp, or when the stamp exists.
int Rule_CountStoredStamps(HANDLE printer, DWORD* count, ModelHandle* model);
int Rule_GetStoredStamp(HANDLE printer, const WCHAR* name, StampRecord* record, ModelHandle* model);
int Rule_StoredStampExists(HANDLE printer, const WCHAR* name, ModelHandle* model);

// Tests only: answers in place of the store; null gives the store back.
void Rule_SetStampStoreForTests(const StampStoreAnswers* answers);

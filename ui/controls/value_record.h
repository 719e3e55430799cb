// Copies of the model data's value records with a new value; the model data's record release
// frees them with Utl_FreeValueRecord (core/services/sheet_services.h).
#pragma once

#include <windows.h>

#include <cstddef>

struct ModelValueRecord {
    SHORT form;
    ULONGLONG value;
};
static_assert(offsetof(ModelValueRecord, value) == 8 && sizeof(ModelValueRecord) == 16);

// The only form that is copied: a number.
inline constexpr SHORT kValueFormNumber = 2;

// 1 with a new copy of a number record whose value is `value` widened to 64 bits; 0 for
// another form, a null argument or no memory.
int Utl_CopyValueRecord(const ModelValueRecord* record, LONG value, ModelValueRecord** copy);

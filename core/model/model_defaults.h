// Model defaults of settings with their run-time adjustments for the user's country and the
// resource language, the model's 64 capability bits, and the display text of a setting's value.
#pragma once

#include <windows.h>

struct ModelFile;

// The default item's value as the file holds it: a text as a new UTF-16 string (type 6), any
// other value as a new block of its size (at least four bytes).
int Ddd_ReadFeatureDefault(ModelFile* model, ModelFile* base, WORD ddmid, void** value, WORD* type);
int Ddd_GetModelDefault(ModelFile* model, ModelFile* base, WORD ddmid, void** value, WORD* type);
// Word 0 from attribute 26; word 1 from attribute 39 from format version 0x1600. Answers 1.
// The words are tested with Ddd_TestCapabilityBit (core/services/capability_bits.h).
int Ddd_GetCapabilityBits(ModelFile* file, DWORD words[2]);
// bit: named as Ddd_TestCapabilityBit names it.
int Ddd_HasCapability(ModelFile* file, DWORD bit);
// value: none, or a number held in 32 bits (DWORD), as for Ddd_GetSettingRecord.
int Ddd_GetValueText(ModelFile* model, ModelFile* base, WORD ddmid, const void* value,
                     WCHAR** text);

// Values of the job header's command records: the job's settings read by identifier, the
// generic text of a value by its type, and the value writers chosen by identifier (paper
// names, custom sizes through the spooler's forms, feed edges, the user and document names,
// the delayed-print time, page lists and the fax extras).
#pragma once

#include <windows.h>

#include <string>

#include "core/jobheader/pjl_header.h"

// A setting of the job: types 1, 4, 5 and 10 as 32 bits, 2 and 3 as 16 bits, 8 as a byte, 6 as
// a pointer to the text inside the record (refused when the field holds no terminator). 1, or
// kPjlUnknownSetting or kPjlUnreadable.
int Pjl_GetDdmidValue(WORD ddmid, const PjlJobContext* context, WORD type, void* out);
// A number setting read in the width of `type` and widened to 32 bits: 1, or the error of
// Pjl_GetDdmidValue.
int Pjl_GetDdmidNumber(WORD ddmid, const PjlJobContext* context, WORD type, DWORD* value);
// A text setting's text, read no further than its field: 1, kPjlUnknownSetting, or
// kPjlUnreadable (also for a setting that is no text).
int Pjl_GetDdmidText(WORD ddmid, const PjlJobContext* context, std::u16string* text);
// 1 when the setting reads as a text.
int Pjl_IsTextSetting(WORD ddmid, const PjlJobContext* context);

// The prefix and the value of the setting, by the writer its identifier chooses; 0 when the
// writer has nothing to say (then nothing is written).
int Pjl_WriteSettingValue(PjlWriterState* state, const WCHAR* prefix, WORD ddmid, PjlOut out);
// The prefix and the value as text by the setting's type.
int Pjl_PutDdmidValue(const WCHAR* prefix, WORD ddmid, const PjlJobContext* context, PjlOut out);

// The feed edge setting of a paper: 1 with its value, 0 when the job has none, or an error.
int Pjl_GetFeedSetting(const PjlJobContext* context, WORD* feed);
// The size, in whole millimetres, of the spooler form of a user-defined paper slot (0-19):
// 1, or 0 when there is no such form.
int Pjl_GetCustomFormSize(HANDLE printer, WORD slot, WORD* widthMm, WORD* heightMm);

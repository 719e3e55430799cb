// The spooler's forms as the renderer reads them: one form by name or by its place in the list,
// its geometry in tenths of a millimetre, and the place of a built-in form.
#pragma once

#include <windows.h>

// Results of the form lookups.
inline constexpr int kFormFound = 1;
inline constexpr int kFormSpoolerError = 2;  // by index: beyond the list
inline constexpr int kFormNotFound = 3;      // by index: no forms at all
inline constexpr int kFormBadArgument = 10;  // also memory short

// Form geometry, each value in tenths of a millimetre.
enum FormGeometryField {
    kFormWidth,
    kFormHeight,
    kFormImageLeft,
    kFormImageTop,
    kFormImageRight,
    kFormImageBottom,
    kFormGeometryFields
};

// The block is a new global block holding the form and its name; the caller frees it.
int Rdr_GetFormByName(HANDLE printer, const WCHAR* name, FORM_INFO_1W** form);
int Rdr_GetFormByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** form);
int Rdr_GetFormGeometry(HANDLE printer, const WCHAR* name, DWORD index,
                        WORD geometry[kFormGeometryFields]);
DWORD Rdr_FindBuiltinFormIndex(HANDLE printer, const WCHAR* name);

// The print server's forms as the spooler lists them (numbered from 1 in its order; a built-in
// form's number is its paper code), a form by name or number with its geometry, the printer's
// PRINTER_INFO_2, and the fixed table of the
// five printer-level settings each paper tray keeps. The papers of the printer's model that the
// forms stand for are core/model/form_papers.h.
#pragma once

#include <windows.h>

// Results of the form calls.
inline constexpr int kPrdOk = 1;
inline constexpr int kPrdBeyondList = 2;     // a form number past the last form
inline constexpr int kPrdNoForms = 3;        // no forms, or no form of that name
inline constexpr int kPrdSpoolerFailed = 4;  // only the form lookups; Prd_EnumForms answers 3
inline constexpr int kPrdBadArgument = 10;   // also no memory, no form name or no model

// 1 with a new block of the printer's forms (freed with GlobalFree) and their count.
int Prd_EnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);
// 1 when form n (from 1) exists and is built in.
int Prd_IsBuiltinForm(HANDLE printer, DWORD n);
// 1 with a new global copy of form n's name.
int Prd_GetFormNameAlloc(HANDLE printer, DWORD n, WCHAR** name);
WCHAR* Prd_GetFormName(HANDLE printer, DWORD n);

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

// The form lookups: kPrdOk with a new global block holding the form and its name (the caller
// frees it); a number outside the list is kPrdBeyondList, a name not in it kPrdNoForms.
int Prd_GetFormByName(HANDLE printer, const WCHAR* name, FORM_INFO_1W** form);
int Prd_GetFormByNumber(HANDLE printer, DWORD n, FORM_INFO_1W** form);
// The geometry of the form of that name, or without a name of form n.
int Prd_GetFormGeometry(HANDLE printer, const WCHAR* name, DWORD n,
                        WORD geometry[kFormGeometryFields]);
// The number of the built-in form of exactly that name; 0 for any other.
DWORD Prd_FindBuiltinForm(HANDLE printer, const WCHAR* name);

// The printer's PRINTER_INFO_2 with its strings and DEVMODE in a new global block (freed with
// GlobalFree), or null.
PRINTER_INFO_2W* Prd_ReadPrinterInfo2(HANDLE printer);

// The five printer-level settings of a tray code; 0 for a code not in the table.
inline constexpr int kTraySettingCount = 5;
int Sys_GetTraySettingIds(WORD trayCode, WORD ids[kTraySettingCount]);
// The fourth and fifth settings of the row whose first setting is `first`.
int Sys_FindTraySettingIds(WORD first, WORD* fourth, WORD* fifth);

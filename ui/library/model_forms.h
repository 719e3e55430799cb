// The spooler forms of the printer model's papers: every paper the model lists that the print
// server does not know yet is added as a printer form, so that applications and the device
// pages can offer it by name. Built-in forms and the user paper size are left alone.
#pragma once

#include <windows.h>

struct ModelHandle;
struct ModelRecord;

// 1 when every missing form was added (or none was missing), 0 when an add failed; a failed
// add does not stop the others.
int Ui_RegisterModelForms(HANDLE printer, ModelHandle* model);
// Adds the form of a paper record under `name`; 1 when the spooler took it.
int Ui_AddModelForm(HANDLE printer, const WCHAR* name, WORD code, const ModelRecord* paper);

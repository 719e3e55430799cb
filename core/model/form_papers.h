// The spooler's forms as papers of the printer's model: whether the model lists a paper code,
// and the model's paper code of a form.
#pragma once

#include <windows.h>

// 1 when the paper-size setting of the printer's model lists the code.
int Prd_ModelHasPaperCode(HANDLE printer, WORD code);
// 1 (kPrdOk) with the model's paper code of form n: its number for a built-in form the model
// lists, else the value of the model's paper item whose name is the form's. Code 0 on failure.
int Prd_FormToPaperCode(HANDLE printer, DWORD n, LONG* code);

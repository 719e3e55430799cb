// The spooler's forms as papers of the printer's model: whether the model lists a paper code,
// and the model's paper code of a form.
#pragma once

#include <windows.h>

struct ModelHandle;

// 1 when the paper-size setting of the printer's model lists the code.
int Prd_ModelHasPaperCode(HANDLE printer, WORD code);
// 1 (kPrdOk) with the model's paper code of form n: its number for a built-in form the model
// lists, else the value of the model's paper item whose name is the form's. Code 0 on failure.
int Prd_FormToPaperCode(HANDLE printer, DWORD n, LONG* code);
// The same two questions of a model the caller holds open (none: as when the model cannot be
// opened), for a caller that asks at every page.
int Prd_OpenModelHasPaperCode(ModelHandle* model, WORD code);
int Prd_FormToOpenModelPaperCode(HANDLE printer, ModelHandle* model, DWORD n, LONG* code);

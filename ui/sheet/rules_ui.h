// The rules UI: the user-interface side of the constraint engine's decision on a changed
// setting. It classifies the change, asks the user where the outcome needs an answer, applies
// the accepted dependent changes and hands back the settings that changed.
#pragma once

#include <windows.h>

struct ModelHandle;
struct ChangeList;

int Sht_ResolveSettingChange(HWND window, HANDLE printer, int mode, ModelHandle* model,
                             BYTE* settings, BYTE* printerData, WORD ddmid, WORD valueType,
                             const void* value, WORD** changed, ChangeList* changes);
int Sht_RunDependencyRules(HWND window, HANDLE printer, int mode, ModelHandle* model,
                           BYTE* settings, BYTE* printerData, WORD ddmid, WORD valueType,
                           const void* value, WORD** changed, ChangeList* changes);
int Sht_UpdateOutputBin(ModelHandle* model, BYTE* settings, BYTE* printerData);

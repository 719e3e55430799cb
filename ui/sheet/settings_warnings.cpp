// The settings-change warnings before their checks are built: no dialog opens with a warning
// and the paper size is left as it is; a pending pair is freed whole.
#include "ui/sheet/settings_warnings.h"

int Sht_InitialSettingsCheck(HWND, SheetSession*) {
    return 1;
}

int Sht_ReconcilePaperSize(HANDLE, RuleContext*) {
    return 0;
}

int Sht_FreeWarnings(WarningPair** pair) {
    if (!pair) return 0;
    if (*pair) {
        for (WCHAR*& text : (*pair)->text) {
            if (text) GlobalFree(text);
            text = nullptr;
        }
        GlobalFree(*pair);
        *pair = nullptr;
    }
    return 1;
}

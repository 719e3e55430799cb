// The form file is sent with the sheet's current settings, so its job header carries what the
// user set on the sheet (the form name among them), and in the job text the sheet's model title.
#include "ui/library/form_sender.h"

#include "ui/library/prepared_job.h"
#include "ui/pages/watermark_items.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

int Ui_SendFormFile(HWND page, const WCHAR* path) {
    SheetState* state = Sht_GetWindowState(page);
    BYTE *settings = nullptr, *printerData = nullptr;
    if (!state || !state->model || !state->printerName || !path ||
        !Sht_GetWindowSettings(page, &settings, &printerData))
        return kPreparedFailed;
    return Ui_SendPreparedJobFile(state->model, settings, printerData, path, state->printerName,
                                  state->modelTitle);
}

void Ui_InstallFormSender() {
    Wmk_SetFormFileSender(Ui_SendFormFile);
}

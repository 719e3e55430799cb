// The Watermark tab's Send Form: a form file the driver wrote earlier goes to the sheet's
// printer again as a job of its own.
#pragma once

#include <windows.h>

// 0 sent, -2 the file cannot be opened, -1 any other failure (no spool job is left behind).
int Ui_SendFormFile(HWND page, const WCHAR* path);
// Gives the Watermark tab its sender; the sheets call it as they open.
void Ui_InstallFormSender();

// The Watermark tab's items and handlers: the list of stored and built-in watermarks, the
// buttons that open the edit dialogs or delete a watermark, the form overlay and the preview.
#pragma once

#include <windows.h>

#include "core/storage/stamp_store.h"
#include "ui/sheet/message_context.h"

struct ModelHandle;

extern const DialogItem kWatermarkPageItems[];
extern const int kWatermarkPageItemCount;

// Modes of Wmk_LoadStampIntoSettings.
inline constexpr int kStampModeNone = 0;     // the default with name and text emptied
inline constexpr int kStampModeStored = 1;   // the user's stored watermark of the name
inline constexpr int kStampModeBuiltin = 2;  // the built-in of the name, or the default

int Wmk_BuildStampRecord(HWND window, ModelHandle* model, BYTE* settings, BYTE* printerData,
                         StampRecord* record);
// 0 written, -3 no record found, -1 a write failed.
int Wmk_LoadStampIntoSettings(const WCHAR* name, HWND window, int mode, ModelHandle* model,
                              BYTE* settings, BYTE* printerData);
// The eleven watermark settings written from a record: 1, 0 when a write failed.
int Wmk_WriteStampSettings(const StampRecord* record, BYTE* settings, BYTE* printerData);
int Wmk_MarkStampSettingsChanged(MessageContext* context);
int Wmk_ReloadStampList(HWND page, MessageContext* context, const DialogItem* item);
int Wmk_SyncWatermarkWithStamps(HWND window);

// Sends the form file at `path` to the sheet's printer: 0 sent, -2 the file is missing, another
// value a failure. The print side installs it; without one a send fails silently.
typedef int (*FormFileSender)(HWND page, const WCHAR* path);
void Wmk_SetFormFileSender(FormFileSender sender);

INT_PTR Wmk_StampListHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Wmk_TextButtonHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                              const void*);
INT_PTR Wmk_ImageButtonHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                               const void*);
INT_PTR Wmk_DeleteStampHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                               const void*);
INT_PTR Wmk_AnnotationButtonHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*,
                                    const void*);
INT_PTR Wmk_FormItemHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);
INT_PTR Wmk_SendFormHandler(MessageContext*, UINT, WPARAM, LPARAM, const DialogItem*, const void*);

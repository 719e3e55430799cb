// What the Paper page takes from the Main page and the printer picture until their own files
// give it: the page's WM_INITDIALOG and activation handlers with the option-icon tooltips, the
// output-size combo's handler, and the printer picture's handler.
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"
#include "ui/sheet/message_dispatch.h"

INT_PTR Pg_MainPageInitPlaceholder(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   int dialogIndex, HandlerFrame* frame);
INT_PTR Pg_MainPageSetActivePlaceholder(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        int dialogIndex, HandlerFrame* frame);
INT_PTR Pg_MainOutputSizeCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData);
INT_PTR Pic_PrinterPictureHandler(MessageContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const DialogItem* item, const void* typeData);

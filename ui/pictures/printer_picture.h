// The printer picture of the document pages (controls 1186, 1212, 1534 and 1556): the settings
// summary's picture, made in the place of control 3620, showing the page layout on models with
// the fax function and the summary's tips on the others.
#pragma once

#include <windows.h>

#include "ui/pictures/layout_picture.h"
#include "ui/pictures/picture_data.h"
#include "ui/sheet/message_context.h"

inline constexpr PictureData kPrinterPictureData = {Pic_LayoutPictureProvider, 0, nullptr, 0, 1,
                                                    kPictureBackgroundSaved,   1};

INT_PTR Pic_PrinterPictureHandler(MessageContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const DialogItem* item, const void* typeData);

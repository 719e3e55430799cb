/*
 * Forwards the printer picture's messages unchanged to the settings summary's picture handler,
 * with 0 as the last argument.
 */
#include "ui/pictures/printer_picture.h"

#include "ui/pictures/picture_control.h"

INT_PTR Pic_PrinterPictureHandler(MessageContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const DialogItem* item, const void* typeData) {
    return Ctl_SummaryPictureBehaviour(context, message, wParam, lParam, item, typeData, 0);
}

// Picture controls: static controls the framework subclasses so that at each paint they ask a
// picture provider for a fresh table of bitmaps and draw it over their background, magenta
// transparent where asked, composed off-screen so that nothing flickers. Controls of control
// type 14 carry their DialogItem in a window property; a page's own pictures are chosen by
// control id.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"
#include "ui/pictures/picture_data.h"
#include "ui/sheet/message_context.h"

// The window property of a type-14 control: its DialogItem.
inline constexpr const WCHAR* kPictureItemProperty = u"QNT_BITMAPTBL";

// The page pictures painted by control id.
inline constexpr int kDevicePictureControl = 1310;
inline constexpr int kModelPictureControl = 1217;
inline constexpr int kAdjustPreviewControl = 1282;

// The item handler of the page pictures 1199, 1205, 1217, 1282, 1310, 1508 and 1531.
INT_PTR Pic_PictureItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData);

// The settings-summary pictures 1186, 1212, 1534 and 1556, created by their own handler in the
// place of control 3620; `extra` is the item's extra value, which the summary's own handlers do
// not read. The answer of Ctl_PictureBehaviour.
inline constexpr int kSummaryPlaceControl = 3620;
INT_PTR Ctl_SummaryPictureBehaviour(MessageContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const DialogItem* item, const void* typeData,
                                    LONG_PTR extra);

// 1, 0 without resource module, SheetState or control.
int Pic_SubclassPicture(HWND dialog, int controlId);
LRESULT CALLBACK Pic_PictureWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Pic_DefaultPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item);
// 1 painted, 0 not.
int Pic_PaintPictureItem(HWND dialog, HWND control, const PictureData* data);

// Providers of the model's pictures: header attribute 1, and the second picture (attribute 40).
WORD Pic_ModelPictureProvider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                              HPALETTE* palette);
WORD Pic_ModelPicture2Provider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                               HPALETTE* palette);

// Saved backgrounds (taken only on systems 5.1 and later).
int Pic_SaveControlBackground(HWND control, int pendingRepaint, int repainted);
int Pic_ResaveBackground(SheetState* state, int controlId, HWND control, int resave);
// 0, 6 without window.
int Pic_InvalidatePicture(HWND dialog, int controlId);

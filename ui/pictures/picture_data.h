// The per-type data of a picture control (control type 14) and the backgrounds it is drawn
// over. Apart from the picture table because the model reader has a record of the same name:
// the files that read model pictures include the table alone.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "ui/pictures/picture_table.h"

struct DialogItem;

// A control's own message handler, in place of Pic_DefaultPictureProc.
typedef LRESULT (*PictureMessageHook)(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                      const DialogItem* item);

// The per-type data of a control-type-14 DialogItem.
struct PictureData {
    PictureProvider provider;        // null: the bitmap id is drawn
    std::int32_t bitmapId;           // 0: none
    PictureMessageHook messageHook;  // null: Pic_DefaultPictureProc
    std::int32_t clickId;            // non-zero: hand cursor; a left click posts 2532 with it
    std::int32_t transparent;        // non-zero: magenta is transparent, composed off-screen
    std::int32_t background;         // kPictureBackground*
    std::int32_t resaveBackground;   // an erase request takes the saved background again
};
static_assert(offsetof(PictureData, bitmapId) == sizeof(void*));
static_assert(offsetof(PictureData, messageHook) == 2 * sizeof(void*));
static_assert(offsetof(PictureData, clickId) == 3 * sizeof(void*));
static_assert(offsetof(PictureData, resaveBackground) == 3 * sizeof(void*) + 12);
static_assert(sizeof(PictureData) == (sizeof(void*) == 8 ? 40 : 28));

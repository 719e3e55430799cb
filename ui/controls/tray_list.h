// The owner-drawn rows of the paper-source lists: for each source its name, the paper loaded in
// it with a feed-direction icon, and its paper type, each column cut with an ellipsis when it
// does not fit.
#pragma once

#include <windows.h>

#include "ui/controls/control_behaviours.h"

// Column bounds of a row in pixels: the source name, the paper with its feed icon, the type.
struct TrayColumns {
    int left[3];
    int right[3];
};

// Resource ids of the feed icons and the ellipsis text.
inline constexpr int kIconFeedShortEdge = 1011;
inline constexpr int kIconFeedLongEdge = 1012;
inline constexpr UINT kEllipsisString = 477;
inline constexpr int kEllipsisChars = 7;
inline constexpr int kEllipsisTextChars = 255;

// The list behaviour's owner-draw with the tray row painter.
int Ctl_TrayListItemHandler(MessageContext* context, const DRAWITEMSTRUCT* draw,
                            const DialogItem* item, const ListControlData* data, int column);
// Draws one row at the text origin (x, y); `column` 0 a list box, 1 a combo box. 1 drawn, 0 not.
int Ctl_DrawTrayListItem(MessageContext* context, const DialogItem* item,
                         const DRAWITEMSTRUCT* draw, int column, int x, int y);
// The row's bounds from its text origin x: 78 and 135 dialog units, then the client's right edge.
int Ctl_GetTrayColumns(HWND dialog, HWND control, int x, TrayColumns* columns);
int Ctl_DrawTrayColumns(MessageContext* context, const WORD ids[3], const DRAWITEMSTRUCT* draw,
                        int top, const TrayColumns& columns);
int Ctl_DrawSourceColumn(MessageContext* context, LONG value, const DRAWITEMSTRUCT* draw, int top,
                         const TrayColumns& columns);
// Draws the text within [left, right): the longest prefix followed by the ellipsis that fits, or
// the ellipsis alone.
int Ctl_DrawTextEllipsis(HDC dc, HMODULE resources, int left, int top, int right,
                         const WCHAR* text);
// The text as Ctl_DrawTextEllipsis draws it, in `out` of `capacity` characters.
int Ctl_FitTextEllipsis(HDC dc, HMODULE resources, int left, int top, int right, const WCHAR* text,
                        WCHAR* out, int capacity);
// What the columns show, as new global blocks the caller frees: a tray's paper with its feed
// icon (0 for none) and a paper type as column 3 shows it; the paper-type setting of a source
// that is no tray (0 and answer 0 for none).
int Ctl_GetTrayPaperText(MessageContext* context, const WORD ids[3], int* feedIcon, WCHAR** text);
int Ctl_GetTrayTypeText(MessageContext* context, WORD paperType, WCHAR** text);
int Ctl_GetSourceTypeSetting(MessageContext* context, LONG value, int controlId, WORD* ddmid);
// New global blocks the caller frees.
int Ctl_CopyValueText(HMODULE resources, const WCHAR* text, int trim, WCHAR** out);
int Ctl_JoinValueTexts(HMODULE resources, const WCHAR* first, const WCHAR* second, int enclosed,
                       WCHAR** out);
// 1 with the custom flag and a pointer to the user's name of the paper type when its value is
// one of the user-defined types and the name is not empty; 1 without them otherwise; 0 when the
// setting cannot be read.
int Ctl_GetTrayCustomName(MessageContext* context, WORD paperType, int* custom, const WCHAR** text);

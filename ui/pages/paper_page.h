// The Paper page's own item handlers and helpers, which its tests reach besides the sheet.
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"

// The zoom field at activation and refresh: 1 to go on, anything else stops the handler.
int Pg_PaperZoomRefresh(MessageContext* context, const DialogItem* item, UINT message);
// The icon of the start-corner control 1645 or the direction control 1646 for the corner's
// index in its option list and the 180-degree rotation value; 0 for none.
WORD Pg_PaperEdgeIconId(int controlId, LONG corner, LONG rotation);
int Pg_PaperEdgeIconSource(MessageContext* context, WORD ddmid, int controlId, WORD* iconId);

INT_PTR Pg_PaperZoomEdit(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);
INT_PTR Pg_PaperFilteredCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData);
INT_PTR Pg_PaperOutputPicture(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData);
INT_PTR Pg_PaperLayoutRules(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData);
INT_PTR Pg_PaperNoteBinding(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const DialogItem* item, const void* typeData);
INT_PTR Pg_PaperMemoryNote(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item, const void* typeData);
INT_PTR Pg_PaperEdgeRules(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData);
INT_PTR Pg_PaperEdgeIcon(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);

// The Main page's and its dialogs' own item handlers and helpers, for the tests that drive them
// and for the second tab that shares the page's start and activation.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"
#include "ui/sheet/message_context.h"
#include "ui/sheet/message_dispatch.h"

// Posted to the page to open the current job type's set-up dialog: a click of button 3833.
inline constexpr int kJobTypeButton = 3833;
inline constexpr UINT kStatusIconTimer = 1;
inline constexpr UINT kStatusIconPeriod = 5000;

// Slot handlers shared with the second tab.
INT_PTR Pg_PageInitWithOptionIcons(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
INT_PTR Pg_PageActivateWithOptionIcons(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);

// Helpers.
int Pg_MarkLeaveCheck(SheetState* state);
int Pg_JobTypeNeedsDetails(MessageContext* context);
int Pg_WarnMissingJobTypeDetails(MessageContext* context);
int Pg_ReloadOptionList(MessageContext* context, WORD ddmid);
int Pg_OfferTrayValue(MessageContext* context, const DialogItem* item, WORD ddmid, HWND combo,
                      LONG trayValue, UINT questionId);
int Pg_UpdateStatusIcon(HWND dialog, HWND icon);
// The favorites combo: its lines made again from the sheet's favorites with the chosen one
// selected; the chosen line's favorite copied over the settings; favorite 1 made the chosen one.
struct FavoritesSession;
int Pg_RefreshFavoritesCombo(MessageContext* context, UINT message, const DialogItem* item);
int Pg_ApplyFavorite(MessageContext* context, const DialogItem* item);
int Pg_SelectDefaultFavorite(MessageContext* context, FavoritesSession* session, int modified);
int Pg_DrawFavoriteItem(MessageContext* context, const DialogItem* item,
                        const DRAWITEMSTRUCT* draw);
// A line of a favorites list (the combo's or the manager's, by column): the picture of the
// model's favorites list item `picture` (none for 0 or an item without one) and the text.
int Fav_DrawLine(MessageContext* context, const DialogItem* item, const DRAWITEMSTRUCT* draw,
                 int column, const WCHAR* text, int picture);
int Pg_SetFavoriteTooltip(MessageContext* context, FavoritesSession* session);

#define VQ_ITEM_HANDLER(name)                                                         \
    INT_PTR name(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam, \
                 const DialogItem* item, const void* typeData)
VQ_ITEM_HANDLER(Pg_JobTypeButton);
VQ_ITEM_HANDLER(Pg_MainSubDialogButton);
VQ_ITEM_HANDLER(Pg_MainDialog20Button);
VQ_ITEM_HANDLER(Pg_SummaryItem);
VQ_ITEM_HANDLER(Pg_SummaryText);
VQ_ITEM_HANDLER(Pg_SummaryButton);
VQ_ITEM_HANDLER(Pg_FavoritesCombo);
VQ_ITEM_HANDLER(Pg_SaveFavoriteButton);
VQ_ITEM_HANDLER(Pg_ManageFavoritesButton);
VQ_ITEM_HANDLER(Pg_CopiesEdit);
VQ_ITEM_HANDLER(Pg_MainDeviceButton);
VQ_ITEM_HANDLER(Pg_ModelPicture);
VQ_ITEM_HANDLER(Pg_StatusIcon);
VQ_ITEM_HANDLER(Pg_PaperSizeCombo);
VQ_ITEM_HANDLER(Pg_TrayCombo);
VQ_ITEM_HANDLER(Pg_TrayValue4Button);
VQ_ITEM_HANDLER(Pg_TrayValue7Button);
VQ_ITEM_HANDLER(Pg_PageListButton);
// Dialogs 10, 20 and 21.
VQ_ITEM_HANDLER(Pg_FeedPaperCombo);
VQ_ITEM_HANDLER(Pg_FeedDirectionLabel);
VQ_ITEM_HANDLER(Pg_FeedPicture);
VQ_ITEM_HANDLER(Pg_MediaNote);
// The job-type set-up dialogs.
VQ_ITEM_HANDLER(Job_RequiredTextEdit);
VQ_ITEM_HANDLER(Job_CodeEdit);
VQ_ITEM_HANDLER(Job_SecondCodeEdit);
VQ_ITEM_HANDLER(Job_CommonTextEdit);
VQ_ITEM_HANDLER(Job_NumberEdit);
VQ_ITEM_HANDLER(Job_Dialog44OkButton);
VQ_ITEM_HANDLER(Job_ResetButton);
VQ_ITEM_HANDLER(Job_TimeEdit);
VQ_ITEM_HANDLER(Job_TimeSpin);
#undef VQ_ITEM_HANDLER

INT_PTR Job_InitDialog(HWND, UINT, WPARAM, LPARAM, int, HandlerFrame*);
int Job_ShowTimes(MessageContext* context);
int Job_IsEditEmpty(MessageContext* context, int controlId);
int Job_ClearCode(MessageContext* context);
int Job_ResetJobTypeOnCancel(MessageContext* context);
int Job_WarnMissingText(MessageContext* context);
int Job_OptionName(const WCHAR* optionText, WCHAR** out);
// The position a time spin goes to: at an end of its range while the setting already holds that
// end, the other end; otherwise where it is.
LONG Job_WrapSpinPosition(LONG position, LONG current, LONG minimum, LONG maximum);

// The label id of the feed direction for paper l, orientation, setting 328, setting 437 (t)
// and capability bit 5 (h); -3 none.
int Pg_FeedDirectionTextId(LONG paper, LONG orientation, LONG feed328, LONG t, int h);
// 1 when the media note and control 1573 are shown.
int Pg_MediaNoteShown(LONG banner332, LONG tray333, LONG duplex, LONG mediaFlag);

// The leftovers of other work the page calls: the settings summaries.
int Pg_SummaryPaperText(MessageContext* context);
int Pg_SummaryLayoutText(MessageContext* context, WCHAR* buffer, int* remainingBytes);

// The picture procedures of the model link, the status tool picture and the status icon.
LRESULT Pg_LinkPictureProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* item);
LRESULT Pg_StatusToolPictureProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                 const DialogItem* item);
LRESULT Pg_StatusIconProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item);
// 1 when the model's link is an http or https address with a host.
int Pg_IsModelLinkAddress(const WCHAR* text);

// The model data the page reads. The link text is the caller's to free (GlobalFree), as is the
// array of feed papers.
int Pg_ReadModelLink(ModelHandle* model, WCHAR** link);
int Pg_GetModelPicture2Size(ModelHandle* model, WORD* width, WORD* height);
int Pg_ReadFeedPapers(ModelHandle* model, WORD** codes, WORD* count);
int Pg_GetMediaFlagOf(ModelHandle* model, LONG media, BYTE* flag);
int Pg_GetSpecialFlags(ModelHandle* model, WORD ddmid, WORD* flags);

// The dispatch's contract: the 27 message slots, the framework's handler of each slot per
// dialog kind, the MessageContext made for one message, the walk over a dialog's items and the
// routing of a control message to its item. The generic handlers themselves are in
// sheet_handlers.cpp.
#include "ui/sheet/message_dispatch.h"

#include "ui/sheet/binding_engine.h"
#include "ui/sheet/control_port.h"
#include "ui/sheet/sheet_state.h"

namespace {

// Property sheet codes are small negative numbers held in an unsigned type: PSN_SETACTIVE is
// 0xFFFFFF38 and becomes -200. The table and the incoming code are narrowed the same way, so they
// still compare equal.
constexpr SHORT Code(UINT notification) {
    return static_cast<SHORT>(static_cast<int>(notification));
}

}  // namespace

// The slot number in each row indexes the handler tables below, so a new slot has to be added to
// both in the same position. The WM_NOTIFY rows must stay next to each other, because the lookup
// leaves that group at the first row of another message. The row with message 0 ends the search.
const MessageSlotRow kMessageSlotTable[kSlotCount + 1] = {
    {WM_COMMAND, 0, 0},
    {WM_INITDIALOG, 0, 1},
    {WM_NOTIFY, Code(PSN_SETACTIVE), 2},
    {WM_NOTIFY, Code(PSN_KILLACTIVE), 3},
    {WM_NOTIFY, Code(PSN_RESET), 4},
    {WM_NOTIFY, Code(PSN_APPLY), 5},
    {WM_NOTIFY, Code(PSN_HELP), 6},
    {WM_NOTIFY, Code(kTabSelectionChange), 7},
    {WM_VSCROLL, 0, 8},
    {WM_HSCROLL, 0, 9},
    {WM_HELP, 0, 10},
    {WM_CONTEXTMENU, 0, 11},
    {WM_MEASUREITEM, 0, 12},
    {WM_DRAWITEM, 0, 13},
    {WM_ERASEBKGND, 0, 14},
    {WM_VKEYTOITEM, 0, 15},
    {WM_QUERYNEWPALETTE, 0, 16},
    {WM_PALETTECHANGED, 0, 17},
    {WM_PAINT, 0, 18},
    {WM_MOUSEMOVE, 0, 19},
    {WM_DESTROY, 0, 20},
    {kQueryIndexMessage, 0, 21},
    {kItemDataMessage, 0, 22},
    {kRouteToItemMessage, 0, 23},
    {kShowWarningsMessage, 0, 24},
    {kPictureClickMessage, 0, 25},
    {kAfterMessage, 0, 26},
    {0, 0, 0},
};
static_assert(sizeof(MessageSlotRow) == 6);

namespace {

// Wrapping the array in a structure lets a constexpr function return it by value. The extra
// element pairs with the closing row of the message table.
struct HandlerTable {
    SlotHandler slots[kSlotCount + 1];
};

// The slots every kind answers alike, with each kind's own command, initialisation and
// destruction slots.
constexpr HandlerTable KindHandlers(SlotHandler command, SlotHandler init, SlotHandler destroy) {
    // Position is meaning here: the entries follow the slot numbers from 0 to 26. A null entry (7,
    // 14 and 19 for every kind) marks a message that is recognised but has no framework handler;
    // Sht_CallSlotHandler answers 0 for it.
    return {{
        command,
        init,
        Sht_OnSetActive,
        Sht_OnKillActive,
        Sht_OnReset,
        Sht_OnApply,
        Sht_OnHelpSlot,
        nullptr,
        Sht_DispatchToItem,
        Sht_DispatchToItem,
        Sht_OnHelpSlot,
        Sht_OnHelpSlot,
        Sht_OnMeasureItem,
        Sht_DispatchToItem,
        nullptr,
        Sht_DispatchToItem,
        Sht_OnPaletteOrPaint,
        Sht_OnPaletteOrPaint,
        Sht_OnPaletteOrPaint,
        nullptr,
        destroy,
        Sht_OnQueryIndex,
        Sht_DispatchToItem,
        Sht_DispatchToItem,
        Sht_OnShowWarnings,
        Sht_OnPictureClick,
        Sht_DispatchToItem,
        nullptr,
    }};
}

// Only tab pages have their own command handler, which holds back Cancel, and a handler for
// destruction. The other two kinds send commands straight to the item and leave the destruction
// slot null.
constexpr HandlerTable kTabPageHandlers =
    KindHandlers(Sht_OnPageCommand, Sht_OnInitPage, Sht_OnDestroyPage);
constexpr HandlerTable kNestedPageHandlers =
    KindHandlers(Sht_DispatchToItem, Sht_OnInitNestedPage, nullptr);
constexpr HandlerTable kModalDialogHandlers =
    KindHandlers(Sht_DispatchToItem, Sht_OnInitModalDialog, nullptr);

// A kind without a table gives null, which makes the lookup fail before it reads a message.
const SlotHandler* HandlersOfKind(WORD kind) {
    switch (kind) {
        case kKindTabPage:
            return kTabPageHandlers.slots;
        case kKindNestedPage:
            return kNestedPageHandlers.slots;
        case kKindModalDialog:
            return kModalDialogHandlers.slots;
        default:
            return nullptr;
    }
}

// Guards Sht_DispatchToItem. The last test takes in every number between the two constants, so
// renumbering the framework's messages can change which of them reach an item.
bool IsRoutedMessage(UINT message) {
    switch (message) {
        case WM_COMMAND:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_VKEYTOITEM:
        case WM_HSCROLL:
        case WM_VSCROLL:
            return true;
        default:
            return message >= kItemDataMessage && message <= kAfterMessage;
    }
}

}  // namespace

// ---- The dialog procedure's contract ----

int Sht_LookupSlotHandler(UINT message, WPARAM, LPARAM lParam, WORD kind, SlotHandler* handler,
                          int* slot) {
    // Set before any check, so a caller that ignores the result still sees -1 when nothing
    // matched. -1 is also a value Sht_OverrideSlot refuses.
    if (slot) *slot = -1;
    const SlotHandler* handlers = HandlersOfKind(kind);
    if (!handlers || !handler || !slot) return 0;
    for (const MessageSlotRow* row = kMessageSlotTable; row->message; ++row) {
        if (row->message != message) continue;
        // All notifications share one message number, so the code in the header picks the row. For
        // PSN_APPLY the inner loop passes slots 2, 3 and 4 and stops at slot 5.
        if (message == WM_NOTIFY) {
            // The WM_NOTIFY rows stand together; a code none of them has is no slot's.
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // The header is read through lParam, so a notification without one has to be turned
            // away first.
            if (!header) return 0;
            for (; row->message == WM_NOTIFY; ++row) {
                if (row->notification != Code(header->code)) continue;
                *slot = row->slot;
                *handler = handlers[row->slot];
                return 1;
            }
            *slot = -1;
            return 0;
        }
        *slot = row->slot;
        *handler = handlers[row->slot];
        // Success means that the message has a slot, not that it has a handler: WM_ERASEBKGND
        // returns 1 with slot 14 and a null handler. A dialog can then still supply its own
        // through Sht_OverrideSlot.
        return 1;
    }
    return 0;
}

// Meant to follow Sht_LookupSlotHandler, whose slot is passed as `foundSlot`. The result 1 says
// that the arguments were valid, not that the handler was replaced: with slotNumber 5 and
// foundSlot 2 it returns 1 and leaves the handler as it was. A null `own` switches the slot off.
int Sht_OverrideSlot(SlotHandler own, int slotNumber, SlotHandler* handler, int foundSlot) {
    if (!handler || slotNumber < 0 || slotNumber >= kSlotCount || foundSlot < 0 ||
        foundSlot >= kSlotCount)
        return 0;
    if (slotNumber == foundSlot) *handler = own;
    return 1;
}

// Makes the context and frame for one message, calls the handler and takes both down again.
// Handlers must not keep a pointer to either after they return.
INT_PTR Sht_CallSlotHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            int dialogIndex, WORD kind, SlotHandler handler) {
    if (!handler) return 0;
    HandlerFrame frame = {nullptr, nullptr, 0, kind};
    // A dialog without a layout still gets its handler called, with an empty item list in the
    // frame.
    if (!Sht_GetDialogTable(window, dialogIndex, &frame.items, &frame.count)) {
        frame.items = nullptr;
        frame.count = 0;
    }
    // Without a context nothing can be dispatched safely: the message takes the dialog
    // manager's default answer.
    auto* context = static_cast<MessageContext*>(GlobalAlloc(GPTR, sizeof(MessageContext)));
    if (!context) return FALSE;
    SheetSession* session = Sht_GetWindowSession(window);
    // For a tab page the owner is its parent window, the sheet's frame. Other kinds take the owner
    // recorded in the session, or none when the window has no session.
    HWND owner = kind == kKindTabPage ? GetParent(window) : session ? session->owner : nullptr;
    Sht_InitContext(context, window, owner, dialogIndex, message, kind);
    frame.context = context;
    const INT_PTR result = handler(window, message, wParam, lParam, dialogIndex, &frame);
    // The list is looked up after the call because the handler may have set or replaced it.
    // Whatever list the context holds at this point is freed here, so it must be a global block
    // that nobody else frees.
    if (context->changedSettings) GlobalFree(context->changedSettings);
    GlobalFree(context);
    return result;
}

// Offers the message to the items in table order. `defaultResult` stands for "nothing to say":
// with a default of 1, the answers 1, 0, 1 give 0. If several items differ from it, the last one
// decides, except for the check before OK.
INT_PTR Sht_SendToAllItems(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const DialogItem* items, int count, INT_PTR defaultResult) {
    if (!context || !items) return defaultResult;
    INT_PTR result = defaultResult;
    for (int n = 0; n < count; ++n) {
        const DialogItem& item = items[n];
        const ItemHandler behaviour = Ctl_FindControlType(item.controlType);
        // Stored before the call so that an item's own handler can pass the message on to the
        // standard behaviour of its control type through Sht_GetDefaultHandler.
        context->defaultBehaviour = behaviour;
        const ItemHandler call = item.handler ? item.handler : behaviour;
        if (!call) continue;
        // Set again for each item, since the handler before it may have changed the context's
        // message.
        context->message = static_cast<int>(message);
        const INT_PTR answer = call(context, message, wParam, lParam, &item, item.typeData);
        if (answer == defaultResult) continue;
        result = answer;
        // The check before OK stops at the first item that refuses.
        if (message == kCheckBeforeOkMessage) return result;
    }
    return result;
}

// Clears the context without freeing a changed list it may hold, so it belongs on a new context or
// one whose list is already released. It returns 1 even without a session; the sheet then counts
// as view-only, and the model and settings are null.
int Sht_InitContext(MessageContext* context, HWND window, HWND owner, int dialogIndex, UINT message,
                    WORD kind) {
    if (!context) return 0;
    *context = {};
    context->message = static_cast<int>(message);
    context->window = window;
    context->owner = owner;
    context->dialogIndex = dialogIndex;
    context->dialogKind = kind;
    SheetSession* session = Sht_GetWindowSession(window);
    // The settings pointers are borrowed from the session and taken once, at the start of the
    // message. If the session is given other blocks while a handler runs, the context still points
    // to the earlier ones.
    if (session && session->state) {
        context->canChange = session->state->canChange;
        context->model = session->state->model;
        context->settings = session->current.settings;
        context->printerData = session->current.printerData;
    }
    return 1;
}

// ---- Context accessors ----

HWND Sht_GetContextWindow(const MessageContext* context) {
    // The getters from here on accept a null context and answer with a neutral value, so handlers
    // can chain them without a test of their own.
    return context ? context->window : nullptr;
}

HWND Sht_GetContextOwner(const MessageContext* context) {
    return context ? context->owner : nullptr;
}

int Sht_GetDialogIndex(const MessageContext* context) {
    return context ? context->dialogIndex : 0;
}

WORD Sht_GetDialogKind(const MessageContext* context) {
    return context ? context->dialogKind : 0;
}

// Without a context the answer is 0, the same as for a sheet that may not be changed.
int Sht_GetCanChange(const MessageContext* context) {
    return context ? context->canChange : 0;
}

ModelHandle* Sht_GetContextModel(const MessageContext* context) {
    return context ? context->model : nullptr;
}

BYTE* Sht_GetContextPrinterData(const MessageContext* context) {
    return context ? context->printerData : nullptr;
}

// The view only borrows its pointers and must not be freed. The settings pair comes from the
// context, while the sheet data is read from the window's session and stays zero when there is
// none.
int Sht_GetContextSnapshot(const MessageContext* context, SettingsSnapshot* view) {
    if (!context || !view) return 0;
    *view = {};
    view->settings = context->settings;
    view->printerData = context->printerData;
    if (SheetSession* session = Sht_GetWindowSession(context->window)) {
        view->sheetData = session->current.sheetData;
        view->sheetDataLength = session->current.sheetDataLength;
    }
    return 1;
}

const DialogItem* Sht_GetContextItem(const MessageContext* context) {
    return context ? context->requestingItem : nullptr;
}

ItemHandler Sht_GetDefaultHandler(const MessageContext* context) {
    return context ? context->defaultBehaviour : nullptr;
}

WORD* Sht_GetChangedList(const MessageContext* context) {
    return context ? context->changedSettings : nullptr;
}

// DDMID 0 ends the list and so cannot be searched for. Without that terminator the loop would run
// past the block.
int Sht_IsSettingChanged(const MessageContext* context, WORD ddmid) {
    if (!context || !context->changedSettings || !ddmid) return 0;
    for (const WORD* id = context->changedSettings; *id; ++id)
        if (*id == ddmid) return 1;
    return 0;
}

int Sht_GetActionResult(const MessageContext* context) {
    return context ? context->actionResult : 0;
}

int Sht_SetActionResult(MessageContext* context, int result) {
    if (!context) return 0;
    context->actionResult = result;
    return 1;
}

// -1 for a null context, which sets it apart from the 0 that a freshly made context holds.
int Sht_GetButtonActionKind(const MessageContext* context) {
    return context ? context->buttonActionKind : -1;
}

int Sht_SetButtonActionKind(MessageContext* context, int kind) {
    if (!context) return 0;
    context->buttonActionKind = kind;
    return 1;
}

int Sht_GetRefreshRequest(const MessageContext* context) {
    return context ? context->refreshRequest : 0;
}

// RunRequestedRefresh acts on code 1 alone; another code stays in the context for whoever reads
// it.
int Sht_SetRefreshRequest(MessageContext* context, int code) {
    if (!context) return 0;
    context->refreshRequest = code;
    return 1;
}

int Sht_SetContextMessage(MessageContext* context, UINT message) {
    if (!context) return 0;
    context->message = static_cast<int>(message);
    return 1;
}

// On success the context takes over `changed`, which must be a global block ended by 0. With a
// null context nothing is taken, and the list remains the caller's to free.
int Sht_RequestRefresh(MessageContext* context, int code, WORD* changed,
                       const DialogItem* requester) {
    if (!context) return 0;
    context->refreshRequest = code;
    // An item may hand back the very list the context already holds; freeing it then would leave
    // the context with a dead pointer.
    if (context->changedSettings && context->changedSettings != changed)
        GlobalFree(context->changedSettings);
    context->changedSettings = changed;
    context->requestingItem = requester;
    return 1;
}

// Overwrites the pointer without freeing the former list, unlike Sht_RequestRefresh. Setting null
// therefore detaches a list, which then has to be freed by whoever took it.
int Sht_SetChangedList(MessageContext* context, WORD* changed) {
    if (!context) return 0;
    context->changedSettings = changed;
    return 1;
}

// ---- Routing a control message ----

const DialogItem* Sht_FindCommandItem(int controlId) {
    // These buttons exist once for all dialogs, so the search needs no window, and a hit does not
    // prove that the dialog has such a control.
    const DialogItem* standard = Sht_GetStandardButtonItems();
    for (int n = 0; n < kStandardButtonCount; ++n)
        if (standard[n].controlId == controlId) return &standard[n];
    return nullptr;
}

// Scroll and list-key messages carry the control's window handle instead of its id, so each item's
// id is turned into a handle and compared. A standard scroll bar of the dialog itself sends a null
// handle and finds no item.
const DialogItem* Sht_FindScrollItem(HWND window, int dialogIndex, HWND control) {
    const DialogItem* items = nullptr;
    int count = 0;
    if (!control || !Sht_GetDialogTable(window, dialogIndex, &items, &count) || !items)
        return nullptr;
    for (int n = 0; n < count; ++n) {
        // This id stands for the dialog, which has no child window to compare with.
        if (items[n].controlId == kDialogItself) continue;
        if (GetDlgItem(window, items[n].controlId) == control) return &items[n];
    }
    return nullptr;
}

const DialogItem* Sht_FindMessageItem(HWND window, int dialogIndex, UINT message, WPARAM wParam,
                                      LPARAM lParam) {
    switch (message) {
        case WM_VKEYTOITEM:
        case WM_HSCROLL:
        case WM_VSCROLL:
            return Sht_FindScrollItem(window, dialogIndex, reinterpret_cast<HWND>(lParam));
        default:
            break;
    }
    // WM_COMMAND packs a notification code into the high word: 0x030003E9 is code 0x0300 from
    // control 0x03E9. The other messages that come here hold only the id in wParam.
    const int id = message == WM_COMMAND ? LOWORD(wParam) : static_cast<int>(wParam);
    const DialogItem* item = Sht_FindItem(window, dialogIndex, id);
    // The dialog's own items are searched first, so a dialog can give a standard button's id a
    // different behaviour.
    return item ? item : Sht_FindCommandItem(id);
}

namespace {

// The refresh an item asked for during its call, run once the call is over.
void RunRequestedRefresh(MessageContext* context) {
    // Another code leaves the request and its list in the context, where Sht_CallSlotHandler frees
    // the list at the end of the message.
    if (context->refreshRequest != 1) return;
    // The list stays in the context during the refresh, so items can still ask
    // Sht_IsSettingChanged what changed.
    Sht_RefreshDialog(context, context->changedSettings);
    context->refreshRequest = 0;
    if (context->changedSettings) GlobalFree(context->changedSettings);
    // Cleared because Sht_CallSlotHandler frees the context's list as well and would otherwise
    // free this block a second time.
    context->changedSettings = nullptr;
}

}  // namespace

INT_PTR Sht_DispatchToItem(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                           HandlerFrame* frame) {
    // 1 is the answer when no item was involved; a found item gives its own answer, or 0 when it
    // has neither a handler nor a known control type.
    if (!IsRoutedMessage(message) || !frame || !frame->context) return 1;
    const DialogItem* item = Sht_FindMessageItem(window, dialogIndex, message, wParam, lParam);
    if (!item) return 1;
    MessageContext* context = frame->context;
    const ItemHandler behaviour = Ctl_FindControlType(item->controlType);
    context->defaultBehaviour = behaviour;
    context->message = static_cast<int>(message);
    const ItemHandler call = item->handler ? item->handler : behaviour;
    const INT_PTR result = call ? call(context, message, wParam, lParam, item, item->typeData) : 0;
    // The item only leaves its request in the context, and the refresh starts once it has
    // returned. This way it is not asked to show new settings in the middle of its own call.
    RunRequestedRefresh(context);
    context->defaultBehaviour = nullptr;
    return result;
}

INT_PTR Sht_OnPageCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                          HandlerFrame* frame) {
    // The Cancel test below compares the whole wParam, so it matches only when the high word is 0,
    // as for a button click. IDCANCEL with another notification code goes on to the item search.
    if (message != WM_COMMAND) return 1;
    // The sheet frame handles its own Cancel; a page must not act on it twice.
    if (wParam == IDCANCEL) return 0;
    return Sht_DispatchToItem(window, message, wParam, lParam, dialogIndex, frame);
}

INT_PTR Sht_OnPictureClick(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialogIndex,
                           HandlerFrame* frame) {
    if (message != kPictureClickMessage || !frame || !frame->context) return 1;
    const DialogItem* item = Sht_FindItem(window, dialogIndex, static_cast<int>(wParam));
    if (!item) return 1;
    // The item's handler is bypassed: a click on the picture moves the setting on by itself, and
    // the context collects the refresh this may ask for. Only the dialog's own items are searched,
    // since standard buttons have no picture.
    const int result = Sht_SelectNextValue(frame->context, message, wParam, lParam, item);
    // Needed here because this path does not go through Sht_DispatchToItem, which otherwise runs
    // the refresh.
    RunRequestedRefresh(frame->context);
    return result;
}

// The Main page's favorites: the combo that lists the printer's favorites and applies the one
// chosen, and the buttons that save the current settings as a favorite and open the manager.
// The list itself is the sheet's favorites session; the combo shows it, one line per favorite
// with its entry as the line's data.
#include <windows.h>

#include <iterator>
#include <memory>

#include "core/model/model_data.h"
#include "core/model/model_records.h"
#include "core/rules/option_lists.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/favourites_store.h"
#include "ddm/include/setting_table.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/tooltips.h"
#include "ui/pages/favorites_session.h"
#include "ui/pages/favorites_texts.h"
#include "ui/pages/main_page.h"
#include "ui/pages/page_procedure.h"
#include "ui/pages/watermark_items.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_context.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/settings_warnings.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_dc.h"
#include "win/prsht.h"

namespace {

constexpr WORD kChosenFavorite = 442;
constexpr WORD kDeviceName = 1;
constexpr WORD kTypeByte = 8;
constexpr int kRestoreDefaultsButton = 1090;
constexpr int kRefreshAll = 1;
constexpr UINT kModifiedPrefix = 4715;
constexpr UINT kHeldTextChars = 33;
constexpr UINT kFavoritesText = 4714;
constexpr UINT kOwnCorrectedFormat = 4718;
constexpr UINT kPresetCorrectedFormat = 4719;
constexpr UINT kMarginsNotWritten = 9291;
constexpr int kCaptionString = 265;
constexpr int kMessageChars = 1024;
// The conflict texts name the corrected settings without a heading of their own.
constexpr int kNoHeading = -3;
// A line's text is cut to what the system code page holds in this many bytes.
constexpr WORD kLineTextBytes = 32;

INT_PTR Chain(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
              const DialogItem* item, const void* typeData) {
    ItemHandler behaviour = Sht_GetDefaultHandler(context);
    return behaviour ? behaviour(context, message, wParam, lParam, item, typeData) : 0;
}

bool IsClick(UINT message, WPARAM wParam) {
    return message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

constexpr int kFavoritesCombo = 1013;

HWND ComboOf(const MessageContext* context) {
    return GetDlgItem(Sht_GetContextWindow(context), kFavoritesCombo);
}

struct Settings {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
};

bool Current(const MessageContext* context, Settings* out) {
    return Sht_GetContextSettings(context, &out->settings, &out->printerData) != 0;
}

int ChosenPosition(const Settings& current) {
    LONG value = 0;
    if (!Ddm_GetInt(kChosenFavorite, current.settings, current.printerData, &value)) return -1;
    return static_cast<int>(value);
}

void SetChosenPosition(const Settings& current, int position) {
    Ddm_SetValueOfType(current.settings, current.printerData, kChosenFavorite, kTypeByte, position);
}

void CopyComment(FavoritesSession* session, const FavoriteEntry* entry) {
    lstrcpynW(session->comment, entry && entry->comment ? entry->comment : u"",
              static_cast<int>(std::size(session->comment)));
}

// The combo's tip, a tool of the sheet's tooltip window for pages over the combo's place, is
// added at the first activation of the sheet's Main page.
void AddComboTooltip(const MessageContext* context, FavoritesSession* session) {
    if (session->comboTooltip) return;
    HWND page = Sht_GetContextWindow(context);
    HWND tips = Sht_GetTooltipWindow(Sht_GetWindowState(page), kKindTabPage);
    RECT place{};
    HWND combo = ComboOf(context);
    if (!tips || !combo || !GetWindowRect(combo, &place)) return;
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&place), 2);
    if (!Ctl_AddTooltip(page, tips, kFavoritesCombo, TTF_SUBCLASS, session->comment)) return;
    Ctl_SetTooltipRect(page, tips, kFavoritesCombo, TTF_SUBCLASS, &place);
    session->comboTooltip = tips;
}

struct ContainerFreer {
    void operator()(void* p) const {
        if (p) GlobalFree(p);
    }
};
using Container = std::unique_ptr<void, ContainerFreer>;

// The favorite of a list entry read as it is stored, into a new container, with its name and
// flag when asked for.
Container ReadFavorite(const MessageContext* context, const Settings& current,
                       FavoritesSession* session, const FavoriteEntry* entry,
                       WCHAR* nameOut = nullptr, DWORD* flagOut = nullptr) {
    SheetState* state = Sht_GetWindowState(Sht_GetContextWindow(context));
    Container favorite(Ddm_AllocContainer(kContainerFull));
    if (!state || !entry || !favorite) return nullptr;
    WCHAR name[kFavoriteNameChars + 1] = {};
    WCHAR comment[kFavoriteCommentChars + 1] = {};
    DWORD flag = 0;
    if (!Usr_ReadFavorite(state->printer, state->model, current.settings, current.printerData,
                          entry->number, favorite.get(), name, comment, &flag, session->maxCount))
        return nullptr;
    if (nameOut) lstrcpynW(nameOut, name, kFavoriteNameChars + 1);
    if (flagOut) *flagOut = flag;
    return favorite;
}

// A margin value of a favorite is named by its paper code in decimal; any other name holds no
// paper's margins.
bool PaperCodeOf(const WCHAR* name, WORD* code) {
    DWORD value = 0;
    if (!name[0]) return false;
    for (const WCHAR* c = name; *c; ++c) {
        if (*c < u'0' || *c > u'9') return false;
        value = value * 10 + static_cast<DWORD>(*c - u'0');
        if (value > 0xFFFF) return false;
    }
    *code = static_cast<WORD>(value);
    return value != 0;
}

// The paper margins stored with a favorite, in the caller's order for `orientation`: 1 with the
// set (no entries when none are stored), 0 when its store cannot be read. The store's key also
// holds the count ("Num"), in whatever place the registry enumerates it, so values are taken by
// their names, as many as the count says.
int ReadFavoriteMargins(HANDLE printer, ModelHandle* model, int number, LONG orientation,
                        MarginSet* set) {
    *set = MarginSet{};
    set->orientation = orientation == 2 ? 2 : 1;
    const DWORD count = Usr_ReadFavoriteMarginCount(printer, model, number);
    if (count == 0) return 1;
    HKEY key = nullptr;
    if (!Usr_OpenFavoriteMarginKey(printer, model, &key, number) || !key) return 0;
    auto* entries =
        static_cast<PaperMarginEntry*>(GlobalAlloc(GPTR, sizeof(PaperMarginEntry) * count));
    DWORD made = 0;
    bool read = entries != nullptr;
    for (DWORD index = 0; read && made < count; ++index) {
        WCHAR name[kFavoriteMarginNameChars] = {};
        DWORD length = kFavoriteMarginNameChars;
        const LONG found =
            RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (found == ERROR_NO_MORE_ITEMS) break;
        WORD code = 0;
        if (found != ERROR_SUCCESS || !PaperCodeOf(name, &code)) continue;
        std::int32_t margins[4] = {};
        if (!Usr_QueryMarginValue(printer, key, name, set->orientation, margins)) {
            read = false;
            break;
        }
        entries[made].paperCode = code;
        std::copy(margins, margins + 4, entries[made].margins);
        ++made;
    }
    RegCloseKey(key);
    if (!read) {
        if (entries) GlobalFree(entries);
        return 0;
    }
    set->count = static_cast<int>(made);
    set->entries = entries;
    return 1;
}

// Writes the chosen favorite's margins that the sheet held until its OK, into the store the
// margin dialog would use; a failed write is told, as the margin dialog tells it.
void WritePendingMargins(HWND page, FavoritesSession* session, const Settings& current) {
    SheetState* state = Sht_GetWindowState(page);
    if (!session->pendingMarginsHeld || !state) return;
    const int perUser = Pg_MarginUsesUserStore(state->printer, state->printerName);
    HANDLE admin = nullptr;
    if (!perUser && state->printerName) {
        std::u16string name(state->printerName);
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
        OpenPrinterW(name.data(), &admin, &rights);
    }
    const int written =
        Pg_MarginWriteCurrentSet(state->printer, admin, state->model, current.settings,
                                 current.printerData, &session->pendingMargins, perUser, 0);
    if (admin) ClosePrinter(admin);
    Fav_DropPendingMargins(session);
    if (!written)
        Utl_MessageBoxFromResources(page, kCaptionString, nullptr, MB_OK | MB_ICONWARNING,
                                    kMarginsNotWritten, nullptr);
}

// The chosen favorite's settings tested against the model's rules, which correct what conflicts
// with the printer's installed options. Paper margins are left out of this test: the favorite's
// own are not in the store before the sheet's OK, and a reset here would write the store.
void CheckAgainstRules(HWND page, FavoritesSession* session, const Settings& current,
                       const FavoriteEntry* entry, const WCHAR* name, DWORD flag) {
    SheetState* state = Sht_GetWindowState(page);
    if (!state) return;
    int mode[2] = {};
    Sht_GetUnitMode(state, mode);
    const UnitMode unit{mode[0], mode[1]};
    WarningPair* pair = nullptr;
    if (!Sht_BuildChangeWarnings(Sys_GetResourceModule(), state->printer, state->model,
                                 current.settings, current.printerData, 0, kCheckConflicts, 0,
                                 kNoHeading, unit, page, &pair) ||
        !pair || !pair->text[0]) {
        Sht_FreeWarnings(&pair);
        return;
    }
    const std::u16string favorites = Fav_ResourceText(kFavoritesText);
    WCHAR* raw = nullptr;
    const bool own = flag == kOwnFavoriteFlag;
    if (own)
        Utl_FormatResourceString(nullptr, &raw, kMessageChars, kOwnCorrectedFormat,
                                 favorites.c_str(), name, pair->text[0], name);
    else
        Utl_FormatResourceString(nullptr, &raw, kMessageChars, kPresetCorrectedFormat,
                                 favorites.c_str(), name, pair->text[0]);
    Sht_FreeWarnings(&pair);
    const int answer =
        Fav_ShowMessage(page, own ? MB_OKCANCEL | MB_ICONINFORMATION : MB_OK | MB_ICONWARNING, raw);
    // Only the user's own favorite takes the corrections back, and only when he says so; the
    // settings then equal it again.
    if (own && answer == IDOK &&
        Usr_WriteFavorite(state->printer, state->model, entry->number, current.settings, nullptr,
                          nullptr, nullptr))
        return;
    session->modified = 1;
}

int PositionOfNumber(FavoritesSession* session, int number) {
    for (int n = 0; n < Fav_EntryCount(session); ++n)
        if (Fav_GetEntry(session, n)->number == number) return n;
    return -1;
}

}  // namespace

int Pg_SetFavoriteTooltip(MessageContext* context, FavoritesSession* session) {
    if (!session || !session->comboTooltip) return 0;
    return Ctl_UpdateTooltipText(Sht_GetContextWindow(context), session->comboTooltip,
                                 kFavoritesCombo, TTF_SUBCLASS, session->comment);
}

int Pg_SelectDefaultFavorite(MessageContext* context, FavoritesSession* session, int modified) {
    Settings current;
    const int position = PositionOfNumber(session, kReferenceFavorite);
    if (position < 0 || !Current(context, &current)) return 0;
    SetChosenPosition(current, position);
    session->modified = modified;
    CopyComment(session, Fav_GetEntry(session, position));
    Pg_SetFavoriteTooltip(context, session);
    HWND combo = ComboOf(context);
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) > position)
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    return 1;
}

int Pg_RefreshFavoritesCombo(MessageContext* context, UINT message, const DialogItem* item) {
    FavoritesSession* session = Fav_SessionOf(context);
    HWND combo = ComboOf(context);
    Settings current;
    if (!session || !combo || !Current(context, &current)) return 0;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const DialogItem* requester =
        message == kRefreshMessage ? Sht_GetContextItem(context) : nullptr;
    if (requester && requester->controlId != item->controlId) {
        if (requester->controlId != kRestoreDefaultsButton)
            session->modified = 1;
        else if (Sht_GetActionResult(context) == 1 &&
                 !Pg_SelectDefaultFavorite(context, session, 0))
            return 0;
    }
    int position = ChosenPosition(current);
    if (position < 0 || position >= Fav_EntryCount(session)) {
        Pg_SelectDefaultFavorite(context, session, session->modified);
        position = ChosenPosition(current);
    }
    if (!session->modified) {
        Container favorite =
            ReadFavorite(context, current, session, Fav_GetEntry(session, position));
        if (favorite &&
            !Ddm_CompareContainers(favorite.get(), current.settings, current.printerData))
            session->modified = 1;
    }
    for (int n = 0; n < Fav_EntryCount(session); ++n) {
        FavoriteEntry* entry = Fav_GetEntry(session, n);
        const LRESULT line =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry->name));
        if (line < 0) return 0;
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(line),
                     reinterpret_cast<LPARAM>(entry));
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    CopyComment(session, Fav_GetEntry(session, position));
    Pg_SetFavoriteTooltip(context, session);
    return 1;
}

int Pg_ApplyFavorite(MessageContext* context, const DialogItem* item) {
    FavoritesSession* session = Fav_SessionOf(context);
    HWND page = Sht_GetContextWindow(context);
    HWND combo = ComboOf(context);
    SheetState* state = Sht_GetWindowState(page);
    Settings current;
    if (!session || !combo || !state || !Current(context, &current)) return 0;
    const LRESULT line = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const auto* entry = line < 0 ? nullptr
                                 : reinterpret_cast<const FavoriteEntry*>(SendMessageW(
                                       combo, CB_GETITEMDATA, static_cast<WPARAM>(line), 0));
    WCHAR name[kFavoriteNameChars + 1] = {};
    DWORD flag = 0;
    Container favorite = ReadFavorite(context, current, session, entry, name, &flag);
    LONG orientation = 1;
    MarginSet margins{};
    if (favorite)
        Ddm_GetInt(setting::kOrientation, favorite.get(), current.printerData, &orientation);
    if (!favorite ||
        !ReadFavoriteMargins(state->printer, state->model, entry->number, orientation, &margins)) {
        // The settings stay as they were, and so does the combo.
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(ChosenPosition(current)), 0);
        return 0;
    }
    session->modified = 0;
    // A favorite names the device it was saved on; the sheet's printer stays its own.
    const WCHAR* device = Ddm_GetTypedText(current.settings, current.printerData, kDeviceName);
    if (device) {
        WCHAR held[kHeldTextChars] = {};
        lstrcpynW(held, device, kHeldTextChars);
        Ddm_SetValueOfType(favorite.get(), current.printerData, kDeviceName, kDdmText, held);
    }
    Ddm_CopyContainer(current.settings, favorite.get(), kContainerFull);
    // The favorite's margins are held until the sheet's OK writes them, so Cancel undoes the
    // choice whole; the margins of a favorite chosen before no longer apply.
    Fav_DropPendingMargins(session);
    if (margins.count > 0) {
        session->pendingMargins = margins;
        session->pendingMarginsHeld = 1;
        const int perUser = Pg_MarginUsesUserStore(state->printer, state->printerName);
        Ddm_SetValueOfType(current.settings, current.printerData, setting::kMarginOrientation,
                           kTypeByte, perUser ? 1 : 0);
    } else {
        Pg_MarginFreeSet(&margins);
    }
    CheckAgainstRules(page, session, current, entry, name, flag);
    SetChosenPosition(current, static_cast<int>(line));
    // Like the margins, the favorite's watermark meets the user's stamp store at the OK.
    session->pendingStampCheck = 1;
    CopyComment(session, entry);
    Pg_SetFavoriteTooltip(context, session);
    Sht_RequestRefresh(context, kRefreshAll, nullptr, item);
    return 1;
}

int Pg_DrawFavoriteItem(MessageContext* context, const DialogItem* item,
                        const DRAWITEMSTRUCT* draw) {
    FavoritesSession* session = Fav_SessionOf(context);
    SheetState* state = Sht_GetWindowState(Sht_GetContextWindow(context));
    if (!session || !state || !draw || draw->itemID == static_cast<UINT>(-1)) return 0;
    const auto* entry = reinterpret_cast<const FavoriteEntry*>(draw->itemData);
    if (!entry) return 0;
    WCHAR text[kFavoriteEntryNameChars + 64] = {};
    if ((draw->itemState & ODS_COMBOBOXEDIT) && session->modified)
        LoadStringW(Sys_GetResourceModule(), kModifiedPrefix, text, 64);
    lstrcatW(text, entry->name);
    Utl_TruncateToAnsiBytes(kLineTextBytes, text);
    return Fav_DrawLine(context, item, draw, kColumnCombo, text, entry->picture);
}

int Fav_DrawLine(MessageContext* context, const DialogItem* item, const DRAWITEMSTRUCT* draw,
                 int column, const WCHAR* text, int picture) {
    SheetState* state = Sht_GetWindowState(Sht_GetContextWindow(context));
    if (!state) return 0;
    // The line's picture is the one of its item in the model's favorites list.
    HICON icon = nullptr;
    HPALETTE palette = nullptr;
    ItemCopy* copy = nullptr;
    int error = 0;
    PictureData* bitmap = nullptr;
    if (picture > 0 &&
        Ddd_GetFeatureItem(state->model, kFavoritePresetSetting, static_cast<WORD>(picture), &copy,
                           &error) == 1 &&
        Ddd_ReadFeatureItem(copy, nullptr, nullptr, nullptr, &bitmap) == 1 && bitmap &&
        !bitmap->bytes.empty())
        Opt_CreateIconFromBitmap(Sys_GetResourceModule(), bitmap->bytes.data(),
                                 static_cast<DWORD>(bitmap->bytes.size()), &icon, &palette);
    if (copy) Ddd_FreeFeatureItem(&copy);
    static constexpr ListControlData kLine{kListOfValues, 0,  0,      kListStateIcons,
                                           nullptr,       {}, nullptr};
    const INT_PTR drawn = Ctl_DrawListEntry(context, item, &kLine, draw, column, nullptr, text,
                                            reinterpret_cast<ULONG_PTR>(icon));
    if (icon) DestroyIcon(icon);
    if (palette) DeleteObject(palette);
    return drawn ? 1 : 0;
}

// A list dropped down and closed with Cancel applies nothing: the three selection-tracking
// flags live in a property of the combo itself.
namespace {
constexpr const WCHAR* kTrackingProperty = u"VqFavoritesTracking";
constexpr UINT_PTR kDropped = 1;
constexpr UINT_PTR kCancelled = 2;
constexpr UINT_PTR kIgnore = 4;
UINT_PTR TrackingOf(HWND combo) {
    return reinterpret_cast<UINT_PTR>(GetPropW(combo, kTrackingProperty));
}
void SetTracking(HWND combo, UINT_PTR flags) {
    if (flags)
        SetPropW(combo, kTrackingProperty, reinterpret_cast<HANDLE>(flags));
    else
        RemovePropW(combo, kTrackingProperty);
}
}  // namespace

INT_PTR Pg_FavoritesCombo(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    HWND page = Sht_GetContextWindow(context);
    HWND combo = GetDlgItem(page, item->controlId);
    if (!combo) return Chain(context, message, wParam, lParam, item, typeData);
    // With the sheet's favorites the combo lists them; the value-list behaviour of the control
    // type would replace those lines by the values of a setting the combo does not have.
    FavoritesSession* session = Fav_SessionOf(context);
    if (message == WM_DESTROY || Pg_IsSetActive(message, lParam)) SetTracking(combo, 0);
    if (message == WM_INITDIALOG && session) {
        SheetState* state = Sht_GetWindowState(page);
        Fav_LoadSessionList(context, page, item, state, state ? state->printer : nullptr, session);
        return 0;
    }
    if (session && (Pg_IsSetActive(message, lParam) || message == kRefreshMessage)) {
        if (Pg_IsSetActive(message, lParam)) AddComboTooltip(context, session);
        Pg_RefreshFavoritesCombo(context, message, item);
        return 0;
    }
    if (session && message == WM_DRAWITEM)
        return Pg_DrawFavoriteItem(context, item, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    if (session && message == WM_NOTIFY && lParam) {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == static_cast<UINT>(PSN_APPLY)) {
            Settings current;
            if (Current(context, &current)) WritePendingMargins(page, session, current);
            if (session->pendingStampCheck) {
                session->pendingStampCheck = 0;
                Wmk_SyncWatermarkWithStamps(page);
            }
        } else if (code == static_cast<UINT>(PSN_RESET)) {
            Fav_DropPendingMargins(session);
            session->pendingStampCheck = 0;
        }
    }
    if (message == WM_COMMAND) {
        const UINT_PTR flags = TrackingOf(combo);
        switch (HIWORD(wParam)) {
            case CBN_SELCHANGE:
                SetTracking(combo, flags & ~kIgnore);
                if (flags & kIgnore) {
                    if (session) Pg_RefreshFavoritesCombo(context, message, item);
                    return 0;
                }
                if (session) {
                    Pg_ApplyFavorite(context, item);
                    return 0;
                }
                break;
            case CBN_DROPDOWN:
                SetTracking(combo, kDropped);
                break;
            case CBN_SELENDCANCEL:
                SetTracking(combo, flags | kCancelled);
                break;
            case CBN_CLOSEUP:
                if ((flags & kDropped) && (flags & kCancelled)) {
                    SetTracking(combo, kIgnore);
                    // The list may have shown another line while it was down: the combo shows
                    // the chosen favorite again.
                    if (session)
                        Pg_RefreshFavoritesCombo(context, message, item);
                    else
                        Chain(context, kRefreshMessage, 0, 0, item, typeData);
                } else {
                    SetTracking(combo, flags & kIgnore);
                }
                break;
            default:
                break;
        }
        if (session) return 0;
    }
    return Chain(context, message, wParam, lParam, item, typeData);
}

INT_PTR Pg_SaveFavoriteButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    FavoritesSession* session = Fav_SessionOf(context);
    if (!session || !IsClick(message, wParam))
        return Pg_MainSubDialogButton(context, message, wParam, lParam, item, typeData);
    HWND combo = ComboOf(context);
    const LRESULT line = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const auto* entry = line < 0 ? nullptr
                                 : reinterpret_cast<const FavoriteEntry*>(SendMessageW(
                                       combo, CB_GETITEMDATA, static_cast<WPARAM>(line), 0));
    // A preset's name cannot be saved under: the dialog starts with an empty name then.
    lstrcpynW(session->saveName, entry && entry->flag == 1 ? entry->name : u"",
              static_cast<int>(std::size(session->saveName)));
    CopyComment(session, entry);
    const INT_PTR result = Pg_MainSubDialogButton(context, message, wParam, lParam, item, typeData);
    // A saved favorite is the chosen one now, first in the list.
    Pg_RefreshFavoritesCombo(context, message, item);
    return result;
}

INT_PTR Pg_ManageFavoritesButton(MessageContext* context, UINT message, WPARAM wParam,
                                 LPARAM lParam, const DialogItem* item, const void* typeData) {
    FavoritesSession* session = Fav_SessionOf(context);
    if (!session || !IsClick(message, wParam))
        return Pg_MainSubDialogButton(context, message, wParam, lParam, item, typeData);
    session->managerSettings = Ddm_AllocContainer(kContainerFull);
    if (!session->managerSettings) return 0;
    const LRESULT line = SendMessageW(ComboOf(context), CB_GETCURSEL, 0, 0);
    session->managerPosition = session->modified || line < 0 ? 0 : static_cast<int>(line);
    const INT_PTR result = Pg_MainSubDialogButton(context, message, wParam, lParam, item, typeData);
    GlobalFree(session->managerSettings);
    session->managerSettings = nullptr;
    Pg_RefreshFavoritesCombo(context, message, item);
    return result;
}

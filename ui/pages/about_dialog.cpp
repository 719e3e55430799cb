// The About dialog. Its fonts, logo and layout belong to the one dialog window that made them
// (a window property), so that two About dialogs open at once never share or free each other's.
#include "ui/pages/about_dialog.h"

#include <iterator>

#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/config_file.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/model_config.h"
#include "ddm/shared/model_vocabulary.h"
#include "ui/pages/page_entries.h"
#include "ui/pages/page_procedure.h"
#include "ui/pictures/picture_table.h"
#include "ui/sheet/host_port.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

constexpr int kVersionString = 490;
constexpr int kLogoVersionString = 494;
constexpr int kDriverNoticeString = 491;
constexpr int kAccountingString = 493;
constexpr int kCopyrightString = 1815;
constexpr int kLanguageString = 5146;
constexpr int kCharsetString = 1790;
constexpr WORD kAccountingJob = 4129;
constexpr WORD kAccountingPrinter = 5153;
constexpr WORD kHostProperties = 2;

constexpr int kPlainName = 1215;
constexpr int kPlainText = 1213;
constexpr int kLogoName = 1219;
constexpr int kLogoText = 1220;
constexpr int kLogoSecond = 1222;
constexpr int kPlainSecond = 1223;
constexpr int kLogo = 1221;
constexpr int kComment = 1761;
constexpr int kBottomMarker = 3280;
constexpr int kLinkButton = 1353;
constexpr int kCloseButton = 1092;

// Set on the logo control, not on the dialog: the HPALETTE of the picture, read by
// RealizeLogoPalette and deleted by Abt_OnDestroy.
constexpr WCHAR kPaletteProperty[] = u"PROP_LOGOBMP_PALHNDL";
constexpr WCHAR kStateProperty[] = u"VQ_ABOUT_STATE";
constexpr int kTextChars = 1024;

// What one About dialog owns.
struct AboutState {
    // The fonts stay null until EnsureFonts builds them. The controls go on using these handles
    // after WM_SETFONT, so they must live until Abt_OnDestroy.
    HFONT nameFont = nullptr;
    HFONT versionFont = nullptr;
    HFONT secondFont = nullptr;
    int logoLayout = 0;
    WCHAR name[256] = {};
    WCHAR firstText[kTextChars] = {};
    WCHAR secondText[kTextChars] = {};
};

// Null before Abt_OnInitDialog has set the property and again once Abt_OnDestroy has removed it,
// so the callers test the result.
AboutState* StateOf(HWND dialog) {
    return static_cast<AboutState*>(GetPropW(dialog, kStateProperty));
}

// A string that is missing leaves an empty text, which is how BuildFont can tell that a resource
// gives no override.
void LoadText(int id, WCHAR* out, int capacity) {
    if (LoadStringW(Sys_GetResourceModule(), static_cast<UINT>(id), out, capacity) <= 0) out[0] = 0;
}

BYTE DialogCharset(HWND dialog) {
    LOGFONTW font{};
    HFONT own = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    if (!own || !GetObjectW(own, sizeof font, &font)) return DEFAULT_CHARSET;
    return font.lfCharSet;
}

// Starts from a default font of the given size and lets three string resources override it: the
// face name, the height in points and the charset. An empty string keeps the default for that
// part.
HFONT BuildFont(HWND dialog, int points, int faceString, int heightString) {
    LOGFONTW font{};
    lstrcpynW(font.lfFaceName, u"MS Shell Dlg", LF_FACESIZE);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    const BYTE charset = DialogCharset(dialog);
    // The East Asian charsets keep the template's, whose faces would lack their glyphs.
    if (charset != 128 && charset != 129 && charset != 134 && charset != 136)
        font.lfCharSet = charset;
    HDC screen = GetDC(dialog);
    // A negative height asks for the character height without the internal leading: 18 points at
    // 96 dots per inch give -MulDiv(18, 96, 72) = -24.
    font.lfHeight = -MulDiv(points, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
    if (screen) ReleaseDC(dialog, screen);
    WCHAR text[LF_FACESIZE] = {};
    LoadText(faceString, text, LF_FACESIZE);
    if (text[0]) lstrcpynW(font.lfFaceName, text, LF_FACESIZE);
    LoadText(heightString, text, LF_FACESIZE);
    if (text[0]) {
        int value = 0;
        for (const WCHAR* c = text; *c >= u'0' && *c <= u'9'; ++c)
            value = value * 10 + (*c - u'0');
        if (value) font.lfHeight = -MulDiv(value, 96, 72);
    }
    LoadText(kCharsetString, text, LF_FACESIZE);
    if (text[0] && lstrcmpW(text, u"128") != 0) {
        int value = 0;
        for (const WCHAR* c = text; *c >= u'0' && *c <= u'9'; ++c)
            value = value * 10 + (*c - u'0');
        font.lfCharSet = static_cast<BYTE>(value);
    }
    return CreateFontIndirectW(&font);
}

// Builds only what is still missing, so both the initialisation and each paint may call it. The
// third font belongs to the logo layout alone and stays null in the plain one.
void EnsureFonts(HWND dialog, AboutState* state) {
    if (!state->nameFont) state->nameFont = BuildFont(dialog, 18, 5182, 5183);
    if (!state->versionFont) state->versionFont = BuildFont(dialog, 14, 5185, 5186);
    if (state->logoLayout && !state->secondFont)
        state->secondFont = BuildFont(dialog, 9, 5329, 5330);
}

void PutText(HWND dialog, int id, HFONT font, const WCHAR* text) {
    HWND control = GetDlgItem(dialog, id);
    if (!control || !font) return;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowTextW(control, text);
}

// The caller owns the returned block and gives it back with Ddd_FreeBlock. Without a model, or
// when the read fails, the result is null, and a block the failed read handed out is released
// here.
WCHAR* Attribute(ModelHandle* model, WORD id) {
    WCHAR* text = nullptr;
    if (!model || Ddd_ReadAttributeString(model->model, id, 0, &text) != kDddOk) {
        Ddd_FreeBlock(text);
        return nullptr;
    }
    return text;
}

RECT ControlRect(HWND dialog, int id) {
    RECT rect{};
    HWND control = GetDlgItem(dialog, id);
    if (!control) return rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MoveControl(HWND dialog, int id, int x, int y) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    const RECT rect = ControlRect(dialog, id);
    MoveWindow(control, x, y, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

void ShiftControl(HWND dialog, int id, int dx, int dy) {
    const RECT rect = ControlRect(dialog, id);
    MoveControl(dialog, id, rect.left + dx, rect.top + dy);
}

void GrowControl(HWND dialog, int id, int dwidth, int dheight) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    const RECT rect = ControlRect(dialog, id);
    MoveWindow(control, rect.left, rect.top, rect.right - rect.left + dwidth,
               rect.bottom - rect.top + dheight, FALSE);
}

// The model's comment needs both its name and the path of its configuration file. The path and the
// comment are global memory while the name is a model block, hence the two ways of freeing.
void ShowComment(HWND dialog, const MessageContext* context, ModelHandle* model) {
    LONG job = 0, printer = 0;
    const int accounting = context && Sht_GetSetting(context, kAccountingJob, &job) &&
                           Sht_GetSetting(context, kAccountingPrinter, &printer) && job && printer;
    WCHAR* configured = nullptr;
    WCHAR* name = Attribute(model, ddd::kAttrVersionModel);
    WCHAR* path = model ? Cfg_GetModelConfigPath(model) : nullptr;
    if (name && path) configured = Cfg_ReadModelComment(name, path);
    WCHAR text[kTextChars] = {};
    if (Abt_BuildComment(text, accounting, configured))
        SetDlgItemTextW(dialog, kComment, text);
    else
        ShowWindow(GetDlgItem(dialog, kComment), SW_HIDE);
    if (configured) GlobalFree(configured);
    if (path) GlobalFree(path);
    Ddd_FreeBlock(name);
}

// Makes the model's picture, puts it in the logo control and then fits the dialog around it. With
// no model, no picture or a failed conversion it returns early, and the template's layout and the
// comment stay as they were.
void ShowLogo(HWND dialog, ModelHandle* model) {
    WORD value1 = 0, value2 = 0;
    DWORD size = 0;
    BYTE* dib =
        model ? Ddd_GetModelBitmap(model->model, model->base, 1, &value1, &value2, &size) : nullptr;
    if (!dib) return;
    HPALETTE palette = nullptr;
    HBITMAP bitmap = nullptr;
    const int made = Pic_CreateBitmapFromDib(Sys_GetResourceModule(), dialog,
                                             reinterpret_cast<const BITMAPINFOHEADER*>(dib), size,
                                             &palette, &bitmap);
    Ddd_FreeBlock(dib);
    if ((made != 0 && made != 2) || !bitmap) return;
    HWND logo = GetDlgItem(dialog, kLogo);
    if (palette) SetPropW(logo, kPaletteProperty, palette);
    // The control does not take ownership of the bitmap; Abt_OnDestroy asks for it with
    // STM_GETIMAGE and deletes it. The rectangles below are measured after this call because a
    // bitmap control can resize itself to its picture.
    SendMessageW(logo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));

    RECT client{};
    GetClientRect(dialog, &client);
    const RECT logoRect = ControlRect(dialog, kLogo);
    const RECT marker = ControlRect(dialog, kBottomMarker);
    // How far the logo reaches past the client area's right edge and below the marker: a logo
    // ending at 460 in a client width of 400 gives dx = 60. Negative values shrink the dialog.
    const int dx = (logoRect.left > logoRect.right ? logoRect.left : logoRect.right) - client.right;
    const int dy = logoRect.bottom - marker.bottom;
    RECT window{};
    GetWindowRect(dialog, &window);
    MoveWindow(dialog, window.left, window.top, window.right - window.left + dx,
               window.bottom - window.top + dy, FALSE);
    for (int id : {kLogoName, kLogoText, kLogoSecond, kComment})
        GrowControl(dialog, id, dx, 0);
    MoveControl(dialog, kLogoName, 50, 114);
    MoveControl(dialog, kLogoText, 50, 194);
    MoveControl(dialog, kLogoSecond, 19, 298);
    ShiftControl(dialog, kLinkButton, dx, dy);
    ShiftControl(dialog, kCloseButton, dx, dy);
    ShowWindow(GetDlgItem(dialog, kBottomMarker), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kComment), SW_HIDE);
}

// Maps the logo's colours into the system palette and redraws the dialog; 1 when it did, 0 without
// a palette or a device context. The previous palette is selected back before the context is
// released, so that ours is not left selected when Abt_OnDestroy deletes it.
int RealizeLogoPalette(HWND dialog) {
    HWND logo = GetDlgItem(dialog, kLogo);
    HPALETTE palette = logo ? static_cast<HPALETTE>(GetPropW(logo, kPaletteProperty)) : nullptr;
    if (!palette) return 0;
    HDC dc = GetDC(logo);
    if (!dc) return 0;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    SelectPalette(dc, previous, FALSE);
    ReleaseDC(logo, dc);
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
    return 1;
}

INT_PTR Abt_OnInitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int index,
                         HandlerFrame* frame) {
    const INT_PTR result = Sht_OnInitModalDialog(window, message, wParam, lParam, index, frame);
    auto* state = new AboutState{};
    SetPropW(window, kStateProperty, state);
    state->logoLayout = GetDlgItem(window, kLogo) ? 1 : 0;
    SheetState* sheet = Sht_GetWindowState(window);
    ModelHandle* model = Sht_GetWindowModel(window);
    WCHAR version[256] = {};
    Abt_FormatVersion(version, state->logoLayout, model ? model->model->packedVersion : 0,
                      Ui_GetHostKind(window, sheet ? sheet->sheetFlags : 0));
    WCHAR* notice = Attribute(model, ddd::kAttrVersionTitle);
    WCHAR* second = Attribute(model, ddd::kAttrVersionText);
    WCHAR* name = Attribute(model, ddd::kAttrVersionModel);
    // In the plain layout the second notice becomes part of this text; in the logo layout it has a
    // control of its own, so it is copied to secondText.
    Abt_BuildFirstText(state->firstText, state->logoLayout, notice, version, second);
    if (state->logoLayout && second) lstrcpynW(state->secondText, second, kTextChars);
    // Abt_ShownModelName returns a pointer into the attribute's block, so the name is copied
    // before the block is freed.
    if (name) lstrcpynW(state->name, Abt_ShownModelName(name), 256);
    Ddd_FreeBlock(notice);
    Ddd_FreeBlock(second);
    Ddd_FreeBlock(name);

    ShowComment(window, frame ? frame->context : nullptr, model);
    // The plain layout's texts are not set here: Abt_OnPaint puts them in at the first paint.
    if (!state->logoLayout) return result;
    EnsureFonts(window, state);
    PutText(window, kLogoName, state->nameFont, state->name);
    PutText(window, kLogoText, state->versionFont, state->firstText);
    PutText(window, kLogoSecond, state->secondFont, state->secondText);
    ShowLogo(window, model);
    return result;
}

// Uses painting as the moment to fill the plain layout's controls; nothing is drawn here.
// BeginPaint and EndPaint validate the window, without which WM_PAINT would keep coming.
INT_PTR Abt_OnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int index,
                    HandlerFrame* frame) {
    AboutState* state = StateOf(window);
    if (message != WM_PAINT || !state)
        return Sht_OnPaletteOrPaint(window, message, wParam, lParam, index, frame);
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    EnsureFonts(window, state);
    // Setting a text that is already shown would only ask for another paint.
    WCHAR shown[kTextChars] = {};
    GetDlgItemTextW(window, kPlainName, shown, kTextChars);
    if (lstrcmpW(shown, state->name) != 0)
        PutText(window, kPlainName, state->nameFont, state->name);
    GetDlgItemTextW(window, kPlainText, shown, kTextChars);
    if (lstrcmpW(shown, state->firstText) != 0)
        PutText(window, kPlainText, state->versionFont, state->firstText);
    if (state->logoLayout) PutText(window, kPlainSecond, state->secondFont, state->secondText);
    EndPaint(window, &paint);
    return 0;
}

// Releases what the dialog owns, then lets the page framework do its part. The property goes
// before the state is deleted, so that StateOf cannot return a dangling pointer for a later
// message.
INT_PTR Abt_OnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int index,
                      HandlerFrame* frame) {
    if (AboutState* state = StateOf(window)) {
        for (HFONT font : {state->nameFont, state->versionFont, state->secondFont})
            if (font) DeleteObject(font);
        RemovePropW(window, kStateProperty);
        delete state;
    }
    if (HWND logo = GetDlgItem(window, kLogo)) {
        HANDLE bitmap = reinterpret_cast<HANDLE>(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0));
        if (bitmap) DeleteObject(bitmap);
        if (HANDLE palette = RemovePropW(logo, kPaletteProperty)) DeleteObject(palette);
    }
    return Sht_OnDestroyPage(window, message, wParam, lParam, index, frame);
}

}  // namespace

const WCHAR* Abt_ShownModelName(const WCHAR* name) {
    if (!name) return u"";
    // The result points into the argument, so it lives no longer than the name does: "QT 500"
    // gives "500".
    return name[0] == u'Q' && name[1] == u'T' && name[2] == u' ' ? name + 3 : name;
}

int Abt_FormatVersion(WCHAR* out, int logoLayout, DWORD modelVersion, WORD hostKind) {
    if (!out) return 0;
    WCHAR format[128] = {}, language[32] = {};
    LoadText(logoLayout ? kLogoVersionString : kVersionString, format, 128);
    LoadText(kLanguageString, language, 32);
    // A number whose high word is 0x0206 is shown by its low word alone: 0x02060015 becomes
    // 0x0015, while 0x03000015 is passed on whole.
    const DWORD version =
        (modelVersion & 0xFFFF0000u) == 0x02060000u ? modelVersion & 0xFFFF : modelVersion;
    wsprintfW(out, format, 2, 6, 12, 1, version, language, hostKind);
    if (hostKind == kHostProperties) lstrcatW(out, u".");
    return 1;
}

int Abt_BuildFirstText(WCHAR* out, int logoLayout, const WCHAR* notice, const WCHAR* version,
                       const WCHAR* secondNotice) {
    if (!out) return 0;
    WCHAR copyright[256] = {};
    LoadText(kCopyrightString, copyright, 256);
    const WCHAR* first = notice ? notice : u"";
    const WCHAR* line = version ? version : u"";
    if (logoLayout)
        wsprintfW(out, u"%s\n%s%s", first, line, copyright);
    else
        wsprintfW(out, u"%s %s\n%s\n\n%s", first, line, copyright,
                  secondNotice ? secondNotice : u"");
    return 1;
}

int Abt_BuildComment(WCHAR* out, int accounting, const WCHAR* configured) {
    if (!out) return 0;
    out[0] = 0;
    WCHAR line[256] = {};
    // The separator goes in only between two texts, so an absent or empty one leaves no blank
    // line.
    const auto add = [out](const WCHAR* text) {
        if (!text || !text[0]) return;
        if (out[0]) lstrcatW(out, u"\r\n");
        lstrcatW(out, text);
    };
    if (accounting) {
        LoadText(kAccountingString, line, 256);
        add(line);
    }
    LoadText(kDriverNoticeString, line, 256);
    add(line);
    if (configured && lstrlenW(configured) < 512) add(configured);
    return out[0] ? 1 : 0;
}

// Three messages go to this dialog's handlers through the slot mechanism, the palette messages are
// answered on the spot, and everything else, static colours in the plain layout included, goes to
// the common dialog contract.
INT_PTR CALLBACK Abt_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    AboutState* state = StateOf(window);
    SlotHandler own = nullptr;
    switch (message) {
        case WM_INITDIALOG:
            own = Abt_OnInitDialog;
            break;
        case WM_PAINT:
            own = Abt_OnPaint;
            break;
        case WM_DESTROY:
            own = Abt_OnDestroy;
            break;
        case WM_QUERYNEWPALETTE:
            return state && state->logoLayout ? RealizeLogoPalette(window) : FALSE;
        // wParam is the window that changed the palette. Reacting to the logo's own change would
        // realise it again and start an endless exchange of messages.
        case WM_PALETTECHANGED:
            if (state && state->logoLayout &&
                reinterpret_cast<HWND>(wParam) != GetDlgItem(window, kLogo))
                RealizeLogoPalette(window);
            return FALSE;
        case WM_CTLCOLORSTATIC:
            // The texts are drawn without a background so that what lies beneath shows through.
            // The brush is a stock object and needs no deletion; a dialog procedure returns it
            // directly for this message.
            if (state && state->logoLayout) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, RGB(0, 0, 0));
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
            }
            break;
        default:
            break;
    }
    if (own) return Sht_CallSlotHandler(window, message, wParam, lParam, 8, kKindModalDialog, own);
    return Pg_RunDialogContract(window, message, wParam, lParam, 8, kKindModalDialog);
}

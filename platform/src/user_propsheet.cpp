// Property sheets and wizards. The frame is a dialog holding a tab control (or, for a wizard,
// Back, Next and Finish) and the buttons OK, Cancel and Apply; each page is a child dialog made
// on its first activation, with WM_INITDIALOG's lParam the sheet's copy of its PROPSHEETPAGEW.
// Pages answer the sheet's WM_NOTIFY codes through DWLP_MSGRESULT, so a page refuses only when
// its procedure answers non-zero.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/machine.h"
#include "user_dialogs.h"
#include "user_internal.h"
#include "user_modal.h"
#include "user_system_texts.h"
#include "win/commctrl.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/library.h"
#include "win/prsht.h"
#include "win/user.h"
#include "win/user_controls.h"

namespace {

using namespace plat::user;

// The sheet's own copy of a page description, which the page sees at WM_INITDIALOG.
struct PageHandle {
    std::vector<BYTE> bytes;  // dwSize bytes, at least sizeof(PROPSHEETPAGEW)
    // Points into `bytes`, so it holds only while that vector keeps its size. CopyPage sizes it
    // once and nothing resizes it later, which matters because page dialogs and callbacks are
    // handed this very pointer.
    PROPSHEETPAGEW* page() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

// These measures are pixels of the frame's client area. PropertySheetW derives the page area, the
// tab control and the button row from them, so a change here moves all three together.
constexpr int kMargin = 7;
constexpr int kTabHeight = 21;
constexpr int kTabEdge = 2;  // the tab control's raised edge around its body
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 6;

// State of one open sheet. `pages`, `windows` and `changed` are parallel: one index names the same
// page in each, and it is also the page's tab position. PropertySheetW sizes them before the frame
// exists and they keep that size, so an index checked against one is good for the others.
struct Sheet {
    HWND frame = nullptr;
    HWND tabs = nullptr;
    bool wizard = false;
    std::vector<PageHandle*> pages;
    std::vector<HWND> windows;  // made on first activation
    std::vector<bool> changed;
    // -1 until Activate first succeeds. It moves only once a page has accepted PSN_SETACTIVE, so a
    // value of 0 or more names a page whose window has been made.
    int current = -1;
    // Set by a successful Apply or Finish and not cleared again, so a Cancel after an Apply still
    // closes the sheet with 1.
    bool applied = false;
    // Where pages are placed, in the frame's client coordinates. Only left and top are used to
    // place a page; its size stays that of its own template.
    RECT pageArea{};
};

// Guards the map only, not the fields of a Sheet. It is held just for the lookup, insertion or
// removal and not while messages are sent, because a page's procedure may send the frame a message
// that comes back through SheetOf.
std::mutex g_mutex;
std::map<HWND, std::shared_ptr<Sheet>> g_sheets;

// Hands out a shared reference, so the Sheet outlives the lock and stays valid for the whole of a
// message handler, even if the map entry goes meanwhile. Null for a frame that is not registered.
std::shared_ptr<Sheet> SheetOf(HWND frame) {
    std::lock_guard lock(g_mutex);
    auto it = g_sheets.find(frame);
    return it == g_sheets.end() ? nullptr : it->second;
}

// Sends one notification to a page and returns its answer. A page without a window yet answers 0,
// which the callers read as consent. The note lives on the stack, which is enough because
// SendMessageW returns only after the page has handled it. `index` must be in range.
LRESULT Notify(Sheet& sheet, int index, UINT code, LPARAM lParam) {
    HWND page = sheet.windows[static_cast<size_t>(index)];
    if (!page) return 0;
    PSHNOTIFY note{{sheet.frame, 0, code}, lParam};
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
}

// The flag tells which kind of template the page carries: one already in memory, or a resource to
// be loaded from the page's module. The result is empty when no template could be had, and callers
// must check for that.
std::optional<DialogTemplate> PageTemplate(PageHandle* handle) {
    PROPSHEETPAGEW* p = handle->page();
    if (p->dwFlags & PSP_DLGINDIRECT) return ParseDialogTemplateAt(p->hInstance, p->pResource);
    return LoadDialogTemplate(p->hInstance, p->pszTemplate);
}

// A page's label: its PSP_USETITLE title, else its template's caption.
std::u16string PageTitle(PageHandle* handle) {
    PROPSHEETPAGEW* p = handle->page();
    if ((p->dwFlags & PSP_USETITLE) && p->pszTitle) {
        if (!IS_INTRESOURCE(p->pszTitle)) return p->pszTitle;
        // A title given as a string resource id. Text beyond 255 characters is cut off, and the
        // zeroed buffer makes a failed load an empty title.
        WCHAR buffer[256] = {};
        LoadStringW(p->hInstance, LOWORD(p->pszTitle), buffer, 256);
        return buffer;
    }
    auto t = PageTemplate(handle);
    return t ? t->title : u"";
}

// Makes the window of a page that has none. Each failure leaves the page's slot in `windows` null,
// so a later activation tries again from the start.
bool CreatePage(Sheet& sheet, int index) {
    PageHandle* handle = sheet.pages[static_cast<size_t>(index)];
    PROPSHEETPAGEW* p = handle->page();
    // A page's callback can veto its creation by answering 0 to PSPCB_CREATE. It is asked before
    // the template is loaded.
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback &&
        !p->pfnCallback(nullptr, PSPCB_CREATE, p))
        return false;
    auto t = PageTemplate(handle);
    if (!t) return false;
    // A page is a control of the frame, whatever its template says.
    t->style = (t->style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD |
               DS_CONTROL;
    // `p` is the sheet's own copy, not the caller's structure, so the page may keep the pointer
    // from WM_INITDIALOG for as long as its window lives.
    HWND page =
        CreateDialogFrom(*t, p->hInstance, sheet.frame, p->pfnDlgProc, reinterpret_cast<LPARAM>(p));
    if (!page) return false;
    // A page lies on the tab control's display area: it goes above the tabs, or their face
    // would be painted over it.
    SetWindowPos(page, HWND_TOP, sheet.pageArea.left, sheet.pageArea.top, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
    sheet.windows[static_cast<size_t>(index)] = page;
    return true;
}

// Sets a wizard's three travel buttons from PSWIZB_ flags. Next and Finish occupy the same place,
// so exactly one of them is shown. For PSWIZB_BACK | PSWIZB_FINISH, Back and Finish are enabled
// and Next is hidden; PSWIZB_DISABLEDFINISH alone shows Finish greyed and disables Back.
void ShowButtons(Sheet& sheet, DWORD wizardFlags) {
    auto set = [&](int id, bool enable, bool show) {
        if (HWND b = GetDlgItem(sheet.frame, id)) {
            EnableWindow(b, enable);
            ShowWindow(b, show ? SW_SHOW : SW_HIDE);
        }
    };
    bool finish = (wizardFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    set(IDC_PS_BACK, (wizardFlags & PSWIZB_BACK) != 0, true);
    set(IDC_PS_NEXT, (wizardFlags & PSWIZB_NEXT) != 0, !finish);
    set(IDC_PS_FINISH, (wizardFlags & PSWIZB_FINISH) != 0, finish);
}

// Makes page `index` the current one: creates it if need be, then PSN_SETACTIVE. A wizard's
// page may answer -1 to be passed over in the direction of travel, or a template id to send the
// wizard there.
bool Activate(Sheet& sheet, int index, int direction) {
    int count = static_cast<int>(sheet.pages.size());
    // Each pass tries one candidate page. The limit of `count` passes ends the search when pages
    // keep passing the wizard on to one another. Until a page accepts, the old page stays current
    // and visible.
    for (int hops = 0; hops < count && index >= 0 && index < count; ++hops) {
        if (!sheet.windows[static_cast<size_t>(index)] && !CreatePage(sheet, index)) return false;
        LRESULT answer = Notify(sheet, index, PSN_SETACTIVE, 0);
        if (sheet.wizard && answer == -1) {
            // With direction 0, as from PSM_SETCURSEL, a page that declines is passed over
            // forwards. In a wizard of three pages, going on from 0 while page 1 answers -1 tries
            // page 2; if that declines too, index becomes 3 and the loop ends with false.
            index += direction ? direction : 1;
            continue;
        }
        if (sheet.wizard && answer != 0) {
            // Any other non-zero answer is a template id to look for among the pages. Pages with
            // PSP_DLGINDIRECT are left out, since they carry a template in memory instead of an
            // id. If several pages share the id, the last one is taken.
            int target = -1;
            for (int i = 0; i < count; ++i)
                if (!(sheet.pages[static_cast<size_t>(i)]->page()->dwFlags & PSP_DLGINDIRECT) &&
                    sheet.pages[static_cast<size_t>(i)]->page()->pszTemplate ==
                        reinterpret_cast<LPCWSTR>(answer))
                    target = i;
            // An unknown id, or the page naming itself, ends the attempt with the old page still
            // showing.
            if (target < 0 || target == index) return false;
            index = target;
            continue;
        }
        // The old page is hidden only now that the new one has accepted. When the same page is
        // activated again it is not hidden first.
        if (sheet.current >= 0 && sheet.current != index)
            ShowWindow(sheet.windows[static_cast<size_t>(sheet.current)], SW_HIDE);
        sheet.current = index;
        ShowWindow(sheet.windows[static_cast<size_t>(index)], SW_SHOW);
        // The Help button serves the pages that ask for it.
        if (HWND help = GetDlgItem(sheet.frame, IDHELP))
            EnableWindow(help, (sheet.pages[static_cast<size_t>(index)]->page()->dwFlags &
                                PSP_HASHELP) != 0);
        if (sheet.tabs) SendMessageW(sheet.tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        // A wizard's title bar reads the label of the page it shows.
        if (sheet.wizard)
            SetWindowTextW(sheet.frame, PageTitle(sheet.pages[static_cast<size_t>(index)]).c_str());
        return true;
    }
    return false;
}

// PSN_KILLACTIVE: the page answers non-zero to stay.
bool LeaveCurrent(Sheet& sheet) {
    // With no current page there is nobody to ask, so leaving is allowed. This only asks: hiding
    // the page and changing `current` are left to Activate.
    return sheet.current < 0 || Notify(sheet, sheet.current, PSN_KILLACTIVE, 0) == 0;
}

// OK and Apply: the current page lets go, then every page made so far applies (lParam TRUE for
// OK). A page refusing with PSNRET_INVALID becomes the current page; either refusal stops.
bool Apply(Sheet& sheet, bool ok) {
    if (!LeaveCurrent(sheet)) return false;
    for (size_t i = 0; i < sheet.windows.size(); ++i) {
        // A page that was not opened has no window and nothing the user could have edited, so it
        // is not asked.
        if (!sheet.windows[i]) continue;
        // Pages are asked in index order and the first refusal ends the round. If page 1 of three
        // refuses, page 0 has already applied, page 2 is not asked, and the `changed` marks and
        // the Apply button stay as they were.
        LRESULT answer = Notify(sheet, static_cast<int>(i), PSN_APPLY, ok ? TRUE : FALSE);
        if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) {
            if (answer == PSNRET_INVALID && static_cast<int>(i) != sheet.current)
                Activate(sheet, static_cast<int>(i), 0);
            return false;
        }
    }
    sheet.applied = true;
    std::fill(sheet.changed.begin(), sheet.changed.end(), false);
    if (HWND apply = GetDlgItem(sheet.frame, IDC_PS_APPLYNOW)) EnableWindow(apply, FALSE);
    return true;
}

void Cancel(Sheet& sheet) {
    // Only the current page can keep the sheet open, by answering non-zero. Once it agrees, every
    // page made so far hears PSN_RESET before the dialog ends.
    if (sheet.current >= 0 && Notify(sheet, sheet.current, PSN_QUERYCANCEL, 0)) return;
    for (size_t i = 0; i < sheet.windows.size(); ++i)
        if (sheet.windows[i]) Notify(sheet, static_cast<int>(i), PSN_RESET, 0);
    EndDialog(sheet.frame, sheet.applied ? 1 : 0);
}

// A wizard's Back or Next: the page answers through DWLP_MSGRESULT 0 (go on), -1 (stay) or the
// template id of the page to go to.
void Travel(Sheet& sheet, int direction) {
    // The page hears the travel notification first and PSN_KILLACTIVE only once a valid target is
    // known, so a press that leads nowhere does not ask it to let go.
    LRESULT answer = Notify(sheet, sheet.current, direction > 0 ? PSN_WIZNEXT : PSN_WIZBACK, 0);
    if (answer == -1) return;
    int target = sheet.current + direction;
    if (answer != 0) {
        // A template id replaces the neighbouring page as target. Starting from -1 makes an id
        // that no page has fail the range check below.
        target = -1;
        for (size_t i = 0; i < sheet.pages.size(); ++i)
            if (sheet.pages[i]->page()->pszTemplate == reinterpret_cast<LPCWSTR>(answer))
                target = static_cast<int>(i);
    }
    // Also stops Back on the first page (0 - 1 = -1) and Next on the last (for three pages, 2 + 1
    // = 3).
    if (target < 0 || target >= static_cast<int>(sheet.pages.size())) return;
    if (!LeaveCurrent(sheet)) return;
    Activate(sheet, target, direction);
}

// A dialog procedure's own return value only says whether it handled the message; the sender reads
// the real answer from DWLP_MSGRESULT. Return this result at once, since another message handled
// in between could overwrite the slot.
LRESULT Answer(HWND frame, LRESULT value) {
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR CALLBACK SheetProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    // There is no sheet for messages that arrive while the frame is being created, before
    // PropertySheetW registers it; those get the default handling.
    auto sheet = SheetOf(frame);
    if (!sheet) return FALSE;
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    if (Apply(*sheet, true)) EndDialog(frame, 1);
                    return TRUE;
                case IDCANCEL:
                    Cancel(*sheet);
                    return TRUE;
                case IDC_PS_APPLYNOW:
                    Apply(*sheet, false);
                    return TRUE;
                case IDHELP:
                    if (sheet->current >= 0) Notify(*sheet, sheet->current, PSN_HELP, 0);
                    return TRUE;
                case IDC_PS_NEXT:
                    Travel(*sheet, 1);
                    return TRUE;
                case IDC_PS_BACK:
                    Travel(*sheet, -1);
                    return TRUE;
                case IDC_PS_FINISH:
                    // Finish asks only the current page, and a non-zero answer keeps the wizard
                    // open. Neither PSN_KILLACTIVE nor PSN_APPLY is sent on this path, so a
                    // wizard's pages must save their work on PSN_WIZFINISH.
                    if (Notify(*sheet, sheet->current, PSN_WIZFINISH, 0) == 0) {
                        sheet->applied = true;
                        EndDialog(frame, 1);
                    }
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_NOTIFY: {
            auto* note = reinterpret_cast<NMHDR*>(lParam);
            if (!note || note->hwndFrom != sheet->tabs) return FALSE;
            // The tab control reads TRUE as a refusal, hence the inversion. The page being left is
            // asked here, which is why the TCN_SELCHANGE branch activates the new page without
            // calling LeaveCurrent again.
            if (note->code == TCN_SELCHANGING)
                return Answer(frame, LeaveCurrent(*sheet) ? FALSE : TRUE);
            if (note->code == TCN_SELCHANGE)
                Activate(*sheet, static_cast<int>(SendMessageW(sheet->tabs, TCM_GETCURSEL, 0, 0)),
                         0);
            return TRUE;
        }
        case PSM_CHANGED:
        case PSM_UNCHANGED: {
            auto at = std::find(sheet->windows.begin(), sheet->windows.end(),
                                reinterpret_cast<HWND>(wParam));
            // A window that is not one of the pages marks nothing, though the Apply button is
            // still brought up to date below.
            if (at != sheet->windows.end())
                sheet->changed[static_cast<size_t>(at - sheet->windows.begin())] =
                    message == PSM_CHANGED;
            // Apply stays enabled while at least one page is marked. With pages 0 and 2 changed,
            // PSM_UNCHANGED from page 0 leaves it enabled for page 2.
            bool any = std::find(sheet->changed.begin(), sheet->changed.end(), true) !=
                       sheet->changed.end();
            if (HWND apply = GetDlgItem(frame, IDC_PS_APPLYNOW)) EnableWindow(apply, any);
            return Answer(frame, 0);
        }
        case PSM_SETWIZBUTTONS:
            ShowButtons(*sheet, static_cast<DWORD>(lParam));
            return Answer(frame, 0);
        case PSM_PRESSBUTTON: {
            // Indexed by the PSBTN_ number in wParam, so the order is fixed: 0 is Back, 1 Next,
            // and so on to 6 for Help. Larger numbers are ignored.
            static constexpr int kIds[] = {IDC_PS_BACK,     IDC_PS_NEXT, IDC_PS_FINISH, IDOK,
                                           IDC_PS_APPLYNOW, IDCANCEL,    IDHELP};
            if (wParam < std::size(kIds)) {
                int id = kIds[wParam];
                // Posted rather than sent, so a page may press a button from within a
                // notification: its handler returns before the button's action runs.
                PostMessageW(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(frame, id)));
            }
            return Answer(frame, 0);
        }
        case PSM_SETCURSEL: {
            int index = static_cast<int>(wParam);
            // A page handle in lParam takes precedence over the index in wParam; when the handle
            // is not one of this sheet's pages, the index stands.
            if (lParam) {
                auto page = std::find_if(
                    sheet->pages.begin(), sheet->pages.end(),
                    [&](PageHandle* h) { return reinterpret_cast<LPARAM>(h) == lParam; });
                if (page != sheet->pages.end())
                    index = static_cast<int>(page - sheet->pages.begin());
            }
            // The range is checked first, so a bad index is refused without the current page
            // hearing PSN_KILLACTIVE.
            if (index < 0 || index >= static_cast<int>(sheet->pages.size()) ||
                !LeaveCurrent(*sheet))
                return Answer(frame, FALSE);
            return Answer(frame, Activate(*sheet, index, 0) ? TRUE : FALSE);
        }
        case WM_QUERYNEWPALETTE:
        case WM_PALETTECHANGED:
            // The pages draw the pictures that use palettes: the one shown hears the news and
            // gives the answer.
            if (sheet->current < 0) return FALSE;
            return Answer(frame, SendMessageW(sheet->windows[static_cast<size_t>(sheet->current)],
                                              message, wParam, lParam));
        case PSM_GETCURRENTPAGEHWND:
            return Answer(frame, sheet->current < 0
                                     ? 0
                                     : reinterpret_cast<LRESULT>(
                                           sheet->windows[static_cast<size_t>(sheet->current)]));
        case PSM_GETTABCONTROL:
            return Answer(frame, reinterpret_cast<LRESULT>(sheet->tabs));
        case PSM_INDEXTOHWND:
            // Null for a page that has not been activated yet, as well as for an index out of
            // range.
            return Answer(frame, wParam < sheet->windows.size()
                                     ? reinterpret_cast<LRESULT>(sheet->windows[wParam])
                                     : 0);
        case PSM_HWNDTOINDEX: {
            auto at = std::find(sheet->windows.begin(), sheet->windows.end(),
                                reinterpret_cast<HWND>(wParam));
            return Answer(frame, at == sheet->windows.end() ? -1 : at - sheet->windows.begin());
        }
        case PSM_QUERYSIBLINGS:
            // Pages are asked in index order, and the first non-zero answer stops the round and
            // becomes the result. Pages without a window are skipped.
            for (HWND page : sheet->windows)
                if (page)
                    if (LRESULT r = SendMessageW(page, PSM_QUERYSIBLINGS, wParam, lParam))
                        return Answer(frame, r);
            return Answer(frame, 0);
        case PSM_SETTITLEW:
            if (lParam && !IS_INTRESOURCE(lParam)) {
                auto title = reinterpret_cast<LPCWSTR>(lParam);
                SetWindowTextW(frame,
                               (wParam & PSH_PROPTITLE) ? PropertiesTitle(title).c_str() : title);
            }
            return Answer(frame, 0);
        case PSM_CANCELTOCLOSE:
            // Only the label of the Cancel button changes. It keeps the id IDCANCEL, so pressing
            // it still goes through Cancel and the pages still hear PSN_QUERYCANCEL and PSN_RESET.
            if (HWND ok = GetDlgItem(frame, IDOK)) EnableWindow(ok, FALSE);
            SetDlgItemTextW(frame, IDCANCEL, SystemTextOf(SystemText::Close));
            return Answer(frame, 0);
        default:
            return FALSE;
    }
}

HWND MakeButton(HWND frame, int id, LPCWSTR text, int x, int y, bool visible) {
    return CreateWindowExW(0, u"Button", text,
                           WS_CHILD | WS_TABSTOP | (visible ? WS_VISIBLE : 0) | BS_PUSHBUTTON, x, y,
                           kButtonWidth, kButtonHeight, frame,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Returns a new handle that must be given to DestroyPropertySheetPage, or null when the
// description is missing or smaller than its first version.
PageHandle* CopyPage(LPCPROPSHEETPAGEW page) {
    if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE) return nullptr;
    auto* handle = new PageHandle;
    // A shorter, older structure is padded with zeros, so the fields it lacks read as unset. A
    // longer one is kept whole, which preserves any data the caller appended to it.
    handle->bytes.assign(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(handle->bytes.data(), page, page->dwSize);
    PROPSHEETPAGEW* copy = handle->page();
    // PSPCB_ADDREF here is matched by PSPCB_RELEASE in DestroyPropertySheetPage. The callback gets
    // the copy, not the caller's structure.
    if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback)
        copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
    return handle;
}

}  // namespace

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
    PageHandle* handle = CopyPage(page);
    if (!handle) SetLastError(ERROR_INVALID_PARAMETER);
    return reinterpret_cast<HPROPSHEETPAGE>(handle);
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    auto* handle = reinterpret_cast<PageHandle*>(page);
    if (!handle) return FALSE;
    PROPSHEETPAGEW* p = handle->page();
    // The callback must run before the delete, because it is handed a pointer into the handle's
    // bytes.
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_RELEASE, p);
    delete handle;
    return TRUE;
}

// Answers 1 when the sheet closed with OK (or Finish) or had applied before its Cancel, 0 when
// it was cancelled with nothing applied, -1 when it could not be shown.
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
    if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE || header->nPages == 0 ||
        (header->dwFlags & PSH_MODELESS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto sheet = std::make_shared<Sheet>();
    sheet->wizard = (header->dwFlags & PSH_WIZARD) != 0;
    // An array of pages is walked by each page's own size, as Windows walks it.
    const BYTE* walk = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
        PageHandle* handle;
        if (header->dwFlags & PSH_PROPSHEETPAGE) {
            auto* page = reinterpret_cast<LPCPROPSHEETPAGEW>(walk);
            handle = CopyPage(page);
            // Moves on by the size this page declares, so pages of different structure versions,
            // or with data appended, can stand in one array. It is skipped when the copy failed,
            // as the size cannot be relied on then.
            if (handle) walk += page->dwSize;
        } else {
            handle = reinterpret_cast<PageHandle*>(header->phpage[i]);
        }
        if (!handle) {
            for (PageHandle* made : sheet->pages)
                DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(made));
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        sheet->pages.push_back(handle);
    }
    sheet->windows.assign(sheet->pages.size(), nullptr);
    sheet->changed.assign(sheet->pages.size(), false);

    // The frame holds the largest page.
    int pageWidth = 0, pageHeight = 0;
    // Every template is read now just for its size, though the windows are made later. Dialog
    // units become pixels as quarters of the base width and eighths of the base height: at a base
    // width of 6, a cx of 200 gives 300. A page whose template cannot be read adds nothing.
    for (PageHandle* h : sheet->pages)
        if (auto t = PageTemplate(h)) {
            pageWidth = std::max(pageWidth, MulDivRound(t->cx, kBaseUnitX, 4));
            pageHeight = std::max(pageHeight, MulDivRound(t->cy, kBaseUnitY, 8));
        }
    // A sheet's page lies inside the tab control's body, within its raised edge.
    const int inset = sheet->wizard ? 0 : kMargin + kTabEdge;
    // For a tabbed sheet with a largest page of 200 by 100, inset is 7 + 2 = 9 and top is 7 + 21 +
    // 2 = 30, so the page area is {9, 30, 209, 130}. Then width is 209 + 2 + 7 = 218, buttonsY 130
    // + 2 + 7 = 139 and height 139 + 23 + 7 = 169.
    const int top = sheet->wizard ? 0 : kMargin + kTabHeight + kTabEdge;
    sheet->pageArea = {inset, top, inset + pageWidth, top + pageHeight};
    int width = sheet->pageArea.right + (sheet->wizard ? 0 : kTabEdge + kMargin);
    int buttonsY = sheet->pageArea.bottom + (sheet->wizard ? 0 : kTabEdge) + kMargin;
    int height = buttonsY + kButtonHeight + kMargin;

    // A wizard has no caption of its own: its pages' labels take the title bar in turn.
    std::u16string caption =
        header->pszCaption && !IS_INTRESOURCE(header->pszCaption) && !sheet->wizard
            ? header->pszCaption
            : u"";
    if ((header->dwFlags & PSH_PROPTITLE) && !sheet->wizard) caption = PropertiesTitle(caption);
    DialogTemplate frameTemplate;
    frameTemplate.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    frameTemplate.title = caption;
    frameTemplate.cx = static_cast<short>(width * 4 / kBaseUnitX);
    frameTemplate.cy = static_cast<short>(height * 8 / kBaseUnitY);
    HWND frame =
        CreateDialogFrom(frameTemplate, header->hInstance, header->hwndParent, SheetProc, 0);
    if (!frame) {
        for (PageHandle* h : sheet->pages)
            DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(h));
        return -1;
    }
    // The template's size went through dialog units by integer division, which drops remainders;
    // this sets the pixel figures directly.
    SetWindowPos(frame, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    sheet->frame = frame;
    {
        std::lock_guard lock(g_mutex);
        // Must come before the tab control and the first page are made: from here on SheetProc
        // finds the sheet and can answer what they send to the frame.
        g_sheets[frame] = sheet;
    }
    if (!sheet->wizard) {
        sheet->tabs = CreateWindowExW(
            0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, kMargin, kMargin,
            pageWidth + 2 * kTabEdge, kTabHeight + pageHeight + 2 * kTabEdge, frame,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PS_TABCONTROL)), nullptr, nullptr);
        for (size_t i = 0; i < sheet->pages.size(); ++i) {
            std::u16string title = PageTitle(sheet->pages[i]);
            TCITEMW item{TCIF_TEXT, 0, 0, title.data(), 0, 0, 0};
            SendMessageW(sheet->tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
    }
    // Buttons are placed from right to left, `x` being the left edge of the next one. At a width
    // of 400 without Help, Apply is at 318, Cancel at 237 and OK at 156.
    int x = width - kMargin - kButtonWidth;
    // A Help button, rightmost, where the sheet or any of its pages asks for one.
    bool help = (header->dwFlags & PSH_HASHELP) != 0;
    for (PageHandle* h : sheet->pages)
        help = help || (h->page()->dwFlags & PSP_HASHELP) != 0;
    if (help) {
        MakeButton(frame, IDHELP, SystemTextOf(SystemText::Help), x, buttonsY, true);
        x -= kButtonWidth + kGap;
    }
    if (sheet->wizard) {
        MakeButton(frame, IDCANCEL, SystemTextOf(SystemText::Cancel), x, buttonsY, true);
        x -= kButtonWidth + kGap;
        MakeButton(frame, IDC_PS_NEXT, SystemTextOf(SystemText::Next), x, buttonsY, true);
        // Same place as Next and hidden at first; ShowButtons swaps the two.
        MakeButton(frame, IDC_PS_FINISH, SystemTextOf(SystemText::Finish), x, buttonsY, false);
        MakeButton(frame, IDC_PS_BACK, SystemTextOf(SystemText::Back), x - kButtonWidth, buttonsY,
                   true);
        // Has to precede the first Activate, since a page may choose its own buttons with
        // PSM_SETWIZBUTTONS during PSN_SETACTIVE and this call would undo that.
        ShowButtons(*sheet, PSWIZB_BACK | PSWIZB_NEXT);
    } else {
        if (!(header->dwFlags & PSH_NOAPPLYNOW)) {
            HWND apply = MakeButton(frame, IDC_PS_APPLYNOW, SystemTextOf(SystemText::Apply), x,
                                    buttonsY, true);
            // Nothing has changed yet; PSM_CHANGED from a page enables it.
            EnableWindow(apply, FALSE);
            x -= kButtonWidth + kGap;
        }
        MakeButton(frame, IDCANCEL, SystemTextOf(SystemText::Cancel), x, buttonsY, true);
        x -= kButtonWidth + kGap;
        MakeButton(frame, IDOK, SystemTextOf(SystemText::Ok), x, buttonsY, true);
    }
    UINT start = 0;
    if (header->dwFlags & PSH_USEPSTARTPAGE) {
        for (size_t i = 0; i < sheet->pages.size(); ++i) {
            PROPSHEETPAGEW* p = sheet->pages[i]->page();
            // Only titles given as text are compared, without regard to case. If none matches, the
            // sheet opens on page 0; if several do, on the last of them.
            if ((p->dwFlags & PSP_USETITLE) && p->pszTitle && !IS_INTRESOURCE(p->pszTitle) &&
                header->pStartPage && plat::CompareNoCase(p->pszTitle, header->pStartPage) == 0)
                start = static_cast<UINT>(i);
        }
    } else if (header->nStartPage < header->nPages) {
        start = header->nStartPage;
    }
    INT_PTR result = -1;
    // Direction 1 lets a wizard whose start page declines open on a following one. That is why the
    // caption below is taken from `current` and not from `start`.
    if (Activate(*sheet, static_cast<int>(start), 1)) {
        plat::user::ModalCall call;
        call.kind = plat::user::ModalKind::PropertySheet;
        call.owner = header->hwndParent;
        call.caption =
            sheet->wizard ? PageTitle(sheet->pages[static_cast<size_t>(sheet->current)]) : caption;
        result = RunModal(frame, header->hwndParent, call);
    } else if (IsWindow(frame)) {
        // The result stays -1 here. The frame is checked first because page procedures have run by
        // now and may have destroyed it.
        DestroyWindow(frame);
    }
    {
        std::lock_guard lock(g_mutex);
        g_sheets.erase(frame);
    }
    // Handles the caller passed in through phpage are destroyed here as well as the copies made
    // above, so the caller must not use them after this call. It comes last because page windows
    // hold pointers into these handles.
    for (PageHandle* h : sheet->pages)
        DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(h));
    return result;
}

}  // extern "C"

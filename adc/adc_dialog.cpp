// The dialog framework over the platform's dialog manager and property sheets. Templates and
// strings are found by the device's language with the loader's fallbacks, so a language the
// module lacks still shows the neutral or any available text instead of nothing.
#include "adc_dialog.h"

#include <cstring>

#include "win/codepage.h"
#include "win/gdi_dc.h"
#include "win/kernel.h"
#include "win/library.h"
#include "win/sysinfo.h"
#include "win/user.h"
#include "win/user_windows.h"

namespace adc {
namespace {

// Turns dialog and string resources into running dialogs, wizard pages and message boxes. A dialog
// passes its own pointer as the creation parameter; the window procedure stores it in DWLP_USER at
// WM_INITDIALOG and then offers messages to MessageHook before the matching virtual method. Wizard
// pages enter through PageProc, because a sheet passes them a PROPSHEETPAGEW instead, and join the
// common path afterwards. The sheet owns its pages and turns template ids into page jumps. The
// message helpers load their texts through the same language object.
constexpr UINT kStringsPerBlock = 16;
constexpr size_t kAnsiStringMax = 511;
// Used as a count of characters as well: AdcMessageBox sizes a WCHAR buffer with it,
// AdcFormattedWarning a char buffer.
constexpr size_t kFormatBytes = 1023;
constexpr size_t kCaptionBytes = 511;
constexpr UINT kRightToLeftBox = 0x00100000u | 0x00080000u;  // MB_RTLREADING | MB_RIGHT
constexpr LONG kBold = 700;

}  // namespace

// A null module falls back to the executable of the process, which is what GetModuleHandleW
// answers for null.
AdcResourceLanguage::AdcResourceLanguage(HMODULE module)
    : module_(module ? module : GetModuleHandleW(nullptr)), language_(GetUserDefaultLangID()) {}

// For language 1037 the second lookup uses its primary language, 13. On failure size is left
// untouched, so callers that read it start it at 0. The result points into the loaded module: it
// is not freed, and it is valid only while the module stays loaded.
const void* AdcResourceLanguage::Find(LPCWSTR type, UINT id, DWORD* size) const {
    LPCWSTR name = MAKEINTRESOURCEW(id);
    HRSRC found = FindResourceExW(module_, type, name, language_);
    if (!found) found = FindResourceExW(module_, type, name, PRIMARYLANGID(language_));
    if (!found) found = FindResourceW(module_, name, type);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(module_, found);
    if (size) *size = SizeofResource(module_, found);
    return loaded ? LockResource(loaded) : nullptr;
}

const DLGTEMPLATE* AdcResourceLanguage::Dialog(UINT id) const {
    return static_cast<const DLGTEMPLATE*>(Find(RT_DIALOG, id, nullptr));
}

void AdcResourceLanguage::LoadWide(UINT id, WCHAR* out, size_t capacity) const {
    if (capacity == 0) return;
    out[0] = 0;
    DWORD size = 0;
    // String tables come in blocks of 16, numbered from 1. Id 4103 gives 4103 / 16 + 1 = 257 for
    // the block and 4103 % 16 = 7 for the entry within it.
    const auto* block =
        static_cast<const WCHAR*>(Find(RT_STRING, id / kStringsPerBlock + 1, &size));
    if (!block) return;
    const WCHAR* end = block + size / sizeof(WCHAR);
    const WCHAR* entry = block;
    // Each entry is its length followed by that many characters; the table is bounded by the
    // resource's size, not by the counts it holds.
    for (UINT index = 0; index < id % kStringsPerBlock; ++index) {
        if (entry >= end) return;
        // A missing string still occupies one WCHAR holding the count 0, so the step is at least 1
        // and the positions stay aligned with the ids.
        entry += 1 + *entry;
    }
    if (entry >= end) return;
    size_t length = *entry;
    // A count that runs past the resource is cut to what is left, and the next line cuts again to
    // leave room for the terminator.
    if (length > static_cast<size_t>(end - entry - 1)) length = end - entry - 1;
    if (length >= capacity) length = capacity - 1;
    std::memcpy(out, entry + 1, length * sizeof(WCHAR));
    out[length] = 0;
}

void AdcResourceLanguage::LoadAnsi(UINT id, char* out, size_t capacity) const {
    if (capacity == 0) return;
    WCHAR wide[kAnsiStringMax + 1];
    LoadWide(id, wide, sizeof(wide) / sizeof(wide[0]));
    out[0] = '\0';
    const int written =
        WideCharToMultiByte(CP_ACP, 0, wide, -1, out, static_cast<int>(capacity), nullptr, nullptr);
    // The conversion fails when the text and its terminator do not fit, so a text too long for the
    // buffer comes out empty rather than cut.
    if (written <= 0) out[0] = '\0';
    out[capacity - 1] = '\0';
}

// Blocks until EndDialog and answers the value given there, so with the default Command it is IDOK
// or IDCANCEL. A missing template answers 0 and shows nothing. The object must outlive the call
// because the window keeps a pointer to it.
INT_PTR AdcDialog::RunModal(AdcResourceLanguage* language, HWND owner) {
    language_ = language;
    const DLGTEMPLATE* dialog = language->Dialog(templateId_);
    if (!dialog) return 0;
    return DialogBoxIndirectParamW(language->Module(), dialog, owner, &AdcDialog::CommonProc,
                                   reinterpret_cast<LPARAM>(this));
}

// A nonzero answer from an override ends the handling of the message, and the specific method
// below is then not called.
INT_PTR AdcDialog::MessageHook(UINT, WPARAM, LPARAM) {
    return 0;
}
INT_PTR AdcDialog::InitDialog(HWND) {
    return 0;
}
INT_PTR AdcDialog::Destroy() {
    return 0;
}
INT_PTR AdcDialog::Command(int id, HWND, int) {
    if (id != IDOK && id != IDCANCEL) return 0;
    EndDialog(window_, id);
    return 1;
}
INT_PTR AdcDialog::Notify(int, NMHDR*) {
    return 0;
}

INT_PTR CALLBACK AdcDialog::CommonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<AdcDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        // At this point a nonzero hook result also skips InitDialog.
        if (INT_PTR hooked = self->MessageHook(message, wParam, lParam)) return hooked;
        return self->InitDialog(reinterpret_cast<HWND>(wParam));
    }
    auto* self = reinterpret_cast<AdcDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no pointer yet and are left to
    // the dialog manager.
    if (!self) return 0;
    if (INT_PTR hooked = self->MessageHook(message, wParam, lParam)) {
        // The window is forgotten even when the hook takes WM_DESTROY, so window_ does not keep a
        // dead handle.
        if (message == WM_DESTROY) self->window_ = nullptr;
        return hooked;
    }
    switch (message) {
        case WM_DESTROY: {
            // Destroy runs while window_ is still set, so an override can still reach its
            // controls.
            const INT_PTR result = self->Destroy();
            self->window_ = nullptr;
            return result;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            return self->Notify(static_cast<int>(header->idFrom), header);
        }
        case WM_COMMAND:
            return self->Command(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        default:
            return 0;
    }
}

AdcWizardPage::AdcWizardPage(AdcPropertySheet* sheet, AdcResourceLanguage* language,
                             UINT templateId, PagePosition position, UINT backPage, UINT nextPage,
                             int titleId)
    : AdcDialog(templateId),
      sheet_(sheet),
      position_(position),
      backPage_(backPage),
      nextPage_(nextPage),
      titleId_(titleId) {
    language_ = language;
    titlePoints_ = position == PagePosition::kMiddle ? 9 : 12;
    DWORD size = 0;
    const void* found = language->Find(RT_DIALOG, templateId, &size);
    if (found && size) {
        // The sheet may write to a template given in memory, and resource memory is read-only, so
        // the page hands over its own copy. The copy's address also serves as the page's identity
        // in GoToPage. Without a copy CreatePage answers null and AddPage refuses the page.
        templateCopy_ = static_cast<DLGTEMPLATE*>(HeapObject::operator new(size));
        if (templateCopy_) std::memcpy(templateCopy_, found, size);
    }
    // The first-version size tells the common controls to read only the oldest fields of the
    // structure.
    page_.dwSize = PROPSHEETPAGEW_V1_SIZE;
    page_.dwFlags = PSP_DLGINDIRECT;
    page_.hInstance = language->Module();
    page_.pResource = templateCopy_;
    page_.pfnDlgProc = &AdcWizardPage::PageProc;
    // PageProc gets this pointer back and stores it in DWLP_USER, where CommonProc reads it as an
    // AdcDialog.
    page_.lParam = reinterpret_cast<LPARAM>(this);
}

AdcWizardPage::~AdcWizardPage() {
    HeapObject::operator delete(templateCopy_);
    if (titleFont_) DeleteObject(titleFont_);
}

HPROPSHEETPAGE AdcWizardPage::CreatePage() {
    return templateCopy_ ? CreatePropertySheetPageW(&page_) : nullptr;
}

INT_PTR AdcWizardPage::Notify(int, NMHDR* header) {
    HWND sheet = GetParent(window_);
    switch (header->code) {
        case PSN_SETACTIVE: {
            constexpr LPARAM kButtons[] = {PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_NEXT,
                                           PSWIZB_BACK | PSWIZB_FINISH};
            // Posted rather than sent, because the sheet is still switching pages during
            // PSN_SETACTIVE. The table is indexed by PagePosition, so its order must follow that
            // enum.
            PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, kButtons[static_cast<int>(position_)]);
            return 1;
        }
        case PSN_WIZNEXT:
            // GoToPage leaves the target in DWLP_MSGRESULT, and returning 1 makes the sheet read
            // it.
            sheet_->GoToPage(window_, nextPage_);
            return 1;
        case PSN_WIZBACK:
            sheet_->GoToPage(window_, backPage_);
            return 1;
        default:
            return 0;
    }
}

void AdcWizardPage::ApplyTitleFont() {
    if (!titleId_) return;
    HWND title = GetDlgItem(window_, titleId_);
    if (!title) return;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return;
    LOGFONTW font = metrics.lfMessageFont;
    // A memory DC stands for the screen: it has the display's resolution.
    HDC screen = CreateCompatibleDC(nullptr);
    const int pixelsPerInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) DeleteDC(screen);
    // A negative height asks for the character height without internal leading. At 96 pixels per
    // inch, 12 points give -(96 * 12 / 72) = -16 and 9 points give -12.
    font.lfHeight = -(pixelsPerInch * titlePoints_ / 72);
    font.lfWeight = kBold;
    const char16_t face[] = u"MS Shell Dlg";
    std::memcpy(font.lfFaceName, face, sizeof(face));
    // Kept until the page goes, since the control only borrows it.
    if (!titleFont_) titleFont_ = CreateFontIndirectW(&font);
    if (titleFont_) SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_), TRUE);
}

INT_PTR CALLBACK AdcWizardPage::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        auto* self = reinterpret_cast<AdcWizardPage*>(sheetPage->lParam);
        SetWindowLongPtrW(window, DWLP_USER, sheetPage->lParam);
        self->window_ = window;
        self->ApplyTitleFont();
        // The mirrored layout belongs to the sheet's frame, the page's parent, so each page sets
        // it again without harm.
        if (self->language_ && self->language_->RightToLeft()) {
            HWND sheet = GetParent(window);
            SetWindowLongPtrW(sheet, GWL_EXSTYLE,
                              GetWindowLongPtrW(sheet, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        }
        // The hook receives the object pointer, as it does for a plain dialog, and not the
        // PROPSHEETPAGEW.
        if (INT_PTR hooked = self->MessageHook(message, wParam, sheetPage->lParam)) return hooked;
        return self->InitDialog(reinterpret_cast<HWND>(wParam));
    }
    return CommonProc(window, message, wParam, lParam);
}

AdcPropertySheet::AdcPropertySheet(AdcResourceLanguage* language) : language_(language) {
    header_.dwSize = PROPSHEETHEADERW_V1_SIZE;
    header_.dwFlags = PSH_WIZARD;
    header_.hInstance = language->Module();
    // The header points into this object's own array, so pages added later are seen, but the sheet
    // must not be moved or copied.
    header_.phpage = handles_;
}

AdcPropertySheet::~AdcPropertySheet() {
    for (UINT index = 0; index < count_; ++index)
        delete pages_[index];
}

// Takes ownership of the page in either case: on failure it is deleted here, so the caller must
// not use or delete it after false.
bool AdcPropertySheet::AddPage(AdcWizardPage* page) {
    HPROPSHEETPAGE handle = count_ < kMaxPages ? page->CreatePage() : nullptr;
    if (!handle) {
        delete page;
        return false;
    }
    pages_[count_] = page;
    handles_[count_] = handle;
    header_.nPages = ++count_;
    return true;
}

// The start page is a zero-based index in the order of the AddPage calls, unlike GoToPage, which
// takes a template id.
INT_PTR AdcPropertySheet::Run(HWND owner, UINT startPage) {
    header_.hwndParent = owner;
    header_.nStartPage = startPage;
    return PropertySheetW(&header_);
}

void AdcPropertySheet::SetIcon(UINT iconId) {
    header_.dwFlags |= PSH_USEICONID;
    header_.pszIcon = MAKEINTRESOURCEW(iconId);
}

void AdcPropertySheet::GoToPage(HWND window, UINT templateId) {
    // Indirect pages are named by their template copy, which the sheet matches to the page.
    AdcWizardPage* page = FindPage(templateId);
    // For an unknown id, -1 keeps the sheet on the current page; 0 would let it move to the
    // neighbouring page.
    SetWindowLongPtrW(window, DWLP_MSGRESULT,
                      page ? reinterpret_cast<LONG_PTR>(page->TemplateCopy()) : -1);
}

AdcWizardPage* AdcPropertySheet::FindPage(UINT templateId) {
    for (UINT index = 0; index < count_; ++index)
        if (pages_[index]->TemplateId() == templateId) return pages_[index];
    return nullptr;
}

void AdcControlGroup::Enable(bool enable) {
    if (HWND control = GetDlgItem(window_, firstId_)) EnableWindow(control, enable);
}

int AdcMessageBox(const AdcResourceLanguage& language, HWND owner, UINT textId, UINT captionId,
                  UINT type) {
    WCHAR text[kFormatBytes + 1];
    WCHAR caption[kCaptionBytes + 1];
    language.LoadWide(textId, text, sizeof(text) / sizeof(text[0]));
    language.LoadWide(captionId, caption, sizeof(caption) / sizeof(caption[0]));
    return MessageBoxW(owner, text, caption, type);
}

int AdcWarning(const AdcResourceLanguage& language, HWND owner, UINT textId, UINT type) {
    if (language.RightToLeft()) type |= kRightToLeftBox;
    return AdcMessageBox(language, owner, textId, kTextWarning, type);
}

int AdcFormattedWarning(const AdcResourceLanguage& language, HWND owner, UINT formatId,
                        const char* argument) {
    char format[kFormatBytes + 1];
    char caption[kCaptionBytes + 1];
    language.LoadAnsi(formatId, format, sizeof(format));
    language.LoadAnsi(kTextWarning, caption, sizeof(caption));
    // The argument is put in place of the one "%s"; it is never read as a format, and the
    // message stays within its buffer whatever the printer is called.
    char message[kFormatBytes + 256 + 1];
    size_t used = 0;
    bool placed = false;
    auto put = [&](char c) {
        // The last byte is kept for the terminator, and characters beyond it are dropped.
        if (used + 1 < sizeof(message)) message[used++] = c;
    };
    for (const char* p = format; *p; ++p) {
        // With the argument "A%sB", the format "100%% of %s" becomes "100% of A%sB". A second "%s"
        // in the format is copied as it stands.
        if (p[0] == '%' && p[1] == 's' && !placed) {
            for (const char* a = argument ? argument : ""; *a; ++a)
                put(*a);
            placed = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    message[used] = '\0';
    UINT type = MB_SETFOREGROUND | MB_ICONWARNING;
    if (language.RightToLeft()) type |= kRightToLeftBox;
    // A byte of ANSI text yields at most one WCHAR, so the byte count is enough for the wide
    // buffer.
    WCHAR wideMessage[sizeof(message)];
    WCHAR wideCaption[sizeof(caption)];
    if (MultiByteToWideChar(CP_ACP, 0, message, -1, wideMessage, sizeof(message)) <= 0)
        wideMessage[0] = 0;
    if (MultiByteToWideChar(CP_ACP, 0, caption, -1, wideCaption, sizeof(caption)) <= 0)
        wideCaption[0] = 0;
    return MessageBoxW(owner, wideMessage, wideCaption, type);
}

int AdcErrorCode(UINT textId, int current) {
    struct TextCode {
        UINT text;
        int code;
    };
    // The codes repeat the values of AdcResult: 1 is kAdcFailed, 5 kAdcNoNetwork and 6
    // kAdcNoMemory. The two lists must stay in step.
    constexpr TextCode kCodes[] = {
        {kTextInternalError, 1}, {kTextNoMemory, 6}, {kTextNoNetwork, 5}, {kTextUseBrowser, 5}};
    for (const TextCode& entry : kCodes)
        if (entry.text == textId) return entry.code;
    return current;
}

int AdcError(const AdcResourceLanguage& language, HWND owner, UINT textId, UINT type,
             int32_t* lastResult) {
    AdcMessageBox(language, owner, textId, kTextError, type);
    const int code = AdcErrorCode(textId, 1);
    // A text without a code of its own answers 1 but leaves lastResult alone, so a more exact
    // earlier result survives; the internal error is the one text that stores 1.
    if (code != 1 || textId == kTextInternalError) *lastResult = code;
    return code;
}

}  // namespace adc

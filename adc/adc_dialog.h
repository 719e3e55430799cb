// vqadc's small dialog framework: the language its templates and strings are looked up in, a
// dialog whose virtual operations receive the messages of one common procedure, wizard pages
// and a wizard sheet of at most 100 pages, control groups, and the message-box helpers.
#pragma once

#include <cstdint>

#include "adc_module.h"
#include "win/prsht.h"
#include "win/types.h"
#include "win/user_dialogs.h"

namespace adc {

// Message and caption ids of the module's string table.
enum AdcText : UINT {
    kTextWarning = 4001,
    kTextError = 4002,
    kTextInternalError = 4003,
    kTextNoMemory = 4004,
    kTextNoNetwork = 4005,
    kTextUseBrowser = 4006,
    kTextSelectedPrinterFailed = 4101,
    kTextAddressFailed = 4102,
    kTextPrinterNotFound = 4103,
    kTextIncorrectAddress = 4104,
    kTextSelectPrinter = 4105,
    kTextInvalidCommunity = 4106,
};

inline constexpr LANGID kLangHebrew = 1037;

class AdcResourceLanguage : public HeapObject {
  public:
    explicit AdcResourceLanguage(HMODULE module);
    virtual ~AdcResourceLanguage() = default;

    HMODULE Module() const { return module_; }
    LANGID Language() const { return language_; }
    void SetLanguage(LANGID language) { language_ = language; }
    bool RightToLeft() const { return language_ == kLangHebrew; }

    // The resource for the exact language, else its primary language, else any.
    const void* Find(LPCWSTR type, UINT id, DWORD* size) const;
    const DLGTEMPLATE* Dialog(UINT id) const;
    // String `id` into `out`; the empty text when it is missing.
    void LoadWide(UINT id, WCHAR* out, size_t capacity) const;
    void LoadAnsi(UINT id, char* out, size_t capacity) const;

  private:
    HMODULE module_;
    LANGID language_;
};

class AdcDialog : public HeapObject {
  public:
    explicit AdcDialog(UINT templateId) : templateId_(templateId) {}
    virtual ~AdcDialog() = default;
    virtual INT_PTR RunModal(AdcResourceLanguage* language, HWND owner);
    virtual INT_PTR MessageHook(UINT message, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR InitDialog(HWND focus);
    virtual INT_PTR Destroy();
    virtual INT_PTR Command(int id, HWND control, int notification);
    virtual INT_PTR Notify(int id, NMHDR* header);

    HWND Window() const { return window_; }
    UINT TemplateId() const { return templateId_; }
    AdcResourceLanguage* Language() const { return language_; }

    static INT_PTR CALLBACK CommonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  protected:
    UINT templateId_;
    AdcResourceLanguage* language_ = nullptr;
    HWND window_ = nullptr;
};

class AdcPropertySheet;

enum class PagePosition { kFirst = 0, kMiddle = 1, kLast = 2 };

class AdcWizardPage : public AdcDialog {
  public:
    AdcWizardPage(AdcPropertySheet* sheet, AdcResourceLanguage* language, UINT templateId,
                  PagePosition position, UINT backPage, UINT nextPage, int titleId);
    ~AdcWizardPage() override;
    INT_PTR Notify(int id, NMHDR* header) override;
    virtual HPROPSHEETPAGE CreatePage();
    const DLGTEMPLATE* TemplateCopy() const { return templateCopy_; }
    void SetTitlePoints(int points) { titlePoints_ = points; }

    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  protected:
    void ApplyTitleFont();

    AdcPropertySheet* sheet_;
    PROPSHEETPAGEW page_ = {};
    DLGTEMPLATE* templateCopy_ = nullptr;
    PagePosition position_;
    UINT backPage_;
    UINT nextPage_;
    int titleId_;
    int titlePoints_ = 9;
    HFONT titleFont_ = nullptr;
};

class AdcPropertySheet : public HeapObject {
  public:
    static constexpr UINT kMaxPages = 100;

    explicit AdcPropertySheet(AdcResourceLanguage* language);
    virtual ~AdcPropertySheet();
    virtual bool AddPage(AdcWizardPage* page);
    virtual INT_PTR Run(HWND owner, UINT startPage);
    virtual void SetIcon(UINT iconId);
    virtual void GoToPage(HWND window, UINT templateId);
    virtual AdcWizardPage* FindPage(UINT templateId);

    AdcResourceLanguage* Language() const { return language_; }
    UINT PageCount() const { return count_; }

  protected:
    AdcResourceLanguage* language_;
    PROPSHEETHEADERW header_ = {};
    AdcWizardPage* pages_[kMaxPages] = {};
    HPROPSHEETPAGE handles_[kMaxPages] = {};
    UINT count_ = 0;
};

class AdcControlGroup : public HeapObject {
  public:
    explicit AdcControlGroup(int firstId) : firstId_(firstId) {}
    virtual ~AdcControlGroup() = default;
    virtual bool SetWindow(HWND window) {
        window_ = window;
        return true;
    }
    virtual void Enable(bool enable);
    void Disable() { Enable(false); }
    virtual void OnChange(int id, int notification) {
        (void)id;
        (void)notification;
    }
    virtual bool GetValue(char* out, size_t capacity) {
        (void)out;
        (void)capacity;
        return false;
    }
    virtual bool SetValue(const char* text) {
        (void)text;
        return false;
    }

  protected:
    int firstId_;
    HWND window_ = nullptr;
};

// Message boxes in the device's language. `Error` answers the result code its text stands for.
int AdcMessageBox(const AdcResourceLanguage& language, HWND owner, UINT textId, UINT captionId,
                  UINT type);
int AdcWarning(const AdcResourceLanguage& language, HWND owner, UINT textId, UINT type);
// The printer name is only ever the format's argument, and the result is bounded.
int AdcFormattedWarning(const AdcResourceLanguage& language, HWND owner, UINT formatId,
                        const char* argument);
int AdcErrorCode(UINT textId, int current);
int AdcError(const AdcResourceLanguage& language, HWND owner, UINT textId, UINT type,
             int32_t* lastResult);

}  // namespace adc

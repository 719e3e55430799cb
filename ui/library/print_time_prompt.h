// The print-time prompt of a document's start: when the printer's settings ask for the details a
// job is sent under, either the printer maker's prompt component (a COM class, run on a thread
// of its own) or the driver's own dialog asks the user, and the answers go into the job's
// settings. Cancelling either cancels the document.
#pragma once

#include <windows.h>

struct ModelHandle;

// The component's answer buffer: three items "name=value", each zero-terminated.
inline constexpr DWORD kPromptAnswerBytes = 1024;

// The component's interface: IUnknown's three, two the driver does not call, add-field and
// show. Show answers 0 when the user confirmed.
struct IPrintTimePrompt : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddField(const char* name, const char* description) = 0;
    virtual HRESULT STDMETHODCALLTYPE Show(HWND owner, const char* titles, char* answer,
                                           DWORD answerBytes) = 0;

  protected:
    ~IPrintTimePrompt() = default;
};

// 1: the document goes on; -1: it is cancelled.
int Ui_RunPrintTimePrompt(HANDLE printer, HDC dc, BYTE* jobSettings, BYTE* printerSettings,
                          ModelHandle* model);
int Ui_RunPromptComponent(HWND owner, BYTE* jobSettings, BYTE* printerSettings, ModelHandle* model);
// 1 when all three answers were stored. Reads at most kPromptAnswerBytes of `answer`.
int Ui_StorePromptAnswers(const char* answer, BYTE* jobSettings, BYTE* printerSettings,
                          ModelHandle* model);
// The ranges of a zero-ended list of character-set string ids, "lo-hi" or a single value,
// comma-separated; double-byte sets join each lead and trail byte into one code. A new global
// block, or null.
char* Ui_BuildHexRangeList(const UINT* ids, int doubleByte);

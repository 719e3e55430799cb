// The print-time prompt. The component is the printer maker's and may do anything with the
// answer buffer: the driver reads no further than the buffer's end and forces its last byte to
// a terminator before looking at it. Answers hold the user's credentials, so every buffer that
// held them is wiped before it is freed.
#include "ui/library/print_time_prompt.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/services/capability_bits.h"
#include "core/services/com_probe.h"
#include "core/services/protected_text.h"
#include "core/services/sys_codepage.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/settings/settings_access.h"
#include "core/storage/user_setting_store.h"
#include "ddm/shared/user_setting_info.h"
#include "ui/library/user_details_prompt.h"

namespace {

constexpr WORD kPromptSwitch = 0x1453;
constexpr WORD kVariantSelector = 0x142B;
constexpr WORD kAskEachTime = 0x142C;
constexpr WORD kAskEachTimeAlternate = 0x142D;
constexpr WORD kComponentSwitch = 0x1442;
constexpr WORD kDialogMode = 0x143F;
constexpr WORD kFaxCoverOnly = 0x017D;
// Indexed by the position of an answer in the buffer. The ids are not in ascending order: the
// second answer goes to 0x1438 and the third to 0x1437.
constexpr WORD kAnswerSettings[3] = {0x1436, 0x1438, 0x1437};
constexpr DWORD kProtectThirdBit = kCapabilityBitForm + 30;
constexpr int kResourceChars = 512;
constexpr UINT kCharactersTitle = 9266;

// String resource ids for one field of the component. RangeList stops at the first 0, so singles
// has room for three ids and doubles for one.
struct FieldTexts {
    UINT name;
    UINT singles[4];
    UINT doubles[2];
    UINT second;
    UINT third;
};
// The row order is the order in which the fields are added to the component and in which
// Ui_StorePromptAnswers expects the answers.
constexpr FieldTexts kComponentFields[3] = {
    {9263, {9235, 9220, 9221, 0}, {9222, 0}, 9267, 9270},
    {9264, {9235, 9220, 0, 0}, {9233, 0}, 9268, 9271},
    {9265, {9235, 9220, 0, 0}, {9233, 0}, 9269, 9272},
};

// The writes go through a volatile pointer because a compiler may drop a plain memset on memory
// that is freed right after.
void Wipe(void* data, size_t bytes) {
    if (!data) return;
    volatile BYTE* p = static_cast<volatile BYTE*>(data);
    while (bytes--)
        *p++ = 0;
}

// A failure only ever sets *ok to false and a success leaves it alone, so a caller can make
// several loads and test the flag once. An empty resource string counts as a failure, because
// LoadStringW returns 0 for it.
std::string LoadAnsi(UINT id, bool* ok) {
    WCHAR text[kResourceChars + 1] = {};
    if (LoadStringW(Sys_GetResourceModule(), id, text, kResourceChars + 1) <= 0) {
        *ok = false;
        return {};
    }
    char* ansi = nullptr;
    int length = 0;
    if (!Sys_WideToCodePageAlloc(text, &ansi, &length, CP_ACP) || !ansi) {
        *ok = false;
        return {};
    }
    std::string result(ansi);
    GlobalFree(ansi);
    return result;
}

// The strings joined as one block: each zero-terminated, then a final zero.
std::string JoinThree(const std::string& a, const std::string& b, const std::string& c) {
    std::string block;
    for (const std::string* s : {&a, &b, &c}) {
        // Appending a string does not bring its terminator along, so the zero is added by hand:
        // "A", "B" and "C" become seven bytes, with two zeros at the end.
        block += *s;
        block.push_back('\0');
    }
    block.push_back('\0');
    return block;
}

bool ParseHex(const std::string& text, unsigned long* value) {
    // Eight hex digits fill 32 bits, so the limit keeps strtoul from overflowing. Empty text is
    // refused here because strtoul would read it as 0.
    if (text.empty() || text.size() > 8) return false;
    char* end = nullptr;
    *value = std::strtoul(text.c_str(), &end, 16);
    // Anything left behind the digits, as in "8G", makes the text invalid.
    return end && *end == 0;
}

std::string RangeList(const UINT* ids, bool doubleByte, bool* ok) {
    std::vector<std::string> values;
    // The values of all ids run into one list before they are paired, so an odd count in one
    // string would shift the pairs of the strings after it.
    for (const UINT* id = ids; *id; ++id) {
        const std::string text = LoadAnsi(*id, ok);
        if (!*ok) return {};
        size_t start = 0;
        // The test is <= so that a comma at the very end still yields its empty last piece;
        // ParseHex later turns that piece down.
        while (start <= text.size()) {
            const size_t comma = text.find(',', start);
            values.push_back(
                text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // A double-byte set lists lead and trail bytes apart: each pair makes one code.
    if (doubleByte) {
        std::vector<std::string> codes;
        // The values "81", "40", "9F", "FC" become the codes "8140" and "9FFC", which the loop
        // below joins to the range "8140-9FFC".
        for (size_t i = 0; i + 1 < values.size(); i += 2)
            codes.push_back(values[i] + values[i + 1]);
        values = std::move(codes);
    }
    std::string list;
    // Values are taken as low and high ends two by two; a single one left over is ignored.
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        unsigned long low = 0, high = 0;
        // A pair that is not hex or runs downwards is left out without failing the list.
        if (!ParseHex(values[i], &low) || !ParseHex(values[i + 1], &high) || high < low) continue;
        if (!list.empty()) list += ',';
        // The original text is kept, not reformatted: "20" and "7E" give "20-7E", while "41" twice
        // gives just "41".
        list += low == high ? values[i] : values[i] + "-" + values[i + 1];
    }
    return list;
}

std::string AllowedCharacters(const FieldTexts& field, bool* ok) {
    std::string allowed = LoadAnsi(kCharactersTitle, ok);
    const std::string singles = RangeList(field.singles, false, ok);
    const std::string doubles = RangeList(field.doubles, true, ok);
    allowed += singles;
    // The comma is needed only between two lists that both have content.
    if (!singles.empty() && !doubles.empty()) allowed += ',';
    allowed += doubles;
    return allowed;
}

// What the worker thread needs and answers.
struct ComponentBlock {
    // The component gets pointers into these strings, so they must stay unchanged until the thread
    // has ended.
    std::string names[3];
    std::string descriptions[3];
    std::string titles;
    char answer[kPromptAnswerBytes];
    // Set to 0 before the thread starts and to 1 only on confirmation, so every failure in the
    // thread reads as a cancel.
    int confirmed;
};

// A thread of its own lets COM be initialized here whatever apartment the calling thread is in.
// The exit code says nothing; the result travels in the block.
DWORD WINAPI PromptComponentThread(LPVOID parameter) {
    auto* block = static_cast<ComponentBlock*>(parameter);
    if (FAILED(CoInitialize(nullptr))) return 0;
    IPrintTimePrompt* prompt = nullptr;
    if (SUCCEEDED(CoCreateInstance(kJobOwnerToolClass, nullptr,
                                   CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                   kJobOwnerToolInterface, reinterpret_cast<void**>(&prompt))) &&
        prompt) {
        for (int i = 0; i < 3; ++i)
            prompt->AddField(block->names[i].c_str(), block->descriptions[i].c_str());
        if (prompt->Show(GetDesktopWindow(), block->titles.c_str(), block->answer,
                         kPromptAnswerBytes) == 0)
            block->confirmed = 1;
        // The interface has to be released before CoUninitialize, which may unload the component's
        // code.
        prompt->Release();
    }
    CoUninitialize();
    return 0;
}

}  // namespace

// A string that cannot be loaded gives null, while a list without valid ranges gives a block
// holding an empty string.
char* Ui_BuildHexRangeList(const UINT* ids, int doubleByte) {
    if (!ids) return nullptr;
    bool ok = true;
    const std::string list = RangeList(ids, doubleByte != 0, &ok);
    if (!ok) return nullptr;
    auto* block = static_cast<char*>(GlobalAlloc(GPTR, list.size() + 1));
    if (block) std::memcpy(block, list.c_str(), list.size() + 1);
    return block;
}

int Ui_StorePromptAnswers(const char* answer, BYTE* jobSettings, BYTE* printerSettings,
                          ModelHandle* model) {
    if (!answer || !jobSettings || !model) return 0;
    const bool protectThird = Ddd_HasCapability(model->model, kProtectThirdBit) != 0;
    size_t at = 0;
    // Items are told apart by position alone; their names are not compared. In "a=1", "b=22",
    // "c=3" they start at offsets 0, 4 and 9. A buffer left all zero fails at once, as its first
    // item has no equals sign.
    for (int n = 0; n < 3; ++n) {
        if (at >= kPromptAnswerBytes) return 0;
        const void* endOfItem = std::memchr(answer + at, 0, kPromptAnswerBytes - at);
        if (!endOfItem) return 0;
        const size_t end = static_cast<size_t>(static_cast<const char*>(endOfItem) - answer);
        // The search stays within the item, and the first equals sign splits it, so "k=a=b" has
        // the value "a=b".
        const void* equals = std::memchr(answer + at, '=', end - at);
        if (!equals) return 0;
        WCHAR* wide = nullptr;
        int length = 0;
        if (!Sys_CodePageToWideAlloc(static_cast<const char*>(equals) + 1, &wide, &length,
                                     CP_ACP) ||
            !wide)
            return 0;
        const size_t chars = std::char_traits<char16_t>::length(wide);
        char16_t* protectedText = nullptr;
        // The third detail must be kept protected on such a model: never stored in plain text.
        const bool mustProtect = n == 2 && protectThird && chars > 0;
        bool stored = false;
        // When protection is required but fails, the store is skipped and stored stays false,
        // which ends the call below.
        if (!mustProtect || Scr_ProtectString(1, wide, &protectedText)) {
            const WCHAR* value = protectedText ? protectedText : wide;
            // The size is in bytes and includes the terminator: "abc" gives 3 * 2 + 2 = 8.
            const LONG size = static_cast<LONG>(std::char_traits<char16_t>::length(value) * 2 + 2);
            stored = Ddm_SetValue(kAnswerSettings[n], jobSettings, printerSettings, kDdmText, size,
                                  &value) == kDdmOk;
        }
        if (protectedText) {
            Wipe(protectedText, std::char_traits<char16_t>::length(protectedText) * 2);
            GlobalFree(protectedText);
        }
        Wipe(wide, chars * 2);
        GlobalFree(wide);
        // Tested only after both buffers are wiped and freed, so a failed store leaves no copy of
        // the answer in them.
        if (!stored) return 0;
        at = end + 1;
    }
    return 1;
}

int Ui_RunPromptComponent(HWND, BYTE* jobSettings, BYTE* printerSettings, ModelHandle* model) {
    auto block = std::make_unique<ComponentBlock>();
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        const FieldTexts& f = kComponentFields[i];
        block->names[i] = LoadAnsi(f.name, &ok);
        const std::string allowed = AllowedCharacters(f, &ok);
        const std::string second = LoadAnsi(f.second, &ok);
        const std::string third = LoadAnsi(f.third, &ok);
        block->descriptions[i] = JoinThree(allowed, second, third);
    }
    block->titles = JoinThree(block->names[0], block->names[1], block->names[2]);
    // One test covers all the loads above; the component is not started with a text missing.
    if (!ok) return -1;
    std::memset(block->answer, 0, sizeof block->answer);
    block->confirmed = 0;
    HANDLE thread = CreateThread(nullptr, 0, PromptComponentThread, block.get(), 0, nullptr);
    if (!thread) return -1;
    // The thread works on the block through a plain pointer, so the block may not be freed before
    // the thread has ended.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    int result = -1;
    if (block->confirmed) {
        block->answer[kPromptAnswerBytes - 1] = 0;
        result = Ui_StorePromptAnswers(block->answer, jobSettings, printerSettings, model) ? 1 : -1;
    }
    // Wiped without a confirmation too, since the component may have filled the buffer before the
    // user cancelled.
    Wipe(block->answer, sizeof block->answer);
    return result;
}

int Ui_RunPrintTimePrompt(HANDLE printer, HDC, BYTE* jobSettings, BYTE* printerSettings,
                          ModelHandle* model) {
    HWND owner = GetActiveWindow();
    HMODULE resources = Sys_GetResourceModule();
    if (!resources || !jobSettings || !model) return -1;
    // With the prompt switched off the document goes on unasked.
    if (!Ddm_GetTypedValue(jobSettings, printerSettings, kPromptSwitch, kDdmFlag32)) return 1;
    const DWORD selector =
        Ddm_GetTypedValue(jobSettings, printerSettings, kVariantSelector, kDdmByte);
    const WORD askSetting = selector ? kAskEachTimeAlternate : kAskEachTime;
    const DWORD ask = Ddm_GetTypedValue(jobSettings, printerSettings, askSetting, kDdmByte);
    if (Ddm_GetTypedValue(jobSettings, printerSettings, kComponentSwitch, kDdmFlag32)) {
        DWORD capabilities[2] = {};
        Ddd_GetCapabilityBits(model->model, capabilities);
        int present = 0;
        // A probe that fails cancels the document, whereas a class that is merely not present
        // leads on to the driver's own dialog.
        if (!Sys_ProbeComClass(capabilities, &present)) return -1;
        if (present) {
            // The component is shown whatever the value of ask, which only the driver's own dialog
            // depends on.
            const int answer = Ui_RunPromptComponent(owner, jobSettings, printerSettings, model);
            if (answer != 1) return answer;
            const BYTE one = 1, zero = 0;
            // The answers are already in the job settings here; if one of these two values cannot
            // be stored, the document is still cancelled.
            const bool stored = Ddm_SetValue(askSetting, jobSettings, printerSettings, kDdmByte, 1,
                                             &one) == kDdmOk &&
                                Ddm_SetValue(kDialogMode, jobSettings, printerSettings, kDdmByte, 1,
                                             &zero) == kDdmOk;
            return stored ? 1 : -1;
        }
    }
    if (ask != 1) return 1;
    // The dialog edits a copy, so a cancel leaves the job's settings as they were.
    std::vector<BYTE> working(jobSettings, jobSettings + kSettingsContainerSize);
    PromptParams params{};
    params.printer = printer;
    params.settings = working.data();
    params.printerSettings = printerSettings;
    params.model = model;
    // Set to 1 only for a fax job whose kFaxCoverOnly value is not 1.
    params.fixedMode =
        Ddm_IsFaxJob(model, jobSettings) &&
                Ddm_GetTypedValue(jobSettings, printerSettings, kFaxCoverOnly, kDdmUint16) != 1
            ? 1
            : 0;
    // The sense is turned round: selector 0 gives variant 1, any other value gives 0.
    params.variant = selector == 0 ? 1 : 0;
    params.messageGuard = 0;
    // Only OK goes on: 0 is the user's cancel, -1 a dialog that could not be made.
    const INT_PTR answer = DialogBoxParamW(resources, MAKEINTRESOURCEW(kUserDetailsTemplate), owner,
                                           Ui_PromptDialogProc, reinterpret_cast<LPARAM>(&params));
    int result = -1;
    if (answer == IDOK) {
        std::memcpy(jobSettings, working.data(), working.size());
        // In a protected-mode process the answers serve this job only and are not saved for the
        // user. Whether saving works does not change the result.
        if (!Sys_IsProtectedModeProcess()) {
            std::vector<BYTE> info(kUserSettingInfoSize, 0);
            if (Usr_BuildUserSettingInfo(printer, model, printerSettings, info.data()))
                Usr_SaveUserSettingInfo(printer, model, info.data(), 0);
            Wipe(info.data(), info.size());
        }
        result = 1;
    }
    // The copy may hold what the user typed even after a cancel, so it is wiped on both paths.
    Wipe(working.data(), working.size());
    return result;
}

// The job attributes at the anchor record. The extension library is outside code named by the
// model, so its name must be a bare file name of the driver folder, and what it answers is read
// no further than the buffer it was given and checked like every other header text before it
// reaches the printer. The codes passed to it come from the job's settings through the tables
// below.
#include "core/jobheader/job_attributes.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/jobheader/fax_attributes.h"
#include "core/jobheader/header_extension.h"
#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_values.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/capability_bits.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"

namespace {

constexpr int kExtensionNameString = 3;  // the model string that names the library

struct CodePair {
    WORD from, to;
};
// N-up layout codes: setting 296 under layout 1, else the pages per sheet of setting 295.
constexpr CodePair kNupKinds[] = {{258, 7}, {259, 13}, {260, 8}, {514, 8}, {771, 10}, {1028, 11}};
constexpr CodePair kPagesPerSheet[] = {{1, 0}, {2, 1}, {4, 2}, {8, 4}, {16, 6}, {32, 12}};
constexpr WORD kBookletNupCode = 1;
// Output codes: the bin kind of setting 388 for the trays 4 and 260, else the tray itself.
constexpr WORD kBinTrays[] = {4, 260};
constexpr CodePair kBinKinds[] = {{3, 9}, {1, 10}, {2, 10}, {7, 10}, {8, 10}};
constexpr WORD kOtherBinKind = 8;
constexpr CodePair kTrayCodes[] = {{7, 0},   {1, 1},   {3, 2}, {265, 3},
                                   {266, 4}, {267, 5}, {2, 6}, {257, 7}};
constexpr WORD kOtherTray = 11;
constexpr DWORD kTrayByDefaultSource = 15;  // with bit 4: setting 13 of 15 defers to 265
constexpr DWORD kTrayBySource = 258;        // without it: setting 265 of 258 defers to 13
// Owner kinds of settings 5127 and 5178 and the kind codes they take.
constexpr WORD kOwnerKindsCode3[] = {0, 1, 5, 7};
constexpr WORD kOwnerKindsCode4[] = {3, 4, 6};
constexpr WORD kOwnerKindsFromUserHost[] = {0, 3};
constexpr WORD kOwnerKindsFromInput[] = {1, 4, 5, 6, 7};
constexpr WORD kKindCodeWithHostName = 5;
constexpr WORD kKindCodeWithAttributes = 1;
constexpr WORD kLayoutNup = 1;
constexpr WORD kLayoutBooklet = 2;
constexpr WORD kOwnerLayoutNup = 100;

template <size_t N>
bool Lookup(const CodePair (&table)[N], DWORD from, WORD* to) {
    for (const CodePair& pair : table) {
        if (pair.from == from) {
            *to = pair.to;
            return true;
        }
    }
    return false;
}

template <size_t N>
bool OneOf(const WORD (&set)[N], DWORD value) {
    for (WORD v : set) {
        if (v == value) return true;
    }
    return false;
}

bool Has(const PjlWriterState* state, DWORD bit) {
    return Ddd_TestCapabilityBit(state->capabilities, bit) != 0;
}

// A bare file name: no folder, drive, stream or device path, and not "." or "..".
bool IsBareFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name) {
        if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
    }
    return true;
}

bool LoadHelper(PjlWriterState* state) {
    WCHAR* name = nullptr;
    const int read = Ddd_GetModelString(state->model, kExtensionNameString, &name);
    std::unique_ptr<WCHAR, void (*)(void*)> owner(name, Ddd_FreeBlock);
    if (read != kDddOk || !name || !IsBareFileName(name)) return false;
    WCHAR folder[MAX_PATH + 1] = {};
    if (!Sys_GetDriverFolder(folder, sizeof folder)) return false;
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'\\') path.push_back(u'\\');
    path += name;
    if (path.size() > MAX_PATH) return false;
    state->helper = LoadLibraryW(path.c_str());
    return state->helper != nullptr;
}

// The library's answer as a header text: the bytes before the terminator that the entry must
// leave within the buffer. False when it left none or the text could end a PJL line or value.
bool AnswerText(const char* buffer, WORD size, std::u16string* text) {
    const void* end = std::memchr(buffer, 0, size);
    if (!end) return false;
    const std::string_view ansi(buffer,
                                static_cast<size_t>(static_cast<const char*>(end) - buffer));
    if (ansi.empty() || !Pjl_IsValueAnsi(ansi.data())) return false;
    const int chars = MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, nullptr, 0);
    if (chars <= 0) return false;
    text->assign(static_cast<size_t>(chars), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, text->data(), chars) != chars) return false;
    text->resize(static_cast<size_t>(chars) - 1);
    return true;
}

// Writes an answer wrapped as a job attribute or bare, by capability bit 18; 0 when the answer
// is no header text.
int PutAnswer(const PjlWriterState* state, const char* buffer, WORD size, PjlOut out) {
    std::u16string text;
    if (!AnswerText(buffer, size, &text)) return 0;
    if (!Has(state, pjl_cap::kWrappedAttributes)) return Pjl_PutText(text.c_str(), out);
    PjlAppender line(out);
    line.Add(Pjl_PutText(u"@PJL SET JOBATTR=\"", line.Next()));
    line.Add(Pjl_PutText(text.c_str(), line.Next()));
    line.Add(Pjl_PutText(u"\"", line.Next()));
    return line.Result();
}

template <class Entry>
Entry Bind(PjlWriterState* state, const char* name) {
    FARPROC found = nullptr;
    return Pjl_BindHelperEntry(state, name, &found) ? reinterpret_cast<Entry>(found) : nullptr;
}

// The user's identity goes out only when the job may name the user (as the user-name value).
int UserHidden(PjlWriterState* state, bool* hidden) {
    DWORD hide = 0, known = 0;
    int r = Pjl_GetDdmidNumber(setting::kEmfSpooling, state->context, kDdmFlag32, &hide);
    if (r > 0) r = Pjl_GetDdmidNumber(setting::kUserKnown, state->context, kDdmFlag32, &known);
    if (r < 0) return r;
    *hidden = hide == 1 && known != 1;
    return 1;
}

int WriteHostItem(PjlWriterState* state, PjlOut out, bool address) {
    bool hidden = false;
    if (const int r = UserHidden(state, &hidden); r < 0) return r;
    if (hidden) return 0;
    char buffer[kDhHostNameBytes] = {};
    WORD size = address ? kDhHostAddressBytes : kDhHostNameBytes;
    const WORD given = size;
    DWORD unused = 0;
    int ok = 0;
    if (address) {
        auto entry = Bind<PFN_DHGetVJCLStringOfHostAddress>(state, kDhHostAddressEntry);
        ok = entry && entry(buffer, &size, &unused);
    } else {
        auto entry = Bind<PFN_DHGetVJCLStringOfHostNameEx>(state, kDhHostNameEntry);
        ok = entry && entry(kDhHostNameKind, buffer, &size, nullptr, &unused);
    }
    if (!ok) return kPjlHelperFailed;
    return PutAnswer(state, buffer, given, out);
}

// Appends an item and the line end when it wrote something.
bool AddItem(PjlAppender* sequence, int written, const WCHAR* lineEnd) {
    if (!sequence->Add(written)) return false;
    return written <= 0 || sequence->Add(Pjl_PutText(lineEnd, sequence->Next()));
}

}  // namespace

int Pjl_BindHelperEntry(PjlWriterState* state, const char* entry, FARPROC* found) {
    if (!state || !entry || !found) return 0;
    *found = nullptr;
    if (!state->helper && !LoadHelper(state)) return 0;
    *found = GetProcAddress(state->helper, entry);
    return *found ? 1 : 0;
}

void Pjl_ReleaseHelperLibrary(PjlWriterState* state) {
    if (state && state->helper) {
        FreeLibrary(state->helper);
        state->helper = nullptr;
    }
}

int Pjl_GetOutputCode(PjlWriterState* state, WORD* code) {
    if (!state || !code) return kPjlMissingArgument;
    DWORD tray = 0, source = 0;
    int r = Pjl_GetDdmidNumber(setting::kInputTray, state->context, kDdmUint16, &tray);
    if (r > 0) r = Pjl_GetDdmidNumber(setting::kDefaultSource, state->context, kDdmUint16, &source);
    if (r < 0) return r;
    const DWORD chosen = Has(state, pjl_cap::kOutputByTray)
                             ? (source == kTrayByDefaultSource ? tray : source)
                             : (tray == kTrayBySource ? source : tray);
    if (chosen == kBinTrays[0] || chosen == kBinTrays[1]) {
        DWORD bin = 0;
        r = Pjl_GetDdmidNumber(setting::kMediaOfTray, state->context, kDdmUint16, &bin);
        if (r < 0) return r;
        if (!Lookup(kBinKinds, bin, code)) *code = kOtherBinKind;
        return 1;
    }
    if (!Lookup(kTrayCodes, chosen, code)) *code = kOtherTray;
    return 1;
}

int Pjl_WriteNupAttr(PjlWriterState* state, PjlOut out) {
    if (!state || !state->context) return kPjlMissingArgument;
    DWORD kind = 0, layout = 0, pages = 0;
    int r = Pjl_GetDdmidNumber(setting::kLayoutGrid, state->context, kDdmUint16, &kind);
    if (r > 0) r = Pjl_GetDdmidNumber(setting::kPageLayout, state->context, kDdmUint16, &layout);
    if (r > 0) r = Pjl_GetDdmidNumber(setting::kNupCount, state->context, kDdmUint16, &pages);
    if (r < 0) return r;
    WORD code = 0;
    if (layout == kLayoutBooklet && !Pjl_IsBktpSuppressed(state->capabilities, state->context)) {
        code = kBookletNupCode;
    } else if (!(layout == kLayoutNup && Lookup(kNupKinds, kind, &code)) &&
               !Lookup(kPagesPerSheet, pages, &code)) {
        return 0;
    }
    auto entry = Bind<PFN_DHGetVJCLStringOfNup>(state, kDhNupEntry);
    char buffer[kDhNupBytes] = {};
    WORD size = kDhNupBytes;
    DWORD unused = 0;
    if (!entry || !entry(code, buffer, &size, &unused)) return kPjlHelperFailed;
    return PutAnswer(state, buffer, kDhNupBytes, out);
}

int Pjl_WriteHostAddressAttr(PjlWriterState* state, PjlOut out) {
    if (!state || !state->context) return kPjlMissingArgument;
    return WriteHostItem(state, out, true);
}

int Pjl_WriteHostNameAttr(PjlWriterState* state, PjlOut out) {
    if (!state || !state->context) return kPjlMissingArgument;
    return WriteHostItem(state, out, false);
}

int Pjl_CallJobOwnerFromInput(PjlWriterState* state, WORD kindCode, const WCHAR* owner, WORD layout,
                              WORD outputCode, char* buffer, WORD* size, DWORD* unused) {
    auto entry = Bind<PFN_DHGetVJCLStringOfJobOwnerFromInputA>(state, kDhOwnerFromInputEntry);
    std::string ansi;
    if (!entry || !Pjl_ToAnsi(owner ? owner : u"", &ansi)) return 0;
    return entry(kindCode, ansi.c_str(), layout, outputCode, buffer, size, unused);
}

int Pjl_WriteJobOwnerAttr(PjlWriterState* state, PjlOut out) {
    if (!state || !state->context) return kPjlMissingArgument;
    const PjlJobContext* context = state->context;
    DWORD known = 0, alternate = 0, ownerKind = 0;
    int r = Pjl_GetDdmidNumber(setting::kUserKnown, context, kDdmFlag32, &known);
    if (r < 0) return r;
    if (known != 1) return 0;
    r = Pjl_GetDdmidNumber(setting::kAccountMode, context, kDdmByte, &alternate);
    if (r > 0)
        r = Pjl_GetDdmidNumber(alternate ? setting::kOwnerKindAlternate : setting::kOwnerKind,
                               context, kDdmUint16, &ownerKind);
    if (r < 0) return r;

    // A model that takes the owner from the settings may have asked the user for it.
    std::u16string ownerText;
    bool hasOwnerText = false;
    if (Has(state, pjl_cap::kOwnerTextSettings)) {
        DWORD asked = 0;
        r = Pjl_GetDdmidNumber(alternate ? setting::kOwnerAskAlternate : setting::kOwnerAskDefault,
                               context, kDdmByte, &asked);
        if (r < 0) return r;
        if (asked == 1) {
            DWORD unknown = 0;
            r = Pjl_GetDdmidNumber(setting::kOwnerUnknown, context, kDdmByte, &unknown);
            if (r > 0 && unknown != 1)
                r = Pjl_GetDdmidText(setting::kOwnerText, context, &ownerText);
            if (r < 0) return r;
            if (unknown == 1) ownerText = u"UnknownUser";
            hasOwnerText = true;
        }
    }

    WORD kindCode = 0, layout = 0, outputCode = 0;
    if (Has(state, pjl_cap::kNupAttribute) || Has(state, pjl_cap::kHostAddressAttribute)) {
        kindCode = Has(state, pjl_cap::kHostNameAttribute) ? kKindCodeWithHostName
                                                           : kKindCodeWithAttributes;
    } else {
        DWORD pages = 0, kind = 0;
        r = Pjl_GetDdmidNumber(setting::kNupCount, context, kDdmUint16, &pages);
        if (r > 0) r = Pjl_GetDdmidNumber(setting::kPageLayout, context, kDdmUint16, &kind);
        if (r < 0) return r;
        layout = static_cast<WORD>(pages);
        if (layout == 1 && kind == kLayoutNup) layout = kOwnerLayoutNup;
        if (layout == 1 && kind == kLayoutBooklet &&
            !Pjl_IsBktpSuppressed(state->capabilities, context))
            layout = kLayoutBooklet;
        if (r = Pjl_GetOutputCode(state, &outputCode); r < 0) return r;
        if (OneOf(kOwnerKindsCode3, ownerKind)) {
            kindCode = 3;
        } else if (OneOf(kOwnerKindsCode4, ownerKind)) {
            kindCode = 4;
        } else {
            return 0;
        }
    }

    char buffer[kDhOwnerBytes] = {};
    WORD size = kDhOwnerBytes;
    DWORD unused = 0;
    int ok = 0;
    if (hasOwnerText) {
        ok = Pjl_CallJobOwnerFromInput(state, kindCode, ownerText.c_str(), layout, outputCode,
                                       buffer, &size, &unused);
    } else if (OneOf(kOwnerKindsFromUserHost, ownerKind)) {
        auto entry = Bind<PFN_DHGetVJCLStringOfJobOwnerStringFromUserHostName>(
            state, kDhOwnerFromUserHostEntry);
        ok = entry && entry(kindCode, layout, outputCode, buffer, &size, &unused);
    } else if (OneOf(kOwnerKindsFromInput, ownerKind)) {
        std::u16string input;
        r = Pjl_GetDdmidText(alternate ? setting::kOwnerInput : setting::kOwnerUser, context,
                             &input);
        if (r < 0) return r;
        ok = Pjl_CallJobOwnerFromInput(state, kindCode, input.c_str(), layout, outputCode, buffer,
                                       &size, &unused);
    } else {
        return 0;
    }
    if (!ok) return kPjlHelperFailed;
    return PutAnswer(state, buffer, kDhOwnerBytes, out);
}

int Pjl_WriteJobAttributes(PjlWriterState* state, PjlOut out, const WCHAR* lineEnd) {
    if (!state || !state->context || !lineEnd) return kPjlMissingArgument;
    PjlAppender sequence(out);
    if (Has(state, pjl_cap::kNupAttribute) &&
        !AddItem(&sequence, Pjl_WriteNupAttr(state, sequence.Next()), lineEnd))
        return sequence.Result();
    if (Has(state, pjl_cap::kHostAddressAttribute)) {
        // The printer does without the host address; its failure leaves the item out.
        const int written = Pjl_WriteHostAddressAttr(state, sequence.Next());
        if (!AddItem(&sequence, written < 0 ? 0 : written, lineEnd)) return sequence.Result();
    }
    using FaxItem = int (*)(PjlWriterState*, PjlOut);
    for (FaxItem item :
         {Pjl_WriteFaxResolutionLine, Pjl_WriteFareAttr, Pjl_WriteTrreAttr, Pjl_WriteTxheAttr}) {
        if (!AddItem(&sequence, item(state, sequence.Next()), lineEnd)) return sequence.Result();
    }
    if (!AddItem(&sequence, Pjl_WriteJobOwnerAttr(state, sequence.Next()), lineEnd))
        return sequence.Result();
    // The one-time text may hold no line end of its own, so it is ended here like every other
    // item: left open, the next command would run on inside its line.
    if (!AddItem(&sequence, Pjl_WriteFaxFileContents(state, sequence.Next()), lineEnd))
        return sequence.Result();
    if (Has(state, pjl_cap::kHostNameAttribute) &&
        !AddItem(&sequence, Pjl_WriteHostNameAttr(state, sequence.Next()), lineEnd))
        return sequence.Result();
    return sequence.Result();
}

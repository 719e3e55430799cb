// The device auto-configuration module is loaded for each call and freed after it: vqadc keeps
// itself loaded while a device is open, so a device handle outlives the module's reference of
// this library. The module and the libraries it loads in turn are named by the model data;
// every one of those names must be a file name alone, joined to the driver folder, so that
// model data can never point the library at code elsewhere. The printer's SNMP community is
// kept protected in the settings; it is made plain only to be handed to vqadc for the wire.
#include "ui/sheet/device_link.h"

#include <cstring>
#include <string_view>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/capability_bits.h"
#include "core/services/protected_text.h"
#include "core/services/sys_locks.h"
#include "core/settings/feature_defaults.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "ui/base/ui_utilities.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"

namespace {

using LoadLibraryExAFn = HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD);
using FreeLibraryFn = BOOL(WINAPI*)(HMODULE);
using GetProcAddressFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);

// The process-wide link: written on first use without a lock (one sheet at a time opens a
// device session).
struct AdcLink {
    // Filled once by Dev_SetAdcPath and kept for the life of the process. While it is empty
    // AdcModule loads nothing.
    char path[kAdcPathBytes];
    // Comes from GetModuleHandleW, which adds no reference, so it is not freed.
    HMODULE kernel;
    LoadLibraryExAFn loadLibraryEx;
    FreeLibraryFn freeLibrary;
    GetProcAddressFn getProcAddress;
};
AdcLink g_link = {};

// Model-data file entries and attributes.
constexpr int kModuleEntry = 6;
constexpr int kPortLibraryEntry = 7;
constexpr int kRirLibraryEntry = 8;
constexpr DWORD kCapCommunity = kCapabilityBitForm + 49;
// Resource string: the language identifier handed to vqadc.
constexpr UINT kLanguageIdString = 5146;
// Room for four characters and the terminating null; LoadStringW cuts a longer text.
constexpr int kLanguageIdChars = 5;
constexpr int kModelNameChars = 42;

// One loaded module for the length of a call.
class AdcModule {
  public:
    // The altered search path makes Windows look for the module's own dependencies in the module's
    // folder first, which works only with a full path. If anything fails, module_ stays null and
    // Entry answers null.
    AdcModule() {
        if (Dev_BindLoaderEntries() && g_link.path[0])
            module_ = g_link.loadLibraryEx(g_link.path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    ~AdcModule() {
        if (module_) g_link.freeLibrary(module_);
    }
    // A copy would free the same module handle a second time.
    AdcModule(const AdcModule&) = delete;
    AdcModule& operator=(const AdcModule&) = delete;
    template <class Fn>
    Fn Entry(const char* name) const {
        // The pointer is good only while this object lives; after the destructor the code may be
        // unloaded.
        return module_ ? reinterpret_cast<Fn>(g_link.getProcAddress(module_, name)) : nullptr;
    }

  private:
    HMODULE module_ = nullptr;
};

// Calls the export `name` of the module with `args`, or answers `missing`.
template <class Fn, class Result, class... Args>
Result CallAdc(const char* name, Result missing, Args... args) {
    // The module has to outlive the call, so it is a local that is destroyed after the export has
    // returned. A module that does not load and an export that is not found both end in `missing`,
    // which callers choose to look like a failure of the export.
    AdcModule module;
    Fn entry = module.Entry<Fn>(name);
    return entry ? entry(args...) : missing;
}

void FreeText(void* text) {
    if (text) GlobalFree(text);
}

// An ANSI copy in a new block.
bool ToAnsi(const WCHAR* text, char** out) {
    // On success the caller owns the block and releases it with FreeText.
    int length = 0;
    return Utl_WideToAnsi(text, out, &length) == 1;
}

// Overwrites a block that held the plain community before it is freed.
void Wipe(void* data, size_t bytes) {
    // Writing through volatile keeps the compiler from dropping stores to memory that is about to
    // be freed.
    volatile BYTE* p = static_cast<volatile BYTE*>(data);
    for (size_t n = 0; n < bytes; ++n)
        p[n] = 0;
}

// Hands the stored community to vqadc in plain form: an empty one as it is (the user's or the
// printer's choice), a protected one unprotected. A text that does not unprotect is no
// community this driver stored, so none is given and vqadc asks with the printer's default.
void GiveCommunity(void* device, const WCHAR* stored) {
    WCHAR* plain = nullptr;
    // For an empty community the first test stops the unprotecting, plain stays null and the
    // stored text itself is passed on below.
    if (stored[0] && !Scr_ProtectString(2, stored, &plain)) return;
    char* ansi = nullptr;
    // Both plain copies are wiped before they are freed, the wide one also when the ANSI
    // conversion fails. The wipe measures the text by its terminating null, so it has to come
    // before the free.
    if (ToAnsi(plain ? plain : stored, &ansi)) {
        Dev_AdcSetAttribute(device, "_VUDOVA_CommunityName", ansi);
        Wipe(ansi, std::strlen(ansi));
        FreeText(ansi);
    }
    if (plain) {
        Wipe(plain, std::char_traits<char16_t>::length(plain) * sizeof(WCHAR));
        FreeText(plain);
    }
}

bool IsPseudo(const WCHAR* name, std::u16string_view pseudo) {
    return std::u16string_view(name) == pseudo;
}

// Capacity class of the tray at `index`.
int ReadTrayCapacityLevel(void* device, WORD index, LONG* level) {
    // Both attributes must be read before the level is written, so a failed read leaves the
    // caller's value alone. These names are not pseudo attributes, so the nested calls go to the
    // module and do not come back here.
    LONG capacity = 0;
    WCHAR model[kAttributeTextChars] = {};
    if (!Dev_ReadDeviceAttribute(kReadInteger, device, u"InputTrayMaxCapacityInSheets", index,
                                 &capacity) ||
        !Dev_ReadDeviceAttribute(kReadString, device, u"InputTrayModelName", index, model))
        return 0;
    // 250 sheets give 4 when the model name contains "(L)" and 3 otherwise; 500 sheets give 5; any
    // other capacity gives 0.
    if (capacity == 250)
        *level = std::u16string_view(model).find(u"(L)") != std::u16string_view::npos ? 4 : 3;
    else if (capacity == 500)
        *level = 5;
    else
        *level = 0;
    // Tray 1 has a scale of its own: 3 becomes 0, while 4 and 5 become 1. So 500 sheets read as 1
    // in tray 1 and as 5 in tray 2.
    if (index == 1 && *level != 0) *level = *level == 3 ? 0 : 1;
    return 1;
}

// Answers one of two flags derived from the tray count. With 3 trays the first is 1 and the second
// 0, with 4 it is the other way round, with 5 both are 1, and with 2 both are 0. A failed read
// leaves the answer at 0.
int EmuInTrayEx(void* device, WORD index, bool second, WORD* answer) {
    *answer = 0;
    LONG count = 0;
    if (!Dev_ReadDeviceAttribute(kReadInteger, device, u"NumberOfInputTray", index, &count))
        return 0;
    *answer = second ? (count >= 4 ? 1 : 0) : (count == 3 || count == 5 ? 1 : 0);
    return 1;
}

// A string attribute read into a new value record for `ddmid`.
DeviceValueRecord* ReadTextRecord(void* device, const WCHAR* name, WORD ddmid) {
    // The record owns its text block; Dev_FreeDeviceValueRecord releases both. If either
    // allocation or the read fails, both are released here and the caller gets null.
    auto* record = static_cast<DeviceValueRecord*>(GlobalAlloc(GPTR, sizeof(DeviceValueRecord)));
    auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, 512));
    if (!record || !text ||
        !Dev_ReadDeviceAttribute(kReadString, device, name, 0, text, kAttributeTextChars)) {
        FreeText(record);
        FreeText(text);
        return nullptr;
    }
    // The size counts bytes including the terminating null: a text of 3 characters gives 8.
    const size_t length = std::u16string_view(text).size();
    *record = {ddmid, kDdmText, static_cast<DWORD>(2 * length + 2), {}};
    // Set after the assignment above, which clears the value.
    record->value.text = text;
    return record;
}

bool IsHostCharacter(WCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.';
}

bool IsIpv6Literal(std::u16string_view host) {
    // The colon tells such a literal from a host name or dotted IPv4, which cannot contain one.
    if (host.size() < 2 || host.find(u':') == std::u16string_view::npos) return false;
    // Brackets and a zone suffix introduced by % are refused; Dev_OpenDeviceWebPage adds the
    // brackets itself.
    for (WCHAR c : host)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
              c == u':' || c == u'.'))
            return false;
    return true;
}

}  // namespace

// Dev_SetAdcPath must have succeeded before; otherwise no module is loaded and the answer is null.
// A device that was opened has to be closed with Dev_AdcCloseDevice.
void* Dev_AdcOpenDevice(const char* portLibrary, const char* rirLibrary) {
    return CallAdc<void* (*)(const char*, const char*)>(
        "VUDOVA_OpenDevice", static_cast<void*>(nullptr), portLibrary, rirLibrary);
}

// The int exports answer 0 for success, so 1 for a missing module or export reads as a failure.
// The wrappers below follow the same rule.
int Dev_AdcCloseDevice(void* device) {
    return CallAdc<int (*)(void*)>("VUDOVA_CloseDevice", 1, device);
}

int Dev_AdcSelectDevice(void* device, HWND owner, const char* portName, const char* modelName,
                        const char* modelString) {
    return CallAdc<int (*)(void*, HWND, const char*, const char*, const char*)>(
        "VUDOVA_SelectDevice", 1, device, owner, portName, modelName, modelString);
}

// What value points to depends on the name: a WORD for the language and the mode, an ANSI text for
// the community and the address to try.
int Dev_AdcSetAttribute(void* device, const char* name, const void* value) {
    return CallAdc<int (*)(void*, const char*, const void*)>("VUDOVA_SetAttribute", 1, device, name,
                                                             value);
}

int Dev_AdcGetValueBoolean(void* device, const char* name, WORD index, WORD* value) {
    return CallAdc<int (*)(void*, const char*, WORD, WORD*)>("VUDOVA_GetValueBoolean", 1, device,
                                                             name, index, value);
}

int Dev_AdcGetValueInteger(void* device, const char* name, WORD index, LONG* value) {
    return CallAdc<int (*)(void*, const char*, WORD, LONG*)>("VUDOVA_GetValueInteger", 1, device,
                                                             name, index, value);
}

int Dev_AdcGetValueUInteger(void* device, const char* name, WORD index, ULONG* value) {
    return CallAdc<int (*)(void*, const char*, WORD, ULONG*)>("VUDOVA_GetValueUInteger", 1, device,
                                                              name, index, value);
}

// No buffer size is passed on, so the caller has to provide the room; Dev_ReadDeviceAttribute
// gives kAttributeTextChars + 1 bytes.
int Dev_AdcGetValueString(void* device, const char* name, WORD index, char* text) {
    return CallAdc<int (*)(void*, const char*, WORD, char*)>("VUDOVA_GetValueString", 1, device,
                                                             name, index, text);
}

// Answers 1 when the path is now, or already was, the one in use.
int Dev_SetAdcPath(const char* path) {
    if (!path) return 0;
    // The first path stays in force: the same text succeeds again, another one is refused. The
    // comparison is case-sensitive, so a path that differs only in case counts as another.
    if (g_link.path[0]) return lstrcmpA(g_link.path, path) == 0 ? 1 : 0;
    // A longer path would name another file once cut: it is refused, never shortened.
    if (std::strlen(path) >= sizeof g_link.path) return 0;
    lstrcpynA(g_link.path, path, sizeof g_link.path);
    return 1;
}

// Binds all three entries or none. AdcModule calls this for each load, and after the first success
// it returns at once.
int Dev_BindLoaderEntries() {
    if (g_link.loadLibraryEx && g_link.freeLibrary && g_link.getProcAddress) return 1;
    g_link.kernel = GetModuleHandleW(u"KERNEL32");
    if (!g_link.kernel) return 0;
    g_link.loadLibraryEx =
        reinterpret_cast<LoadLibraryExAFn>(GetProcAddress(g_link.kernel, "LoadLibraryExA"));
    g_link.freeLibrary =
        reinterpret_cast<FreeLibraryFn>(GetProcAddress(g_link.kernel, "FreeLibrary"));
    g_link.getProcAddress =
        reinterpret_cast<GetProcAddressFn>(GetProcAddress(g_link.kernel, "GetProcAddress"));
    if (g_link.loadLibraryEx && g_link.freeLibrary && g_link.getProcAddress) return 1;
    // A partial result is cleared, so no caller finds one entry set without the others and the
    // next call tries again.
    g_link.loadLibraryEx = nullptr;
    g_link.freeLibrary = nullptr;
    g_link.getProcAddress = nullptr;
    g_link.kernel = nullptr;
    return 0;
}

// Decides whether a name from the model data may be joined to the driver folder. An empty name
// fails, since the joined path would then be the folder itself.
int Dev_IsBareFileName(const WCHAR* name) {
    if (!name || !name[0]) return 0;
    const std::u16string_view text(name);
    // Refused anywhere in the name, so "a..b.dll" fails too, not just a step to the parent folder.
    if (text.find(u"..") != std::u16string_view::npos) return 0;
    // The colon is refused along with the slashes because it introduces a drive or an alternate
    // stream; control characters have no place in a file name.
    for (WCHAR c : text)
        if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return 0;
    return 1;
}

// Decides whether a text the device reported may become the host part of a web address. Spaces,
// slashes, @ and % are in neither accepted form, so the text cannot add a path or a user name.
int Dev_IsWebHost(const WCHAR* host) {
    if (!host || !host[0]) return 0;
    const std::u16string_view text(host);
    // Tested first because the label check below refuses colons.
    if (IsIpv6Literal(text)) return 1;
    // A host name or dotted IPv4 literal: labels of letters, digits and inner hyphens.
    size_t start = 0;
    // The bound includes text.size() so that a closing dot is seen: in "printer." the last label
    // starts at 8, the length of the text, comes out empty and is refused. Without a closing dot,
    // start ends one past the length and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(u'.', start);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view label = text.substr(start, end - start);
        // 63 characters per label, and 253 for the whole name below, are the limits of DNS.
        if (label.empty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return 0;
        for (WCHAR c : label)
            if (!IsHostCharacter(c) || c == u'.') return 0;
        start = end + 1;
    }
    return text.size() <= 253 ? 1 : 0;
}

// Collects what a session needs as ANSI texts, because vqadc and LoadLibraryExA take those. The
// answer is complete or null; the caller releases it with Dev_FreeAdcRequest.
AdcRequest* Dev_BuildAdcRequest(ModelHandle* model, const WCHAR* portName, const WCHAR* modelName) {
    if (!model || !portName || !modelName) return nullptr;
    WCHAR folder[MAX_PATH] = {};
    if (!Sys_GetDriverFolder(folder, sizeof folder)) return nullptr;
    WCHAR* module = nullptr;
    WCHAR* portLibrary = nullptr;
    WCHAR* rirLibrary = nullptr;
    WCHAR* modelString = nullptr;
    auto* request = static_cast<AdcRequest*>(GlobalAlloc(GPTR, sizeof(AdcRequest)));
    // Evaluation stops at the first failure, and the null tests stand before the name checks. The
    // model string is handed over as text and not loaded, so it is not held to the rule for file
    // names.
    bool built = request && Ddd_GetModelString(model->model, kModuleEntry, &module) == kDddOk &&
                 Ddd_GetModelString(model->model, kPortLibraryEntry, &portLibrary) == kDddOk &&
                 Ddd_GetModelString(model->model, kRirLibraryEntry, &rirLibrary) == kDddOk &&
                 Ddd_ReadAttributeString(model->model, ddd::kAttrDeviceConfigText, 0,
                                         &modelString) == kDddOk &&
                 module && portLibrary && rirLibrary && modelString && Dev_IsBareFileName(module) &&
                 Dev_IsBareFileName(portLibrary) && Dev_IsBareFileName(rirLibrary);
    if (built) {
        // No separator is added, so the folder text has to end with one.
        std::u16string path(reinterpret_cast<const char16_t*>(folder));
        path += module;
        built = ToAnsi(portName, &request->portName) && ToAnsi(modelName, &request->modelName) &&
                ToAnsi(path.c_str(), &request->modulePath) &&
                ToAnsi(portLibrary, &request->portLibrary) &&
                ToAnsi(rirLibrary, &request->rirLibrary) &&
                ToAnsi(modelString, &request->modelString);
    }
    // The model data's texts are released on success too, since the request holds its own copies.
    for (WCHAR* text : {module, portLibrary, rirLibrary, modelString})
        Ddd_FreeBlock(text);
    // The request was allocated zeroed, so Dev_FreeAdcRequest can release one that is partly
    // filled: texts not reached are null.
    if (!built) {
        Dev_FreeAdcRequest(request);
        return nullptr;
    }
    return request;
}

void Dev_FreeAdcRequest(AdcRequest* request) {
    if (!request) return;
    for (char* text : {request->portName, request->modelName, request->modulePath,
                       request->portLibrary, request->rirLibrary, request->modelString})
        FreeText(text);
    GlobalFree(request);
}

// Opens a device, gives it language, mode and community, and then selects the printer. The caller
// closes the device with Dev_AdcCloseDevice. The request may be freed after the return, as
// Dev_FindDeviceAddress does.
void* Dev_OpenAdcSession(HWND owner, const AdcRequest* request, WORD mode,
                         const WCHAR* tryAddress) {
    if (!request || !Dev_SetAdcPath(request->modulePath)) return nullptr;
    void* device = Dev_AdcOpenDevice(request->portLibrary, request->rirLibrary);
    if (!device) return nullptr;
    // From here on each failure has to go through this, or the device would stay open and with it
    // the module.
    auto fail = [device]() -> void* {
        Dev_AdcCloseDevice(device);
        return nullptr;
    };
    WCHAR language[kLanguageIdChars] = {};
    if (LoadStringW(Sys_GetResourceModule(), kLanguageIdString, language, kLanguageIdChars) <= 0)
        return fail();
    const WORD languageId = static_cast<WORD>(Utl_ReadLeadingNumber(language));
    if (Dev_AdcSetAttribute(device, "_VUDOVA_LangId", &languageId) != 0) return fail();
    if (Dev_AdcSetAttribute(device, "_VUDOVA_Mode", &mode) != 0) return fail();
    // The address is a hint: if it cannot be converted or vqadc refuses it, the session goes on
    // without it.
    if (mode == kAdcModeWebPage && tryAddress) {
        char* ansi = nullptr;
        if (ToAnsi(tryAddress, &ansi)) {
            Dev_AdcSetAttribute(device, "_VUDOVA_EWSTryAddress", ansi);
            FreeText(ansi);
        }
    }
    // Needed for the capability test, so the owner must be a window with a sheet state, whatever
    // the model supports.
    SheetState* state = Sht_GetWindowState(owner);
    if (!state) return fail();
    if (state->model && Ddd_HasCapability(state->model->model, kCapCommunity)) {
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        if (!Sht_GetWindowSettings(owner, &settings, &printerData)) return fail();
        // A missing community ends the session, whereas an empty one is passed on by
        // GiveCommunity.
        const WCHAR* community = Ddm_GetTypedText(settings, printerData, kCommunitySetting);
        if (!community) return fail();
        GiveCommunity(device, community);
    }
    if (Dev_AdcSelectDevice(device, owner, request->portName, request->modelName,
                            request->modelString) != 0)
        return fail();
    return device;
}

// Answers 1 with the value in result, else 0. The caller has to match result to readType: WORD for
// a boolean, LONG or ULONG for the integers, and a WCHAR buffer of capacity characters for a
// string.
int Dev_ReadDeviceAttribute(WORD readType, void* device, const WCHAR* name, WORD index,
                            void* result, int capacity) {
    if (!name || !result) return 0;
    // The pseudo names are worked out from other attributes and ignore readType and capacity: the
    // capacity level is written as a LONG, the two tray flags as a WORD.
    if (IsPseudo(name, u"EMU_InputTrayMaxCapacityLevel"))
        return ReadTrayCapacityLevel(device, index, static_cast<LONG*>(result));
    if (IsPseudo(name, u"EMU_InTrayEx1"))
        return EmuInTrayEx(device, index, false, static_cast<WORD*>(result));
    if (IsPseudo(name, u"EMU_InTrayEx2"))
        return EmuInTrayEx(device, index, true, static_cast<WORD*>(result));
    char* ansiName = nullptr;
    if (!ToAnsi(name, &ansiName)) return 0;
    int read = 0;
    switch (readType) {
        case kReadBoolean:
            // Turns vqadc's 0 for success into this function's 1.
            read = Dev_AdcGetValueBoolean(device, ansiName, index, static_cast<WORD*>(result)) == 0;
            break;
        case kReadInteger:
            read = Dev_AdcGetValueInteger(device, ansiName, index, static_cast<LONG*>(result)) == 0;
            break;
        case kReadUInteger:
            read =
                Dev_AdcGetValueUInteger(device, ansiName, index, static_cast<ULONG*>(result)) == 0;
            break;
        case kReadString: {
            // One byte more than vqadc writes keeps the text terminated whatever it answers.
            char answer[kAttributeTextChars + 1] = {};
            if (Dev_AdcGetValueString(device, ansiName, index, answer) != 0) break;
            WCHAR* wide = nullptr;
            int converted = 0;
            const size_t length =
                Utl_AnsiToWide(answer, &wide, &converted) ? std::u16string_view(wide).size() : 0;
            // A text that does not fit is refused, not cut. The strict comparison leaves room for
            // the null: a capacity of 16 takes at most 15 characters, and the copy then moves
            // length + 1 of them.
            if (wide && length < kAttributeTextChars && length < static_cast<size_t>(capacity)) {
                std::memcpy(result, wide, (length + 1) * sizeof(WCHAR));
                read = 1;
            }
            FreeText(wide);
            break;
        }
        default:
            break;
    }
    FreeText(ansiName);
    return read;
}

DeviceValueRecord* Dev_ReadAdcNetworkAddress(void* device) {
    return ReadTextRecord(device, u"_VUDOVA_NetworkAddress", kDeviceAddressSetting);
}

DeviceValueRecord* Dev_ReadAdcCommunity(void* device) {
    return ReadTextRecord(device, u"_VUDOVA_CommunityName", kCommunitySetting);
}

// Only a text record owns a second block; for other value types the value is not a pointer to
// free.
void Dev_FreeDeviceValueRecord(DeviceValueRecord* record) {
    if (!record) return;
    if (record->valueType == kDdmText) FreeText(record->value.text);
    GlobalFree(record);
}

// Runs a whole session to learn the device's current address, with tryAddress as the hint. The
// device is closed whether or not the read succeeds, and the answer is that of the read.
int Dev_FindDeviceAddress(HWND owner, ModelHandle* model, const WCHAR* portName,
                          const WCHAR* modelName, const WCHAR* tryAddress, WCHAR* address,
                          int capacity) {
    if (!address || !tryAddress || capacity <= 0) return 0;
    AdcRequest* request = Dev_BuildAdcRequest(model, portName, modelName);
    if (!request) return 0;
    void* device = Dev_OpenAdcSession(owner, request, kAdcModeWebPage, tryAddress);
    Dev_FreeAdcRequest(request);
    if (!device) return 0;
    const int read = Dev_ReadDeviceAttribute(kReadString, device, u"_VUDOVA_NetworkAddress", 0,
                                             address, capacity);
    Dev_AdcCloseDevice(device);
    return read;
}

// Takes the stored address as a hint, asks the device for its real one, checks that and opens it
// in the browser. Each step that fails answers 0 before anything is opened.
int Dev_OpenDeviceWebPage(HWND page) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!Sht_GetWindowSettings(page, &settings, &printerData)) return 0;
    const WCHAR* stored = Ddm_GetTypedText(settings, printerData, kDeviceAddressSetting);
    if (!stored) return 0;
    SheetState* state = Sht_GetWindowState(page);
    if (!state || !state->model) return 0;
    WCHAR modelName[kModelNameChars] = {};
    WORD type = 0;
    LONG size = 0;
    WCHAR* slot[1] = {};
    if (Ddm_GetDefault(state->model, kModelNameSetting, &type, &size, slot) != kDefaultFound)
        return 0;
    // The default is copied because Ddm_FreeDefault releases it next. At most 41 characters are
    // kept; without a default text the model name stays empty.
    if (slot[0]) lstrcpynW(modelName, slot[0], kModelNameChars);
    Ddm_FreeDefault(kModelNameSetting, slot, type);
    // The stored address may have been typed by anyone who could change the settings: it is
    // only a first place to look, never a page to open.
    WCHAR address[kWebAddressChars] = {};
    if (!Dev_FindDeviceAddress(page, state->model, state->portName ? state->portName : u"",
                               modelName, stored, address, kWebAddressChars))
        return 0;
    if (!Dev_IsWebHost(address)) return 0;
    // The scheme is fixed here, so ShellExecuteW is given a web address and not the bare text,
    // which could name a file.
    std::u16string target = u"http://";
    // The brackets keep the colons of the literal from being read as the start of a port number.
    if (IsIpv6Literal(address))
        target += u"[" + std::u16string(address) + u"]";
    else
        target += address;
    target += u"/";
    const INT_PTR started =
        reinterpret_cast<INT_PTR>(ShellExecuteW(page, u"open", target.c_str(), u"", u"", SW_SHOW));
    // ShellExecuteW reports success with a value above 32; smaller ones are error codes.
    return started > 32 ? 1 : 0;
}

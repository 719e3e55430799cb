// Document events: the DocEventRecord list, the start of a document (settings read back, the
// job's device record, the fax hand-off, the required account text), the job-data push the
// renderer takes inside its 0x5021 bracket, the page margins, and the dispatch of
// DrvDocumentEvent. Every escape goes through ExtEscape on the application's printer context.
#include "ui/library/document_events.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "core/jobheader/fax_attributes.h"
#include "core/jobheader/job_owner.h"
#include "core/jobheader/pjl_header.h"
#include "core/model/form_papers.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "core/storage/device_blobs.h"
#include "core/storage/doc_prop_store.h"
#include "core/storage/fax_temp_files.h"
#include "core/storage/paper_margins.h"
#include "core/storage/printer_record.h"
#include "core/storage/spooler_info.h"
#include "core/storage/user_setting_store.h"
#include "setting_ids.h"
#include "ui/base/resource_reference.h"
#include "ui/library/doc_prop_file.h"
#include "ui/library/fax_front_end.h"
#include "ui/library/job_devmode_build.h"
#include "ui/library/page_decoration.h"
#include "ui/library/print_time_prompt.h"

namespace {

// Guards g_head and the next links while a record is found, added or unlinked.
constexpr int kListLock = 2;
// A document-property name that starts with this text is never opened as a file.
constexpr WCHAR kPipePrefix[] = u"\\\\.\\pipe\\";
// The two store kinds LoadDeviceRecord chooses between when no usable file was named.
constexpr int kStoreUser = 3;
constexpr int kStorePrinter = 2;
constexpr WORD kDefaultMarginTenths = 46;
// Sent as the page's paper code, with the default margins, when the form's code or margins cannot
// be found.
constexpr WORD kNoModelPaper = 256;
constexpr DWORD kAttributeCapabilities = 26;
constexpr DWORD kCountryPaperBit = 0x400000;
constexpr WORD kAttributeMarginKey = 30;
constexpr UINT kStringAccountMissing = 9328;
constexpr UINT kStringCaption = 6;
constexpr UINT kStringSharedWarning = 3;
// These two have the values of the spooler's PRINTER_ATTRIBUTE_SHARED and
// PRINTER_ATTRIBUTE_NETWORK bits.
constexpr DWORD kAttributeShared = 0x8;
constexpr DWORD kAttributeNetwork = 0x10;
// Settings these events read that have no name in the settings vocabulary.
constexpr WORD kPerUserStore = 0x01B7;       // 439: the device record lives in the user's store
constexpr WORD kFaxPerDestination = 0x017B;  // 379: 0 gives one job header per destination
// Ui_BuildJobHeaderTable fills the header's owner field straight from a DestinationOwner, so both
// must have one size; a larger field would read on into the record's kind.
static_assert(kOwnerTextBytes == kPjlOwnerDataBytes);

// Head of the record list. New records go in front, so a search from here meets the newest record
// of a handle first.
DocEventRecord* g_head = nullptr;

// Answers 0 when the setting cannot be read, so a caller cannot tell an unreadable setting from a
// stored zero.
LONG Number(WORD ddmid, void* container, void* printerRecord) {
    LONG value = 0;
    return Ddm_GetInt(ddmid, container, printerRecord, &value) ? value : 0;
}

// Copies up to limit characters, stopping early at the source's terminator or when only room for
// the target's own terminator is left. A null source gives an empty text. With capacity 261 and
// limit 260, a 300-character name is cut to 260 characters and the NUL lands at index 260.
void CopyText(WCHAR* target, size_t capacity, const WCHAR* source, size_t limit) {
    size_t n = 0;
    if (source)
        while (n < limit && n + 1 < capacity && source[n])
            ++n;
    // For a null source n is still 0, so the empty literal only supplies a valid pointer.
    std::copy_n(source ? source : u"", n, target);
    target[n] = 0;
}

// The module handle the library was loaded by, loaded once more so that it stays loaded from
// CreateDC to DeleteDC whatever the application does with its own references.
HMODULE TakeModuleReference() {
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(Sys_GetModuleHandle(), path, MAX_PATH);
    // GetModuleFileNameW answers the size it was given when the path did not fit. A cut path could
    // name another file, so it yields no reference, and DeleteRecord then has none to free.
    if (n == 0 || n >= MAX_PATH) return nullptr;
    return LoadLibraryW(path);
}

}  // namespace

// ExtEscape answers above zero for success, zero for an escape the driver does not implement and
// below zero for an error, which is why callers here treat anything under 1 as failure.
int Ui_Escape(HDC dc, ULONG code, DWORD inputSize, const void* input, DWORD outputSize,
              void* output) {
    return ExtEscape(dc, static_cast<int>(code), static_cast<int>(inputSize),
                     static_cast<LPCSTR>(input), static_cast<int>(outputSize),
                     static_cast<LPSTR>(output));
}

// Clears what belongs to one document and leaves what lasts as long as the context: the handle,
// the model, the module references and the kept paper code. It nulls headerTable without freeing
// it, so a record that may own a table must go through Ui_FreeDocEventData first, as
// Ui_StartDocPre does.
void Ui_ResetDocEventRecord(DocEventRecord* r) {
    r->attached = 0;
    r->faxModel = 0;
    r->confirmed = 0;
    r->plainPrint = 0;
    r->documentName[0] = 0;
    r->userName[0] = 0;
    r->annotation.present = 0;
    r->headerTable = nullptr;
    r->headerTableBytes = 0;
    r->appState = {};
    r->origin = {};
}

// Releases the three blocks a document owns. Each pointer is nulled after its free, so a second
// call does no harm and the null tests in the push and the header builder stay true.
void Ui_FreeDocEventData(DocEventRecord* r) {
    GlobalFree(r->headerTable);
    r->headerTable = nullptr;
    r->headerTableBytes = 0;
    GlobalFree(r->ownerList);
    r->ownerList = nullptr;
    GlobalFree(r->faxDestinations);
    r->faxDestinations = nullptr;
    r->faxDestinationsBytes = 0;
}

DocEventRecord* Ui_FindDocEventRecord(HANDLE printer) {
    SlotLock lock(kListLock);
    DocEventRecord* r = g_head;
    while (r && r->printer != printer)
        r = r->next;
    // The model is opened at the first lookup, not at creation. A failed open leaves it null and
    // the next lookup tries again, so callers must test the model as well as the record.
    if (r && !r->model) r->model = Ddd_OpenModel(printer);
    return r;
}

// Links a new record for the context and then builds the DEVMODE that GDI gets back. The list lock
// is released before Ui_BuildJobDevmode runs. When no record can be allocated, the event fails and
// no DEVMODE is built.
int Ui_CreateDocEventRecord(HANDLE printer, const DOCEVENT_CREATEDCPRE* input, DEVMODEW** output) {
    // Taken outside the list's lock: the module's count has a lock of its own. A module that
    // cannot be loaded takes no reference, and the record then has none to drop.
    Sys_LoadResourceModule();
    const bool resourceHeld = Sys_GetResourceModule() != nullptr;
    {
        SlotLock lock(kListLock);
        // GPTR gives zeroed memory, and the record depends on it: ownerList, faxDestinations and
        // keptForm are not set by the reset below, and later code frees or compares them.
        auto* r = static_cast<DocEventRecord*>(GlobalAlloc(GPTR, sizeof(DocEventRecord)));
        if (!r) {
            // There is no record to carry the reference to DELETEDC, so it is given back here.
            if (resourceHeld) Sys_ReleaseResourceModule();
            return kUiFailed;
        }
        r->resourceHeld = resourceHeld ? 1 : 0;
        r->printer = printer;
        r->next = g_head;
        g_head = r;
        Ui_ResetDocEventRecord(r);
        r->model = nullptr;
        r->moduleReference = TakeModuleReference();
    }
    return Ui_BuildJobDevmode(printer, input ? input->pdm : nullptr, output);
}

namespace {

// Removes the newest record of the handle and everything it holds; an unknown handle changes
// nothing. The walk keeps the address of the link rather than the record before it, so the head of
// the list is unlinked in the same way as any other record.
void DeleteRecord(HANDLE printer) {
    bool resourceHeld = false;
    {
        SlotLock lock(kListLock);
        for (DocEventRecord** link = &g_head; *link; link = &(*link)->next) {
            DocEventRecord* r = *link;
            if (r->printer != printer) continue;
            *link = r->next;
            Ui_FreeDocEventData(r);
            if (r->model) Ddd_CloseModel(r->model);
            if (r->moduleReference) FreeLibrary(r->moduleReference);
            // Copied out because the record is freed next, while the reference may only be dropped
            // once the list's lock is released.
            resourceHeld = r->resourceHeld != 0;
            GlobalFree(r);
            break;
        }
    }
    // Outside the lock's scope for the same reason as the load in Ui_CreateDocEventRecord.
    if (resourceHeld) Sys_ReleaseResourceModule();
}

// The job's device record: from the document-property file the application named, when it
// is one this driver made in the user's own folder, else from the printer's store, else the
// defaults.
void LoadDeviceRecord(DocEventRecord* r) {
    // The device record follows the driver's DEVMODE part inside the same buffer.
    // Ui_PushJobDataToRenderer preserves exactly this tail when it reads the settings back.
    BYTE* device = r->jobSettings + kDriverDevmodeSize;
    const WCHAR* file = Ddm_GetTypedText(r->jobSettings, r->printerSettings, setting::kDocPropFile);
    // std::size counts the literal's terminator, so one is taken off: the prefix is 9 characters
    // long.
    const size_t prefix = std::size(kPipePrefix) - 1;
    bool loaded = false;
    const std::u16string_view name(file ? file : u"");
    const bool pipe = name.size() >= prefix &&
                      lstrcmpiW(std::u16string(name.substr(0, prefix)).c_str(), kPipePrefix) == 0;
    // An empty name, a pipe in any letter case, and a file outside the permitted folder all skip
    // this load and fall through to the stores.
    if (!name.empty() && !pipe && Ui_IsOwnDocPropFile(file)) {
        BYTE* fax = nullptr;
        BYTE* sheet = nullptr;
        DWORD sheetLength = 0;
        loaded =
            Prd_LoadDocProp(r->printer, r->model, file, 0, &fax, device, &sheet, &sheetLength) == 1;
        // The loader also hands back a fax and a sheet block. Only the device part is wanted here,
        // so both are freed whether or not the load succeeded.
        GlobalFree(fax);
        GlobalFree(sheet);
    }
    if (!loaded) {
        // Only a low byte of 1 selects the user's store; any other value, including an unreadable
        // setting, selects the printer's.
        const int kind = (Number(kPerUserStore, r->jobSettings, nullptr) & 0xFF) == 1
                             ? kStoreUser
                             : kStorePrinter;
        BYTE* fax = nullptr;
        BYTE* sheet = nullptr;
        DWORD sheetLength = 0;
        loaded = Prd_LoadDocProp(r->printer, r->model, nullptr, kind, &fax, device, &sheet,
                                 &sheetLength) == 1;
        GlobalFree(fax);
        GlobalFree(sheet);
    }
    if (!loaded) Prd_BuildDefaultDeviceRecord(r->printer, device);
}

}  // namespace

// Prepares the record for a new document and answers 1 when the job may go on. The order matters:
// the renderer's settings and the printer's record must both be in place before the device record,
// the fax hand-off, the account check and the prompt, since those read them. The settings these
// steps leave behind are normalized and sent back to the renderer at the end.
int Ui_StartDocPre(HANDLE printer, HDC dc, const DOCINFOW* const* info) {
    DocEventRecord* r = dc ? Ui_FindDocEventRecord(printer) : nullptr;
    // Without a device context no escape can be sent, so a null one is treated like a missing
    // record.
    if (!r) return kUiFailed;
    // Must come before the reset, which would otherwise lose the pointer to the last document's
    // header table.
    Ui_FreeDocEventData(r);
    Ui_ResetDocEventRecord(r);
    if (!r->model) return kUiFailed;
    r->attached = 1;
    if (Ui_Escape(dc, RDRESC_ATTACH_UI, sizeof r->attached, &r->attached, 0, nullptr) <= 0)
        return kUiFailed;
    if (Ui_Escape(dc, RDRESC_GET_SETTINGS, 0, nullptr, kEscSettingsBytes, r->jobSettings) <= 0)
        return kUiFailed;
    const DOCINFOW* doc = info ? *info : nullptr;
    r->documentName[0] = 0;
    if (doc && doc->lpszDocName)
        CopyText(r->documentName, kDocumentNameChars, doc->lpszDocName, kDocumentNameChars - 1);
    // The job's origin is filled only when the application gave a DOCINFO; otherwise it stays
    // zeroed from the reset.
    if (doc) {
        // In characters on the way in; GetComputerNameW fails if the name does not fit, and the
        // document's start then fails too.
        DWORD size = std::size(r->origin.computerName);
        if (!GetComputerNameW(r->origin.computerName, &size)) return kUiFailed;
        CopyText(r->origin.documentName, std::size(r->origin.documentName), r->documentName,
                 kDocumentNameChars - 1);
        Sys_GetUserName(r->origin.userName, std::size(r->origin.userName));
        BYTE* block = Prd_GetPrinterInfo(printer, 2);
        if (!block) return kUiFailed;
        const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(block);
        CopyText(r->origin.printerName, std::size(r->origin.printerName), p2->pPrinterName,
                 kDocumentNameChars - 1);
        // p2 points into this block, so the printer's name has to be copied before the block goes.
        GlobalFree(block);
    }
    if (Sys_IsProtectedModeProcess()) Usr_DeleteUserSettingInfo(printer, r->model);
    if (!Prd_LoadPrinterData(printer, r->printerSettings, r->model)) return kUiFailed;
    Sys_GetUserName(r->userName, kUserNameChars);
    if (Ui_Escape(dc, RDRESC_GET_APP_STATE, 0, nullptr, sizeof r->appState, &r->appState) <= 0)
        return kUiFailed;
    // Files a former job's fax pages left behind go before this job registers its own.
    Fax_CleanTempFileLists(r->model, nullptr, nullptr);
    // Needs printerSettings loaded above, because the document-property file name is looked up in
    // the job's settings and the printer's record together.
    LoadDeviceRecord(r);
    if (Ui_Escape(dc, RDRESC_QUERY_FAX_MODEL, 0, nullptr, sizeof r->faxModel, &r->faxModel) <= 0)
        return kUiFailed;
    // The first of the three that does not answer 1 decides.
    int result = Ui_StartDocFax(dc, printer, doc);
    if (result == 1) result = Ui_CheckRequiredAccountText(dc, printer);
    // Only -1 from the prompt stops the job; its other answers leave the result at 1.
    if (result == 1 &&
        Ui_RunPrintTimePrompt(printer, dc, r->jobSettings, r->printerSettings, r->model) == -1)
        result = -1;
    // From here on the steps run even when the job was refused above. The refusal stays in result,
    // which a failed send can only turn into kUiFailed.
    Ui_NormalizeJobSettings(r->model, r->jobSettings, r->printerSettings);
    if (Ui_Escape(dc, RDRESC_SET_SETTINGS, kEscSettingsBytes, r->jobSettings, 0, nullptr) < 1)
        result = kUiFailed;
    // Built after normalizing, so the annotation follows the same settings the renderer was just
    // sent. The block waits in the record until the push.
    Ui_BuildAnnotationBlock(&r->annotation, printer, dc, r->jobSettings, r->printerSettings,
                            r->documentName, r->model);
    return result;
}

// Writes job type 0 into the settings given. It has to be repeated after each read from the
// renderer, because such a read brings the application's own job type back.
void Ui_ApplyPlainPrint(const DocEventRecord* r, BYTE* jobSettings) {
    if (!r || !r->plainPrint) return;
    const WORD print = 0;
    Ddm_SetValue(setting::kJobType, jobSettings, const_cast<BYTE*>(r->printerSettings), kDdmUint16,
                 sizeof print, &print);
}

// Only job types 1 and 2 need the text. It is looked up in the job's settings and the printer's
// record, and an empty text counts as missing. When it is missing the user sees a system-modal
// message and the start of the document fails. A handle without a record has nothing to check and
// passes.
int Ui_CheckRequiredAccountText(HDC dc, HANDLE printer) {
    if (!dc) return kUiFailed;
    DocEventRecord* r = Ui_FindDocEventRecord(printer);
    if (!r) return 1;
    const LONG type = Number(setting::kJobType, r->jobSettings, nullptr) & 0xFF;
    if (type != 1 && type != 2) return 1;
    const WCHAR* account =
        Ddm_GetTypedText(r->jobSettings, r->printerSettings, setting::kStoredUserName);
    if (account && account[0]) return 1;
    WCHAR text[512] = {}, caption[128] = {};
    LoadStringW(Sys_GetResourceModule(), kStringAccountMissing, text, std::size(text));
    LoadStringW(Sys_GetResourceModule(), kStringCaption, caption, std::size(caption));
    MessageBoxW(nullptr, text, caption, MB_SYSTEMMODAL | MB_OK);
    return kUiFailed;
}

// Warns only when three things hold together: the renderer reports a nonzero document state, the
// filtered mode is 1, and the printer is both shared and on the network. If one does not hold, or
// the printer's attributes cannot be read, the answer is 1 and no box appears. A record that is
// not attached, or a failed state query, answers kUiFailed.
int Ui_CheckDocStateWarning(HANDLE printer, HDC dc) {
    DocEventRecord* r = Ui_FindDocEventRecord(printer);
    if (!r || !r->attached) return kUiFailed;
    DWORD state = 0;
    if (Ui_Escape(dc, RDRESC_QUERY_DOC_STATE, 0, nullptr, sizeof state, &state) <= 0)
        return kUiFailed;
    if (state == 0 ||
        (Ddm_GetTypedValue(r->jobSettings, r->printerSettings, setting::kFilteredMode, kDdmUint16) &
         0xFFFF) != 1)
        return 1;
    BYTE* block = Prd_GetPrinterInfo(printer, 2);
    if (!block) return 1;
    // Taken by value so that the block can be freed before the tests.
    const DWORD attributes = reinterpret_cast<const PRINTER_INFO_2W*>(block)->Attributes;
    GlobalFree(block);
    // Both bits are required. Attributes of 0x8 leave 0x8 after the mask, which is not 0x18, so
    // there is no warning; 0x1018 leaves 0x18 and goes on to the message.
    if ((attributes & (kAttributeShared | kAttributeNetwork)) !=
        (kAttributeShared | kAttributeNetwork))
        return 1;
    WCHAR text[512] = {};
    LoadStringW(Sys_GetResourceModule(), kStringSharedWarning, text, std::size(text));
    const WCHAR* device =
        Ddm_GetTypedText(r->jobSettings, r->printerSettings, setting::kDeviceName);
    const int choice =
        MessageBoxW(GetActiveWindow(), text, device ? device : u"", MB_ICONWARNING | MB_OKCANCEL);
    // Set for either button, but it reaches the renderer only after OK: on Cancel the dispatcher
    // returns before the push.
    r->confirmed = 1;
    return choice == IDCANCEL ? kUiFailed : 1;
}

// Fills a list that Ui_BuildJobHeaderTable later copies owner texts from, so it has to run before
// the push. With EMF spooling or the owner data switched off there is nothing to build and the
// answer is 1.
int Ui_BuildDestinationOwners(HANDLE printer) {
    DocEventRecord* r = Ui_FindDocEventRecord(printer);
    if (!r || !r->model || Number(setting::kEmfSpooling, r->jobSettings, r->printerSettings) == 0 ||
        Number(setting::kOwnerDataSwitch, r->jobSettings, r->printerSettings) == 0)
        return 1;
    const WORD destinations =
        static_cast<WORD>(Ddm_GetTypedValue(r->jobSettings, r->printerSettings,
                                            setting::kFaxDestinationCount, kDdmUint16) &
                          0xFFFF);
    const bool perDestination =
        r->faxModel &&
        (Ddm_GetTypedValue(r->jobSettings, r->printerSettings, kFaxPerDestination, kDdmUint16) &
         0xFFFF) == 0;
    // With three fax destinations and setting 379 at 0 this is 3, each record covering one
    // destination; with another value it is 1 and that record covers all three. A job that is not
    // a fax has one record.
    const WORD count = r->faxModel && perDestination ? destinations : 1;
    GlobalFree(r->ownerList);
    r->ownerList = nullptr;
    // The list is a two-byte count followed by 64-byte records, so record 1 starts at byte 66.
    // Records are not aligned for their fields, which is why they are written with memcpy.
    auto* list = static_cast<BYTE*>(
        GlobalAlloc(GPTR, kOwnerListHeadBytes + size_t{count} * sizeof(DestinationOwner)));
    if (!list) return kUiFailed;
    std::memcpy(list, &count, sizeof count);
    WORD listed = 0;
    BYTE* sendList = r->faxModel ? Fax_GetSendList(printer, nullptr, r->faxDestinationsBytes,
                                                   r->faxDestinations, &listed)
                                 : nullptr;
    // A fax job's codes are read once for all its destinations, and the file goes with them.
    OwnerCodeFile codes{};
    const JobOwnerSource source{
        Sys_GetResourceModule(), printer, r->model, r->jobSettings, r->printerSettings, r->userName,
        r->documentName,         nullptr, nullptr,  &codes};
    bool built = true;
    for (WORD i = 0; i < count && built; ++i) {
        // A fax model's record stands for destinations the printer's send list has.
        const WORD covered = perDestination ? 1 : (r->faxModel ? destinations : 1);
        // The records may not claim more destinations than the send list holds: one record for 3
        // destinations against a list of 2 gives 0 + 3 > 2, and the whole build fails.
        if (r->faxModel && (!sendList || i + covered > listed)) {
            built = false;
            break;
        }
        JobOwnerRecord record{};
        JobOwnerDescriptor descriptor{};
        HANDLE handle = nullptr;
        // Each record must be both filled and accepted by the hand-off; one failure ends the loop
        // and discards the list.
        if (!Pjl_FillJobOwnerRecord(&source, &record, &descriptor) ||
            Pjl_JobOwnerHandOff(&descriptor, &handle) != 1) {
            built = false;
            break;
        }
        DestinationOwner owner{};
        // The user's name is cut to the header's field, whole characters of the code page.
        const size_t length = ::strnlen(record.user, sizeof record.user);
        size_t keep = 0;
        // Steps by whole characters and leaves at least one byte for the terminator. After 48
        // single bytes a double-byte character would end at 50, over the limit of 49, so the name
        // stops at 48.
        while (keep < length) {
            const size_t step =
                IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(record.user[keep])) ? 2 : 1;
            if (keep + step > kOwnerTextBytes - 1) break;
            keep += step;
        }
        // A lead byte at the very end of the text makes keep run one past length: 5 bytes ending
        // in a lead byte give 6. The smaller of the two is copied, so no byte beyond the text is
        // taken.
        std::memcpy(owner.owner, record.user, std::min(keep, length));
        owner.kind = r->faxModel ? 1 : 0;
        owner.destination = i;
        owner.destinations = covered;
        std::memcpy(list + kOwnerListHeadBytes + size_t{i} * sizeof owner, &owner, sizeof owner);
    }
    // Runs on both outcomes, before built is looked at, so a failure leaves neither the code file
    // nor the send list behind.
    Pjl_DeleteOwnerCodeFile(&codes);
    Fax_FreeSendList(sendList);
    if (!built) {
        GlobalFree(list);
        return kUiFailed;
    }
    // Stored only when complete. After a failure ownerList stays null, and the headers are then
    // written without owner data.
    r->ownerList = list;
    return 1;
}

// Builds one block for the renderer: a head, then count slots of stride bytes, then one four-byte
// booklet offset per header. Most conditions that prevent a table answer 1, so the push goes on
// without one; only a header that cannot be written answers kUiFailed.
int Ui_BuildJobHeaderTable(HANDLE printer, HDC dc) {
    DocEventRecord* r = Ui_FindDocEventRecord(printer);
    if (!r || !r->model || Number(setting::kEmfSpooling, r->jobSettings, r->printerSettings) == 0)
        return 1;
    DWORD faxModel = 0;
    if (Ui_Escape(dc, RDRESC_QUERY_FAX_MODEL, 0, nullptr, sizeof faxModel, &faxModel) <= 0)
        return 1;
    PjlJobContext context{};
    context.settings = r->jobSettings;
    context.printerRecord = r->printerSettings;
    context.documentName = r->documentName;
    context.writeJobAttributes = 1;
    context.printer = printer;
    DWORD count = 1;
    FaxDestinationRange range{};
    BYTE* sendList = nullptr;
    bool perDestination = false;
    if (faxModel) {
        const DWORD destinations =
            static_cast<DWORD>(Ddm_GetTypedValue(r->jobSettings, r->printerSettings,
                                                 setting::kFaxDestinationCount, kDdmUint16) &
                               0xFFFF);
        perDestination =
            (Ddm_GetTypedValue(r->jobSettings, r->printerSettings, kFaxPerDestination, kDdmUint16) &
             0xFFFF) == 0;
        count = perDestination ? destinations : 1;
        // The range starts out covering every destination, which is what a single header for the
        // whole job needs; the loop narrows it when each destination gets its own.
        range.first = 0;
        range.last = destinations ? static_cast<WORD>(destinations - 1) : 0;
        WORD listed = 0;
        sendList =
            Fax_GetSendList(printer, nullptr, r->faxDestinationsBytes, r->faxDestinations, &listed);
        range.sendList = sendList;
        context.faxRange = &range;
    }
    const int estimate = Pjl_EstimateHeaderSize(r->model->model, r->model->base);
    // The count is 0 when headers go per destination and the job has no destinations.
    if (estimate < 0 || count == 0) {
        Fax_FreeSendList(sendList);
        return 1;
    }
    const DWORD stride = static_cast<DWORD>(estimate);
    // With 2 headers of stride 1000 the slots take 2000 bytes and the offsets 8, so 2008 bytes
    // beyond the head are sent; the allocation has 2016, four spare bytes per header.
    const size_t bytes = static_cast<size_t>(count) * (stride + 8) + sizeof(JobHeaderTableHead);
    auto* table = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
    if (!table) {
        Fax_FreeSendList(sendList);
        return 1;
    }
    const DWORD arrayOffset = stride * count + sizeof(JobHeaderTableHead);
    const JobHeaderTableHead head{count, stride, sizeof(JobHeaderTableHead), arrayOffset};
    std::memcpy(table, &head, sizeof head);
    for (DWORD i = 0; i < count; ++i) {
        // A single destination needs no narrowing, as the range is then already 0 to 0.
        if (perDestination && count > 1) range.first = range.last = static_cast<WORD>(i);
        // Each header carries its destination's owner: the record's text, which is all the
        // header's owner field holds.
        WORD owners = 0;
        // Without an owner list the count stays 0 and every header is marked as having no owner
        // data. The count also keeps the copy below from running past the list's last record.
        if (r->ownerList) std::memcpy(&owners, r->ownerList, sizeof owners);
        context.ownerDataValid = i < owners ? 1 : 0;
        // The context is used again for each header, so the former destination's owner must not
        // remain in it.
        std::memset(context.ownerData, 0, sizeof context.ownerData);
        if (i < owners)
            std::memcpy(context.ownerData,
                        r->ownerList + kOwnerListHeadBytes + size_t{i} * sizeof(DestinationOwner) +
                            offsetof(DestinationOwner, owner),
                        sizeof context.ownerData);
        BYTE* slot = table + sizeof(JobHeaderTableHead) + static_cast<size_t>(i) * stride;
        // A slot holds the header's length before it: a header must fit stride - 4 bytes.
        const int written = stride >= 4
                                ? Pjl_WriteJobHeader(r->model->model, r->model->base, &context,
                                                     reinterpret_cast<char*>(slot + 4), stride - 4)
                                : -1;
        // The sign is tested first: a stride under 4 gives -1 above, and the unsigned stride - 4
        // is then never evaluated.
        if (written < 0 || static_cast<DWORD>(written) > stride - 4) {
            // The former table is dropped together with the new one, so the push finds no table
            // and sends no headers.
            GlobalFree(table);
            GlobalFree(r->headerTable);
            r->headerTable = nullptr;
            r->headerTableBytes = 0;
            Fax_FreeSendList(sendList);
            return kUiFailed;
        }
        const DWORD length = static_cast<DWORD>(written);
        std::memcpy(slot, &length, sizeof length);
        // Taken after the header is written and placed at the same index as its slot, so header i
        // and offset i belong together.
        std::memcpy(table + arrayOffset + 4 * i, &context.bookletOffset, 4);
    }
    // The old table is replaced only now that the new one is complete.
    GlobalFree(r->headerTable);
    r->headerTable = table;
    r->headerTableBytes = (stride + 4) * count + sizeof(JobHeaderTableHead);
    Fax_FreeSendList(sendList);
    return 1;
}

namespace {

// The fax model's destinations: the printer's stored send list, the one the job headers and
// owners are written from; none when the printer has none.
void ReadFaxDestinations(DocEventRecord* r) {
    GlobalFree(r->faxDestinations);
    r->faxDestinations = nullptr;
    r->faxDestinationsBytes = 0;
    WORD count = 0;
    BYTE* list = Fax_GetSendList(r->printer, nullptr, 0, nullptr, &count);
    if (!list) return;
    // The size follows from the list's own count: the head plus one fixed-size entry per
    // destination.
    const DWORD bytes = kFaxListHeadBytes + DWORD{count} * kFaxEntryBytes;
    r->faxDestinations = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
    // If the copy cannot be allocated the record holds no destinations, and the push leaves that
    // escape out.
    if (r->faxDestinations) {
        std::memcpy(r->faxDestinations, list, bytes);
        r->faxDestinationsBytes = bytes;
    }
    Fax_FreeSendList(list);
}

}  // namespace

// Refreshes the record's settings from the renderer, builds the headers from them and sends
// everything between a begin and an end bracket. Runs after the document has started and again
// after each ResetDC.
int Ui_PushJobDataToRenderer(HANDLE printer, HDC dc) {
    DocEventRecord* r = Ui_FindDocEventRecord(printer);
    if (!r) return kUiFailed;
    // A ResetDC before any document was started lands here; that is no error, there is just
    // nothing to push yet.
    if (!r->attached) return 1;
    // The renderer takes settings only inside the push's bracket, so it never kept the device
    // record the document's start loaded: that part stays the library's own across the read.
    BYTE device[kEscSettingsBytes - kDriverDevmodeSize];
    std::memcpy(device, r->jobSettings + kDriverDevmodeSize, sizeof device);
    Ui_Escape(dc, RDRESC_GET_SETTINGS, 0, nullptr, kEscSettingsBytes, r->jobSettings);
    std::memcpy(r->jobSettings + kDriverDevmodeSize, device, sizeof device);
    // The renderer's copy still holds the application's job type.
    Ui_ApplyPlainPrint(r, r->jobSettings);
    // Comes before the header table, which hands these destinations to Fax_GetSendList.
    if (r->faxModel) ReadFaxDestinations(r);
    int result = Ui_BuildJobHeaderTable(printer, dc);
    // A failed send is remembered in result but does not stop the later ones, so the closing
    // bracket is attempted whatever happened before it. Nothing sets result back to 1.
    const auto send = [&](ULONG code, DWORD size, const void* data) {
        if (Ui_Escape(dc, code, size, data, 0, nullptr) < 1) result = kUiFailed;
    };
    send(RDRESC_JOB_DATA_BRACKET, sizeof kJobDataBegin, &kJobDataBegin);
    if (r->model) {
        const DWORD attribute =
            Ddd_GetAttributeNumber(r->model->model, kAttributeCapabilities, 4, 0);
        const WORD region =
            static_cast<WORD>(Sys_GetCountryPaperGroup((attribute & kCountryPaperBit) ? 1 : 0));
        send(RDRESC_SET_PAPER_REGION, sizeof region, &region);
    } else {
        // Without a model no paper region can be worked out; the push is reported as failed, yet
        // the remaining data still goes out.
        result = kUiFailed;
    }
    send(RDRESC_SET_DOCUMENT_NAME, sizeof r->documentName, r->documentName);
    send(RDRESC_SET_SETTINGS, kEscSettingsBytes, r->jobSettings);
    send(RDRESC_SET_PRINTER_SETTINGS, kEscPrinterSettingsBytes, r->printerSettings);
    send(RDRESC_SET_ANNOTATION, sizeof r->annotation, &r->annotation);
    send(RDRESC_SET_APP_STATE, sizeof r->appState, &r->appState);
    if (r->confirmed) send(RDRESC_SET_JOB_CONFIRMED, sizeof r->confirmed, &r->confirmed);
    if (r->headerTable) send(RDRESC_SET_JOB_HEADERS, r->headerTableBytes, r->headerTable);
    // Without destinations the renderer would refuse the block and fail every fax push.
    if (r->faxModel && r->faxDestinations)
        send(RDRESC_SET_FAX_DESTINATIONS, r->faxDestinationsBytes, r->faxDestinations);
    send(RDRESC_SET_JOB_ORIGIN, sizeof r->origin, &r->origin);
    send(RDRESC_JOB_DATA_BRACKET, sizeof kJobDataEnd, &kJobDataEnd);
    return result;
}

// Tries three sources in turn: the user's own margins when asked for, the printer's stored margin
// array, and the built-in defaults. The outputs are set to 46 first, so a caller that gets
// kUiFailed still has usable values.
int Ui_GetPaperMargins(HANDLE printer, WORD paperCode, int useUserMargins, WORD margins[4]) {
    for (int i = 0; i < 4; ++i)
        margins[i] = kDefaultMarginTenths;
    DocEventRecord* r = Ui_FindDocEventRecord(printer);
    if (!r || !r->model) return kUiFailed;
    std::int32_t stored[4] = {};
    bool found = false;
    WCHAR* key = nullptr;
    // The user's margins are stored under a text the model supplies; a model without that text
    // goes straight to the margin array.
    if (useUserMargins &&
        Ddd_ReadAttributeString(r->model->model, kAttributeMarginKey, 0, &key) > 0 && key) {
        found = Usr_ReadUserMargin(printer, r->model, key, paperCode, stored) == 1;
    }
    GlobalFree(key);
    if (!found) {
        MarginHolder* holder = Usr_LoadMarginArray(printer);
        found = holder && Usr_GetArrayMargin(printer, holder, paperCode, stored) == 1;
        Usr_FreeMarginArray(holder);
    }
    if (!found && Usr_DefaultMarginsRaw(stored) != 1) return kUiFailed;
    // The stored order has the vertical pair first, the output the horizontal pair: stored values
    // 10, 20, 30, 40 come out as 30, 40, 10, 20.
    margins[0] = static_cast<WORD>(stored[2]);
    margins[1] = static_cast<WORD>(stored[3]);
    margins[2] = static_cast<WORD>(stored[0]);
    margins[3] = static_cast<WORD>(stored[1]);
    return 0;
}

namespace {

// The model's paper code of form n, as Prd_FormToOpenModelPaperCode answers it for the record's
// model. A built-in form's answer is kept in the record for the pages after it: the list is
// then not read again at every page.
bool PagePaperCode(HANDLE printer, DocEventRecord* r, DWORD form, LONG* code) {
    // A form that is not built in is looked up each time.
    const bool builtin = r && r->model && Prd_IsBuiltinForm(printer, form) == 1;
    if (builtin && r->keptForm == form) {
        *code = r->keptPaperCode;
        return true;
    }
    if (Prd_FormToOpenModelPaperCode(printer, r ? r->model : nullptr, form, code) != 1)
        return false;
    // Reached only after a successful lookup, so a failed one is tried again at the next page.
    if (builtin) {
        r->keptForm = form;
        r->keptPaperCode = *code;
    }
    return true;
}

}  // namespace

// Sends the margins of the paper now in the renderer's settings. They are read afresh at each
// page, into a local buffer, so the record's own job settings are left alone.
int Ui_SendPageMargins(HANDLE printer, HDC dc) {
    if (!dc) return kUiFailed;
    BYTE settings[kSettingsContainerSize];
    if (Ui_Escape(dc, RDRESC_GET_SETTINGS, 0, nullptr, sizeof settings, settings) <= 0)
        return kUiFailed;
    PageMarginBlock block{
        kNoModelPaper,
        {kDefaultMarginTenths, kDefaultMarginTenths, kDefaultMarginTenths, kDefaultMarginTenths}};
    const auto form = static_cast<SHORT>(Number(setting::kPaperSize, settings, nullptr));
    WORD margins[4];
    // The model the DC's record holds open answers as a new open of it would, without the open.
    DocEventRecord* r = Ui_FindDocEventRecord(printer);
    LONG code = 0;
    if (PagePaperCode(printer, r, static_cast<DWORD>(form), &code) &&
        Ui_GetPaperMargins(printer, static_cast<WORD>(code),
                           Number(setting::kMarginOrientation, settings, nullptr) & 0xFF,
                           margins) == 0) {
        // The block changes only when both lookups succeeded, so the renderer gets either a code
        // with its own margins or 256 with the defaults, never a mixture.
        block.paperCode = static_cast<WORD>(code);
        std::copy_n(margins, 4, block.margins);
    }
    return Ui_Escape(dc, RDRESC_SET_PAGE_MARGINS, sizeof block, &block, 0, nullptr) <= 0 ? kUiFailed
                                                                                         : 1;
}

namespace {

// Maps each GDI event to its handler. The printer handle is checked by DrvDocumentEvent, but the
// device context can be null, and the cases that need one test it themselves or in their handler.
int Dispatch(HANDLE printer, HDC dc, int event, PVOID input, PVOID output) {
    switch (event) {
        case DOCUMENTEVENT_CREATEDCPRE:
            return Ui_CreateDocEventRecord(printer, static_cast<DOCEVENT_CREATEDCPRE*>(input),
                                           static_cast<DEVMODEW**>(output));
        case DOCUMENTEVENT_CREATEDCPOST:
        case DOCUMENTEVENT_RESETDCPOST: {
            // The input is the DEVMODE that the matching PRE event handed to GDI. GDI has finished
            // with it by now, so it is freed here.
            auto** built = static_cast<DEVMODEW**>(input);
            if (built && *built) GlobalFree(*built);
            return event == DOCUMENTEVENT_CREATEDCPOST ? 1 : Ui_PushJobDataToRenderer(printer, dc);
        }
        // The record made at CREATEDCPRE stays in use across a ResetDC; only a new DEVMODE is
        // built.
        case DOCUMENTEVENT_RESETDCPRE: {
            auto** application = static_cast<DEVMODEW**>(input);
            return Ui_BuildJobDevmode(printer, application ? *application : nullptr,
                                      static_cast<DEVMODEW**>(output));
        }
        case DOCUMENTEVENT_STARTDOCPRE:
            return Ui_StartDocPre(printer, dc, static_cast<const DOCINFOW* const*>(input));
        case DOCUMENTEVENT_STARTPAGE:
            return Ui_SendPageMargins(printer, dc);
        case DOCUMENTEVENT_ENDPAGE:
            return dc ? Ui_DecoratePage(dc, kDecorateEndOfPage) : kUiFailed;
        case DOCUMENTEVENT_ENDDOCPRE:
            return dc ? Ui_DecoratePage(dc, kDecorateEndOfDocument) : kUiFailed;
        case DOCUMENTEVENT_DELETEDC:
            DeleteRecord(printer);
            return 1;
        case DOCUMENTEVENT_STARTDOCPOST: {
            if (!dc) return kUiFailed;
            // Must be settled first: on Cancel or a failed query nothing is built or pushed.
            const int warning = Ui_CheckDocStateWarning(printer, dc);
            if (warning != 1) return warning;
            // Headers are written without owners when they cannot be built; the job goes on.
            Ui_BuildDestinationOwners(printer);
            // Comes after the owners, because the header table made inside the push copies their
            // text.
            return Ui_PushJobDataToRenderer(printer, dc);
        }
        default:
            return DOCUMENTEVENT_UNSUPPORTED;
    }
}

}  // namespace

extern "C" int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG, PVOID input, ULONG,
                                       PVOID output) {
    Trc_Enter(u"DrvDocumentEvent");
    if (!printer) return DOCUMENTEVENT_FAILURE;
    int result = DOCUMENTEVENT_FAILURE;
    {
        // Keeps the resource module available for the whole event, as handlers load message texts
        // from it. The inner scope drops the reference before the result is traced.
        ResourceReference reference;
        result = Dispatch(printer, dc, event, input, output);
    }
    Trc_Leave(u"DrvDocumentEvent RetValue = %d", result);
    return result;
}

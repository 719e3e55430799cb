// Offers the property sheets make when a change clashes with the chosen stamp, and the warning
// that a layout does not fit its sheet. An offer is built whole or not at all: every partial
// block is freed on a failure, so the caller sees either a complete offer or an empty one.
#include "core/rules/stamp_offers.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "core/rules/builtin_rules.h"
#include "core/rules/constraint_messages.h"
#include "core/rules/rule_vocabulary.h"
#include "core/rules/stamp_store_hooks.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "core/storage/stamp_store.h"
#include "plat/owners.h"
#include "setting_ids.h"
#include "setting_table.h"

namespace {

// Rule_CheckStampConflict looks at one requested change and, where it clashes with a stamp, fills
// a StampOffer through one of two builders: Rule_BuildStampOffer clears the stamp settings,
// Rule_BuildStampOptionOffer switches EMF spooling off. Both builders make two display lines with
// NameValueLine plus the requests that would carry out the change, and leave through Fail when a
// block is missing. The check and the builders empty the offer without freeing it, so an offer
// that still holds blocks must go through Rule_FreeStampOffer first. Rule_WarnLayoutPaperFit
// stands apart: it runs the layout check and turns the user's answer into a step result.
constexpr UINT kNameValueLine = 706;
constexpr UINT kStampNameText = 302;
constexpr UINT kNoStampText = 426;
// Rule_BuildStampOffer makes one text request per entry, in this order, and takes the request
// count from the array's size.
constexpr WORD kClearedStampSettings[] = {setting::kStampName, setting::kStampText,
                                          setting::kStampImage};
// Eight bytes is the pointer size of a 64-bit build, in line with the offsets asserted for
// OfferRequest.
constexpr WORD kTextRequestSize = 8;  // a pointer to the text
constexpr WORD kSwitchRequestSize = 4;
// The stamp's byte 310 (its image file) makes it need EMF spooling.
constexpr size_t kStampNeedsEmf = offsetof(StampRecord, imageFile);

bool ReadText(const RuleContext& context, WORD ddmid, const WCHAR** text) {
    *text = Ddm_GetTypedText(context.container, context.printerRecord, ddmid);
    return *text != nullptr;
}

bool ReadNumber(const RuleContext& context, const ChangeRequest* request, WORD ddmid, LONG* value) {
    return rules::ReadCurrentInt(context, request, ddmid, value);
}

// A new global line: string 706 with the two texts.
WCHAR* NameValueLine(HMODULE resources, const WCHAR* name, const WCHAR* value) {
    WCHAR format[kSettingTextChars] = {};
    // A missing format string gives null just as short memory does, so the builders answer
    // kNoMemory for either.
    if (LoadStringW(resources, kNameValueLine, format, kSettingTextChars) <= 0) return nullptr;
    auto* line = static_cast<WCHAR*>(GlobalAlloc(GPTR, kResourceTextChars * sizeof(WCHAR)));
    if (line) wsprintfW(line, format, name, value);
    return line;
}

// Frees the offer and answers `result`.
int Fail(StampOffer* offer, int result) {
    Rule_FreeStampOffer(offer);
    return result;
}

// Answers whether the first two bytes of the stored stamp's imageFile field are non-zero. A stamp
// that cannot be read answers false, which Rule_CheckStampConflict takes as no clash.
bool StampNeedsEmf(HANDLE printer, const RuleContext& context, const WCHAR* name) {
    StampRecord record{};
    if (Rule_GetStoredStamp(printer, name, &record, context.model) != kStampOk) return false;
    WORD field = 0;
    std::memcpy(&field, reinterpret_cast<const BYTE*>(&record) + kStampNeedsEmf, sizeof field);
    return field != 0;
}

}  // namespace

// Accepts an offer at any stage of building: null blocks are passed over, and the request loop
// does not run while requests is null.
void Rule_FreeStampOffer(StampOffer* offer) {
    if (!offer) return;
    if (offer->current) GlobalFree(offer->current);
    if (offer->after) GlobalFree(offer->after);
    for (int i = 0; offer->requests && i < offer->count; ++i) {
        void* value = offer->requests[i].value;
        if (!value) continue;
        // A text value is a block that holds the pointer to a second block. The inner one must be
        // freed first, as its address is lost once the value block is gone.
        if (offer->requests[i].type == kDdmText) {
            void* text = nullptr;
            std::memcpy(&text, value, sizeof text);
            if (text) GlobalFree(text);
        }
        GlobalFree(value);
    }
    if (offer->requests) GlobalFree(offer->requests);
    *offer = StampOffer{};
}

int Rule_BuildStampOffer(HMODULE resources, const RuleContext* context, StampOffer* offer) {
    if (!context || !offer) return rules::kFailed;
    *offer = StampOffer{};
    const WCHAR* stamp = nullptr;
    // An empty name is not turned away here; deciding whether there is a clash is left to the
    // caller.
    if (!ReadText(*context, setting::kStampName, &stamp)) return rules::kFailed;
    WCHAR label[kSettingTextChars] = {}, none[kSettingTextChars] = {};
    if (LoadStringW(resources, kStampNameText, label, kSettingTextChars) <= 0 ||
        LoadStringW(resources, kNoStampText, none, kSettingTextChars) <= 0) {
        return rules::kFailed;
    }
    offer->current = NameValueLine(resources, label, stamp);
    offer->after = NameValueLine(resources, label, none);
    constexpr int count = static_cast<int>(std::size(kClearedStampSettings));
    offer->requests = static_cast<OfferRequest*>(GlobalAlloc(GPTR, count * sizeof(OfferRequest)));
    if (!offer->current || !offer->after || !offer->requests) return Fail(offer, rules::kNoMemory);
    // Set once requests exists and before the loop, so that Fail can free the values made so far.
    // Entries not yet reached are still zero from GPTR and are passed over.
    offer->count = count;
    for (int i = 0; i < count; ++i) {
        OfferRequest& r = offer->requests[i];
        r.ddmid = kClearedStampSettings[i];
        r.type = kDdmText;
        r.size = kTextRequestSize;
        r.value = GlobalAlloc(GPTR, sizeof(WCHAR*));
        void* empty = GlobalAlloc(GPTR, sizeof(WCHAR));
        // Stored before the test below: when only the text block failed, the value holds null and
        // Fail frees the value alone.
        if (r.value) std::memcpy(r.value, &empty, sizeof empty);
        if (!r.value || !empty) {
            // Without a value block nothing points at the text, so Rule_FreeStampOffer could not
            // reach it.
            if (empty && !r.value) GlobalFree(empty);
            return Fail(offer, rules::kNoMemory);
        }
    }
    return rules::kOk;
}

int Rule_BuildStampOptionOffer(HMODULE resources, const RuleContext* context, StampOffer* offer) {
    if (!context || !offer) return rules::kFailed;
    *offer = StampOffer{};
    const UnitMode unit;
    WCHAR name[kSettingTextChars] = {}, on[kSettingTextChars] = {}, off[kSettingTextChars] = {};
    const DWORD one = 1, zero = 0;
    const ChangeRequest onValue{setting::kEmfSpooling, kDdmFlag32, &one};
    const ChangeRequest offValue{setting::kEmfSpooling, kDdmFlag32, &zero};
    // One setting is asked for three texts: without a request for its name, then with a request of
    // 1 and of 0 for the texts of on and off.
    if (!Rule_GetSettingText(0, resources, context, name, setting::kEmfSpooling, nullptr, unit) ||
        !Rule_GetSettingText(0, resources, context, on, setting::kEmfSpooling, &onValue, unit) ||
        !Rule_GetSettingText(0, resources, context, off, setting::kEmfSpooling, &offValue, unit)) {
        return rules::kFailed;
    }
    // The current line says on whatever the container holds, so the offer suits a caller that has
    // already found EMF spooling on, as Rule_CheckStampConflict does.
    offer->current = NameValueLine(resources, name, on);
    offer->after = NameValueLine(resources, name, off);
    offer->requests = static_cast<OfferRequest*>(GlobalAlloc(GPTR, sizeof(OfferRequest)));
    if (!offer->current || !offer->after || !offer->requests) return Fail(offer, rules::kNoMemory);
    offer->count = 1;
    OfferRequest& r = offer->requests[0];
    r.ddmid = setting::kEmfSpooling;
    r.type = kDdmFlag32;
    r.size = kSwitchRequestSize;
    r.value = GlobalAlloc(GPTR, sizeof(DWORD));  // zero-filled: switched off
    if (!r.value) return Fail(offer, rules::kNoMemory);
    return rules::kOk;
}

// The context holds the settings before the change and the request the new value. A request
// without a value can clash only for kLayoutGrid, where a stamp name alone is enough.
int Rule_CheckStampConflict(HANDLE printer, const RuleContext* context,
                            const ChangeRequest* request, StampOffer* offer) {
    if (!context || !context->container || !request || !offer) return rules::kFailed;
    *offer = StampOffer{};
    HMODULE resources = Sys_GetResourceModule();
    const bool given = request->value != nullptr;
    LONG value = given ? rules::RequestedValue(*request).Int() : 0;
    const WCHAR* stamp = nullptr;
    switch (request->ddmid) {
        case setting::kPaperSize:
        case setting::kLayoutGrid:
        case setting::kPageLayout: {
            if (!ReadText(*context, setting::kStampName, &stamp)) return rules::kFailed;
            // kLayoutGrid keeps this test as it stands, and the other two narrow it by the
            // requested value. Both ends of the paper range belong to it: with a stamp chosen,
            // kFirstStamplessPaper and kLastStamplessPaper clash too.
            bool clash = stamp[0] != 0;
            if (request->ddmid == setting::kPaperSize) {
                clash = clash && given && value >= rules::kFirstStamplessPaper &&
                        value <= rules::kLastStamplessPaper;
            } else if (request->ddmid == setting::kPageLayout) {
                clash = clash && given && value == rules::kPrintStyleMultiple;
            }
            return clash ? Rule_BuildStampOffer(resources, context, offer) : rules::kOk;
        }
        case setting::kEmfSpooling: {
            // Switching EMF spooling on clashes with a stamp image, so the test reads kStampImage
            // and not the stamp's name. Switching it off never clashes.
            const WCHAR* source = nullptr;
            if (!ReadText(*context, setting::kStampImage, &source)) return rules::kFailed;
            return given && value != 0 && source[0] != 0
                       ? Rule_BuildStampOffer(resources, context, offer)
                       : rules::kOk;
        }
        case setting::kStampNameList: {
            if (!given) return rules::kOk;
            LONG emf = 0;
            if (!ReadNumber(*context, nullptr, setting::kEmfSpooling, &emf)) return rules::kFailed;
            const WCHAR* name = *static_cast<const WCHAR* const*>(request->value);
            // The reverse case: a stamp with an image is chosen while EMF spooling is on. The
            // store is asked last, and only for a name that is not null.
            if (emf == 0 || !name || !StampNeedsEmf(printer, *context, name)) return rules::kOk;
            return Rule_BuildStampOptionOffer(resources, context, offer);
        }
        default:
            return rules::kFailed;
    }
}

int Rule_WarnLayoutPaperFit(HWND window, const RuleContext* context, const ChangeRequest* request) {
    WORD* involved = nullptr;
    const int fit = Rule_CheckLayoutPaperFit(context, request, &involved);
    // Takes over the block before the first return, so every path frees it, while involved still
    // points to it for Rule_AskLayoutChange.
    const GlobalPtr<WORD> owned(involved);
    if (fit == 0) return kStepGoOn;
    int form = 0;
    if (fit == rules::kOutcomeLayoutOverlap) {
        form = kChangeFormLayout;
    } else if (fit == rules::kOutcomeLayoutOversize) {
        form = kChangeFormPaper;
    } else {
        // A result other than 0, overlap or oversize counts as a failure, and the user is not
        // asked.
        return kStepFailed;
    }
    // Only kAnswerOk lets the change go on; every other answer stops it.
    return Rule_AskLayoutChange(window, context, request, form | kChangeFormWarning, involved) ==
                   kAnswerOk
               ? kStepGoOn
               : kStepStop;
}

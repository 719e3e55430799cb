// The fax data of a direct-fax Pdev. The send list is taken only when it is a whole "DFAX001"
// block; a destination the list does not hold has no recipient.
#include "render/device/fax_data.h"

#include <cstring>

#include "core/jobheader/pjl_header.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "core/storage/device_blocks.h"
#include "render/device/dma_binding.h"
#include "render/device/pdev.h"
#include "setting_ids.h"

namespace {

// Destination mode words of the job information.
constexpr DWORD kModeAllDestinations = 0;
constexpr DWORD kModeEachDestination = 2;

bool IsFax(const Pdev* pdev) {
    return pdev && pdev->directFax;
}

LONG Effective(Pdev* pdev, WORD ddmid) {
    return Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, ddmid);
}

}  // namespace

FaxDestinations* Rdr_FaxData(Pdev* pdev) {
    if (!IsFax(pdev)) return nullptr;
    if (!pdev->faxDestinations)
        pdev->faxDestinations =
            static_cast<FaxDestinations*>(GlobalAlloc(GPTR, sizeof(FaxDestinations)));
    return pdev->faxDestinations;
}

int Rdr_LoadFaxOptions(Pdev* pdev) {
    FaxDestinations* fax = Rdr_FaxData(pdev);
    if (!fax) return IsFax(pdev) ? -1 : 0;
    fax->coverOnly = Effective(pdev, setting::kFaxCoverOnly) == 1;
    fax->coverSheet = Effective(pdev, setting::kFaxCoverSheet) == 1;
    fax->coverType = !fax->coverSheet                          ? kFaxNoCover
                     : Effective(pdev, setting::kFaxCoverKind) ? kFaxCoverDocumentName
                                                               : kFaxCoverForm;
    fax->destinationCount = static_cast<WORD>(Effective(pdev, setting::kFaxDestinationCount));
    // The send list keeps at most this many entries; the destinations past them are the ones
    // the list left out. The header checks the count against the list's, so the job's settings
    // say so too.
    if (fax->destinationCount > kMaxFaxAddresses) {
        Trc_Printf(u"The fax has %u destinations: those after the first %u are left out",
                   static_cast<unsigned>(fax->destinationCount),
                   static_cast<unsigned>(kMaxFaxAddresses));
        fax->destinationCount = static_cast<WORD>(kMaxFaxAddresses);
        for (void* container :
             {static_cast<void*>(pdev->settings), static_cast<void*>(pdev->jobSettings)}) {
            WORD type = 0;
            LONG size = 0;
            ULONGLONG value = 0;
            if (Rdr_DmaGetValue(setting::kFaxDestinationCount, container, pdev->printerData, &type,
                                &size, &value) != 0)
                return -1;
            value = kMaxFaxAddresses;
            if (Rdr_DmaSetValue(setting::kFaxDestinationCount, container, pdev->printerData, type,
                                size, &value) != 0)
                return -1;
        }
    }
    fax->oneJobPerDestination = Effective(pdev, setting::kFaxOneJobForAll) == 0 &&
                                fax->destinationCount >= 2 && fax->coverSheet && !fax->coverOnly;
    fax->delayedSend = Effective(pdev, setting::kFaxTimeSwitch) == 1;
    return 0;
}

int Rdr_TakeFaxDestinations(Pdev* pdev, DWORD length, const void* block) {
    if (!IsFax(pdev)) return 0;
    if (Rdr_LoadFaxOptions(pdev) != 0) return -1;
    FaxDestinations* fax = pdev->faxDestinations;
    if (fax->sendList) Fax_FreeSendList(fax->sendList);
    fax->sendList = Fax_GetSendList(pdev->printer, nullptr, length, static_cast<const BYTE*>(block),
                                    &fax->entries);
    if (!fax->sendList) fax->entries = 0;
    fax->sendListRefused = fax->sendList ? 0 : 1;
    return fax->sendList ? 0 : -1;
}

int Rdr_FaxSendListMissing(Pdev* pdev) {
    const FaxDestinations* fax = IsFax(pdev) ? pdev->faxDestinations : nullptr;
    // The interface library pushes no list it cannot take from the printer's store, so a list
    // that never came is as untrustworthy as one refused.
    return fax && (fax->sendListRefused || (!fax->sendList && fax->destinationCount > 0)) ? 1 : 0;
}

int Rdr_GetFaxRecipient(Pdev* pdev, WORD i, FaxRecipient* recipient) {
    const FaxDestinations* fax = IsFax(pdev) ? pdev->faxDestinations : nullptr;
    if (!fax || !fax->sendList || !recipient || i >= fax->entries) return -1;
    BYTE head[kFaxListHeadBytes];
    if (!Fax_CopySendListEntry(fax->sendList, i, recipient->entry) ||
        !Fax_CopySendListHeader(fax->sendList, head))
        return -1;
    std::memcpy(recipient->shortHead, head + kFaxShortHeadOffset, sizeof recipient->shortHead);
    std::memcpy(recipient->longHead, head + kFaxLongHeadOffset, sizeof recipient->longHead);
    // The head's texts are whole strings on the cover however the block ended them.
    recipient->shortHead[kFaxShortHeadChars - 1] = 0;
    recipient->longHead[kFaxLongHeadChars - 1] = 0;
    return 0;
}

int Rdr_FreeFaxData(Pdev* pdev) {
    if (!pdev || !pdev->faxDestinations) return 0;
    FaxDestinations* fax = pdev->faxDestinations;
    const int freed = fax->sendList ? Fax_FreeSendList(fax->sendList) : 1;
    GlobalFree(fax);
    pdev->faxDestinations = nullptr;
    return freed ? 0 : -1;
}

int Rdr_FaxSendsPerDestination(Pdev* pdev) {
    const FaxDestinations* fax = IsFax(pdev) ? pdev->faxDestinations : nullptr;
    return fax && fax->oneJobPerDestination ? 1 : 0;
}

int Rdr_FaxCoverOnly(Pdev* pdev) {
    const FaxDestinations* fax = IsFax(pdev) ? pdev->faxDestinations : nullptr;
    return fax && fax->coverOnly ? 1 : 0;
}

int Rdr_FaxHeaderRange(Pdev* pdev, WORD destination, FaxDestinationRange* range) {
    const FaxDestinations* fax = IsFax(pdev) ? pdev->faxDestinations : nullptr;
    if (!fax || !fax->sendList || !range || fax->destinationCount == 0) return 0;
    range->sendList = fax->sendList;
    if (fax->oneJobPerDestination) {
        range->first = range->last = destination;
    } else {
        range->first = 0;
        range->last = static_cast<WORD>(fax->destinationCount - 1);
    }
    return 1;
}

int Rdr_FaxJobWords(Pdev* pdev, DWORD* destinationMode, DWORD* delayedSend) {
    const FaxDestinations* fax = IsFax(pdev) ? pdev->faxDestinations : nullptr;
    if (!fax) return 0;
    // Either way the job is a fax: the job information reports it so.
    if (destinationMode)
        *destinationMode = fax->oneJobPerDestination ? kModeEachDestination : kModeAllDestinations;
    if (delayedSend) *delayedSend = static_cast<DWORD>(fax->delayedSend);
    return 1;
}

// The fax data of a direct-fax Pdev: the send list that the interface library hands over
// (RendererEscape 0x5024), the fax options of the job and the recipient record of a
// destination. Every job of a fax model is sent as a fax to these destinations.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/jobheader/fax_attributes.h"
#include "render/device/job_options.h"

struct Pdev;
struct FaxDestinationRange;

// The head texts of a send list, wide, at their byte offsets in its head.
inline constexpr DWORD kFaxShortHeadOffset = 18;
inline constexpr DWORD kFaxShortHeadChars = 41;
inline constexpr DWORD kFaxLongHeadOffset = 100;
inline constexpr DWORD kFaxLongHeadChars = 671;
static_assert(kFaxShortHeadOffset + 2 * kFaxShortHeadChars <= kFaxLongHeadOffset);
static_assert(kFaxLongHeadOffset + 2 * kFaxLongHeadChars == kFaxListHeadBytes);

// Fields of a FaxAddressEntry that the cover reads besides those of the header's lines.
namespace fax_entry {
inline constexpr DWORD kName = 262;
inline constexpr DWORD kNameChars = 41;
inline constexpr DWORD kCompany = 344;
inline constexpr DWORD kCompanyChars = 83;
static_assert(kLine + 2 == kName && kName + 2 * kNameChars == kCompany);
static_assert(kCompany + 2 * kCompanyChars == kItem3Code);
}  // namespace fax_entry

// One destination of the cover: its address entry and the two head texts of the send list.
struct FaxRecipient {
    BYTE entry[kFaxEntryBytes];
    WCHAR shortHead[kFaxShortHeadChars];
    WCHAR longHead[kFaxLongHeadChars];
};
static_assert(offsetof(FaxRecipient, shortHead) == 742);
static_assert(offsetof(FaxRecipient, longHead) == 824 && sizeof(FaxRecipient) == 2166);

// Cover types.
inline constexpr LONG kFaxNoCover = 0;
inline constexpr LONG kFaxCoverForm = 1;          // the model's ready-made cover form
inline constexpr LONG kFaxCoverDocumentName = 2;  // the document-name record, the A4 paper

// The fax data of a Pdev: process memory, so that a reset moves it to the next Pdev.
struct FaxDestinations {
    BYTE* sendList;        // the "DFAX001" block taken from the escape; null: none
    WORD entries;          // of the send list
    LONG sendListRefused;  // the last send list handed over could not be taken
    LONG coverOnly;
    LONG coverSheet;
    LONG coverType;
    WORD destinationCount;
    LONG oneJobPerDestination;
    LONG delayedSend;  // setting 1800, read by the job information
    // The output paper of the first destination, which every later cover takes.
    PaperBlock firstPaper;
    BYTE firstMediaSize;
    FLOAT firstCustomSize[2];
};

// The Pdev's fax data, made on first use; null when memory is short or not a fax Pdev.
FaxDestinations* Rdr_FaxData(Pdev* pdev);
int Rdr_LoadFaxOptions(Pdev* pdev);
// 0 (also for a Pdev that is not a direct fax), or -1 when the block is no valid send list.
int Rdr_TakeFaxDestinations(Pdev* pdev, DWORD length, const void* block);
// 0, or -1 when destination i is not in the send list.
int Rdr_GetFaxRecipient(Pdev* pdev, WORD i, FaxRecipient* recipient);
int Rdr_FreeFaxData(Pdev* pdev);
// 1 when the send list handed over for a direct-fax job could not be taken, or when the job
// names destinations and none came: the job has no destinations it can trust and must not
// print.
int Rdr_FaxSendListMissing(Pdev* pdev);
// 1 for a direct-fax job sent once per destination (its pages are held for the loop).
int Rdr_FaxSendsPerDestination(Pdev* pdev);
// 1 for a direct-fax job that is its cover page alone.
int Rdr_FaxCoverOnly(Pdev* pdev);
// The fax destinations the header carries; 0 for a job that is not a direct fax.
int Rdr_FaxHeaderRange(Pdev* pdev, WORD destination, FaxDestinationRange* range);
// The direct-fax data the job information reports: nonzero when the job has it, with its
// destination mode and delayed-send words.
int Rdr_FaxJobWords(Pdev* pdev, DWORD* destinationMode, DWORD* delayedSend);

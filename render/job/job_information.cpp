// The job information of the renderer's job state. A page record is made when its BeginPage is
// written, so a held page is recorded at its replay with the colour decided by then; the sheet
// size is the output paper's, which is what the BeginPage's media size names. The per-sheet
// duplex value is not tracked here, so every page takes the job's binding.
#include "render/job/job_information.h"

#include <cstdio>
#include <cstring>

#include "core/jobheader/job_info.h"
#include "core/model/model_defaults.h"
#include "core/services/capability_bits.h"
#include "render/device/fax_data.h"
#include "render/device/pdev.h"
#include "render/output/page_group.h"

namespace {

// Translates the Pdev's job options, page setup and counters into the values of the job
// information writer, which lives in pdev->jobInfo. Rdr_JobInfoCreate makes the writer,
// Rdr_JobInfoAddPage adds page records while the job runs, and Rdr_JobInfoSetJobItems fills in the
// job-wide items before Rdr_JobInfoWritePiece hands the text out piece by piece. The small mapping
// functions at the top choose the reported value for each setting. Rdr_FillBookletAttr stands
// apart: it patches a prepared header in memory and does not touch the writer.
constexpr DWORD kInitialPages = 10;
constexpr DWORD kPageGrowth = 10;
constexpr LONG kReportBlank = 0;
constexpr LONG kReportMonochrome = 1;
constexpr DWORD kFaxToEveryDestination = 1;

struct KindValue {
    LONG kind;
    DWORD value;
};
constexpr KindValue kStoredJobTypes[] = {{kJobSecure, kJifStoredSecurity},
                                         {kJobProof, kJifStoredProof},
                                         {kJobBox, kJifStoredPersonalBox}};

DWORD StoredJobType(LONG kind) {
    for (const KindValue& k : kStoredJobTypes)
        if (k.kind == kind) return k.value;
    // A kind outside the table, an ordinary print included, is reported as immediate.
    return kJifStoredImmediate;
}

LONG SidesOfBinding(LONG binding) {
    if (binding == kBindingShortEdge) return kJifSidesTumble;
    if (binding == kBindingLongEdge) return kJifSidesDuplex;
    return kJifSidesSimplex;
}

// A booklet is reported as tumble whatever binding the page setup holds.
LONG SidesOfJob(const Pdev* pdev) {
    return pdev->jobOptions.booklet ? kJifSidesTumble
                                    : SidesOfBinding(pdev->pageSetup.duplexBinding);
}

// BOOKLETTYPE and its threshold.
void BookletType(const JobOptions& o, DWORD* type, DWORD* threshold) {
    *type = kJifNoBooklet;
    *threshold = 1;
    // Without a booklet the defaults set above stand: no booklet and a threshold of 1.
    if (!o.booklet) return;
    switch (o.signatureMode) {
        case kOneBooklet:
            *type = kJifBookletNoneDivide;
            break;
        case kSubBooklets:
            *type = kJifBookletAutoDivide;
            *threshold = o.sheetsPerSignature;
            break;
        case kSignatures:
            *type = kJifBookletManualDivide;
            *threshold = o.sheetsPerSignature;
            break;
        // An unknown signature mode is reported as no booklet, even in a booklet job.
        default:
            break;
    }
}

LONG PageMode(const Pdev* pdev) {
    // Blank is tested before the job's colour mode, so an empty page of a colour job still counts
    // as empty.
    if (pdev->pageColourReport == kReportBlank) return kJifModeEmpty;
    switch (pdev->jobOptions.colourMode) {
        case kColourColour:
            return kJifModeColor;
        case kColourMonochrome:
            return kJifModeMonochrome;
        case kColourPerPage:
            // With colour chosen per page, a page is reported as colour only if its report is not
            // monochrome and the job state says colour as well.
            if (pdev->pageColourReport == kReportMonochrome) return kJifModeMonochrome;
            return pdev->jobState.pageColourState == kPageColour ? kJifModeColor
                                                                 : kJifModeMonochrome;
        default:
            return kJifModeUnknown;
    }
}

}  // namespace

int Rdr_JobInfoCreate(Pdev* pdev) {
    if (!pdev) return -1;
    // An existing writer is kept together with the pages it has recorded, so a repeated call does
    // not start over.
    if (!pdev->jobInfo) pdev->jobInfo = Jif_Create(kInitialPages, kPageGrowth);
    if (!pdev->jobInfo) return -1;
    Jif_SetLineEnd(pdev->jobInfo, 0);
    return 0;
}

void Rdr_JobInfoDestroy(Pdev* pdev) {
    if (!pdev) return;
    Jif_Destroy(pdev->jobInfo);
    // With the pointer cleared, the other functions return -1 and a later create makes a fresh
    // writer.
    pdev->jobInfo = nullptr;
}

DWORD Rdr_JobInfoBufferSize() {
    return kJobInfoPieceBytes;
}

// The buffer's size is not passed in, so the caller must provide the full kJobInfoPieceBytes. Call
// again with the same writer until `more` comes back 0.
int Rdr_JobInfoWritePiece(Pdev* pdev, char* buffer, int* more) {
    if (!pdev || !pdev->jobInfo || !buffer || !more) return -1;
    WORD status = 0;
    return static_cast<int>(Jif_Write(pdev->jobInfo, buffer, kJobInfoPieceBytes, more, &status));
}

int Rdr_JobInfoSetJobItems(Pdev* pdev) {
    JobInfoWriter* writer = pdev ? pdev->jobInfo : nullptr;
    if (!writer) return -1;
    const JobOptions& o = pdev->jobOptions;
    const DWORD v = o.interfaceVersion;
    char version[16];
    // The version is packed one byte a part and the top byte is ignored: 0x010203 becomes "1.2.3".
    // The longest text, "255.255.255", fits the buffer.
    std::snprintf(version, sizeof version, "%u.%u.%u", static_cast<unsigned>((v >> 16) & 0xFF),
                  static_cast<unsigned>((v >> 8) & 0xFF), static_cast<unsigned>(v & 0xFF));
    Jif_SetPdlType(writer, kJifPdlPclXl, version);

    DWORD faxMode = 0, faxDelayed = 0;
    const bool fax = Rdr_FaxJobWords(pdev, &faxMode, &faxDelayed) != 0;
    LONG jobType = kJifJobPrint;
    // Form creation outranks fax. A fax in kFaxToEveryDestination mode stays a print job unless
    // the job type itself is fax.
    if (o.formCreation) {
        jobType = kJifJobFormRegistration;
    } else if ((fax && faxMode != kFaxToEveryDestination) || o.jobType == kJobFax) {
        jobType = kJifJobDirectFax;
    }
    Jif_SetJobType(writer, jobType);
    // A delayed fax is reported as delayed before the job's own stored kind is looked at.
    Jif_SetItem(writer, kJifStoredJobType,
                fax && faxDelayed ? kJifStoredDelay : StoredJobType(o.jobType));

    // The copy count goes into one of the two items and the other stays 1, so the copies are not
    // multiplied. Three collated copies give 3 and 1, three uncollated ones 1 and 3; a proof job
    // counts as collated. With driverCopies set both stay 1.
    DWORD jobCopies = 1, pageCopies = 1;
    if (!o.driverCopies) {
        if (o.collate || o.jobType == kJobProof)
            jobCopies = o.copies;
        else
            pageCopies = o.copies;
    }
    Jif_SetItem(writer, kJifJobCopies, jobCopies);
    Jif_SetItem(writer, kJifPageCopies, pageCopies);
    Jif_SetItem(writer, kJifDuplexType, static_cast<DWORD>(SidesOfJob(pdev)));
    Jif_SetItem(writer, kJifNup, pdev->pageSetup.nupCount);
    // A poster of 2 rows by 3 columns is reported as 6, and a job without one as 1.
    Jif_SetItem(writer, kJifPoster,
                o.poster ? static_cast<DWORD>(o.posterRows) * o.posterColumns : 1);
    DWORD booklet = 0, threshold = 0;
    BookletType(o, &booklet, &threshold);
    Jif_SetItem(writer, kJifBookletType, booklet, threshold);
    Jif_SetItem(writer, kJifPageOrder, o.reverseOrder ? kJifLastToFirst : kJifFirstToLast);
    // Only the values 1 and 2 pass through; anything else is reported as 0.
    Jif_SetItem(writer, kJifSlipSheet,
                o.option1313 == 1 || o.option1313 == 2 ? static_cast<DWORD>(o.option1313) : 0);
    Jif_SetItem(writer, kJifTonerSave, o.option1320 ? 1 : 0);
    // Both counters are read as they stand now, so a call before the last page would report too
    // few.
    Jif_SetItem(writer, kJifLogicalPages, pdev->jobState.logicalPages);
    Jif_SetItem(writer, kJifEstimatedSheets, pdev->jobState.sheetsDone);
    return 0;
}

int Rdr_JobInfoAddPage(Pdev* pdev, BOOL customSize) {
    JobInfoWriter* writer = pdev ? pdev->jobInfo : nullptr;
    if (!writer) return -1;
    // A form file is one page, whatever the job drew to make it.
    if (pdev->jobOptions.formCreation && Jif_GetWriterPageCount(writer) > 0) return 0;
    // The record must exist first, because the setters below take no page index.
    if (!Jif_AddPage(writer)) return -1;
    const PaperBlock& sheet = pdev->pageSetup.outputPaper;
    char size[kJifSizeChars + 1];
    Jif_FormatPageSize(sheet.width, sheet.length, customSize ? 1 : 0, size);
    Jif_SetPageSize(writer, size);
    const LONG mode = PageMode(pdev);
    Jif_SetPageField(writer, kJifFieldMode, mode);
    // The colour count is given only for a colour page of a job that counts colours, otherwise 0.
    Jif_SetPageField(
        writer, kJifFieldColors,
        pdev->jobOptions.colourCounting && mode == kJifModeColor ? pdev->pageColourCount : 0);
    Jif_SetPageField(writer, kJifFieldInTray,
                     static_cast<LONG>(Jif_InTrayNumber(pdev->beginPageTray)));
    Jif_SetPageField(writer, kJifFieldDuplex, SidesOfJob(pdev));
    return 0;
}

int Rdr_FillBookletAttr(ModelFile* model, ModelFile*, WORD value, DWORD offset, BYTE* header,
                        DWORD length) {
    // Offset 0 means no placeholder and counts as success, so the header may be null in that case.
    if (offset == 0) return 1;
    if (!header || offset >= length) return 0;
    constexpr DWORD kBitWrappedAttributes = kCapabilityBitForm + 18;
    DWORD words[2] = {};
    Ddd_GetCapabilityBits(model, words);
    const bool wrapped = Ddd_TestCapabilityBit(words, kBitWrappedAttributes) != 0;
    char text[48];
    // For a value of 12 the plain form takes 8 characters and the wrapped one 27. Five digits, the
    // most a WORD needs, still fit the buffer.
    const int n =
        std::snprintf(text, sizeof text, wrapped ? "@PJL SET JOBATTR=\"@BKTP=%u\"" : "@BKTP=%u",
                      static_cast<unsigned>(value));
    // Only the placeholder's own spaces are written over, never the header around them.
    DWORD spaces = 0;
    while (offset + spaces < length && header[offset + spaces] == ' ')
        ++spaces;
    // Nothing has been written yet at this point, so a refused header stays as it was. A plain
    // "@BKTP=12" needs 8 spaces; of 10, the last two remain.
    if (n <= 0 || static_cast<DWORD>(n) > spaces) return 0;
    // Only the n characters are copied, since a terminating zero would overwrite the byte after
    // them.
    std::memcpy(header + offset, text, static_cast<size_t>(n));
    return 1;
}

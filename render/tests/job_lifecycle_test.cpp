// A print job through the document entry points on a Pdev of the sample printer: what reaches
// the spool job, decoded with the project's stream reader, for plain, empty, aborted and failed
// documents.
#include <gtest/gtest.h>

#include <algorithm>

#include "file_size_limit.h"
#include "job_pdev.h"
#include "plat/clock.h"
#include "plat/script.h"
#include "render/device/page_colour.h"
#include "render/document/job_lifecycle.h"
#include "render/draw/draw_port.h"
#include "render/job/job_output.h"
#include "render/job/job_stream.h"
#include "render/page/page_events.h"
#include "render/page/page_form.h"
#include "render/page/page_replay.h"

namespace {

using Ops = std::vector<std::string>;

// One empty page of the sample's defaults: its colour is decided per page, so the page is held
// until its end and goes out with its colour declaration before its BeginPage.
const Ops kEmptyPage = {"Comment KVPC=01",
                        "BeginPage",
                        "PushGS",
                        "Comment StartPage",
                        "SetPageRotation",
                        "SetPageDefaultCTM",
                        "SetPageOrigin",
                        "SetPageScale",
                        "SetPageRotation",
                        "Comment KVSR=00",
                        "Comment EndPage of Logical",
                        "EndPage",
                        "Comment EndPage of Physical"};

Ops Job(const std::vector<Ops>& pages) {
    Ops ops = {"BeginSession", "OpenDataSource", "Comment [Report][LPT1:]"};
    for (const Ops& page : pages)
        ops.insert(ops.end(), page.begin(), page.end());
    ops.insert(ops.end(), {"Comment EndJob", "CloseDataSource", "EndSession"});
    return ops;
}

class JobLifecycle : public JobPdevTest {};

TEST_F(JobLifecycle, EmptyPagesStillMakeAJob) {
    ASSERT_TRUE(StartDocument());
    EXPECT_TRUE(JobBytes().empty());  // nothing is written at the document start
    ASSERT_TRUE(Page());
    EXPECT_FALSE(JobBytes().empty());
    ASSERT_TRUE(Page());
    ASSERT_TRUE(EndDocument());
    const XldStream stream = Decoded();
    EXPECT_EQ(Sequence(stream), Job({kEmptyPage, kEmptyPage}));
    ASSERT_EQ(stream.headers.size(), 1u);
    EXPECT_EQ(stream.headers[0], ") HP-PCL XL;2;1;KVRQL2-0.0.0,WINNT-6.1,RQL2DRV-2.6.12.1");
    ASSERT_GE(stream.pjl.size(), 3u);
    EXPECT_EQ(stream.pjl.front(), "@PJL JOB MODE=PRINTER");
    // The header ends by entering PCL XL; after the stream, the job information of the two A4
    // pages (drawn on by nothing, so monochrome, from the automatic tray) and the end of job.
    const auto enter = std::find(stream.pjl.begin(), stream.pjl.end(), "@PJL ENTER LANGUAGE=PCLXL");
    ASSERT_NE(enter, stream.pjl.end());
    std::string end;
    for (auto line = enter + 1; line != stream.pjl.end(); ++line)
        end += *line + "\n";
    const std::string info = "@PJL COMMENT KVJOBINFO ";
    const std::string page =
        info + "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]:" + "DUPLEX[SIMPLEX]\n";
    EXPECT_EQ(end, info + "VERSION=1.1.0\n" + info + "BEGIN\n" + info +
                       "PDLTYPE=PDL[PCLXL]:VERSION[0.0.0]\n" + info + "JOBTYPE=PRINT\n" + info +
                       "STOREDJOBTYPE=IMMEDIATE\n" + info + "JOBCOPIES=1\n" + info +
                       "PAGECOPIES=1\n" + info + "DUPLEXTYPE=SIMPLEX\n" + info + "NUP=1\n" + info +
                       "POSTER=1\n" + info + "BOOKLETTYPE=TYPE[NOBOOKLET]\n" + info +
                       "PAGEORDER=1TON\n" + info + "SLIPSHEET=NOSLIPSHEET\n" + info +
                       "TONERSAVE=OFF\n" + info + "PHYSICALPAGES=2\n" + info + "LOGICALPAGES=2\n" +
                       info + "ESTIMATEDSHEETS=2\n" + info + "PAGEINFOBEGIN\n" + page + page +
                       info + "PAGEINFOEND\n" + info + "END\n@PJL EOJ\n");
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, 0u);
}

// Each physical page of the stream: 'B' for an inserted blank page (its "KVCC=00" before its
// EndPage), 'C' for a content page.
std::string PageKinds(const Ops& ops) {
    std::string kinds;
    bool blank = false;
    for (const std::string& op : ops) {
        if (op == "Comment KVCC=00") blank = true;
        if (op == "EndPage") {
            kinds += blank ? 'B' : 'C';
            blank = false;
        }
    }
    return kinds;
}

TEST_F(JobLifecycle, ADocumentWithoutPagesWritesNothing) {
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(EndDocument());
    EXPECT_TRUE(JobBytes().empty());
    EXPECT_EQ(pdev_->xl.output, nullptr);  // destroyed with the job
}

TEST_F(JobLifecycle, ASecondStartPageChangesNothing) {
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    const DWORD flags = pdev_->ddiFlags;
    EXPECT_TRUE(Rdr_StartPage(&surface_));
    EXPECT_EQ(pdev_->ddiFlags, flags);
    ASSERT_TRUE(Rdr_SendPage(&surface_));
    ASSERT_TRUE(EndDocument());
    EXPECT_EQ(PageKinds(Sequence(Decoded())), "C");
}

TEST_F(JobLifecycle, AnAbortedDocumentIsTakenBackAndRefusesDrawing) {
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Page(true));
    ASSERT_TRUE(Page(true));
    EXPECT_TRUE(EndDocument(kEndDocAbort));
    EXPECT_TRUE(Jobs().empty());  // no job end written: the spool job is gone
    EXPECT_EQ(Rdr_EnsurePageStarted(pdev_), -1);
    EXPECT_EQ(pdev_->ddiFlags & kPdevDdiFailed, 0u);
}

// A write the spooler refuses leaves a hole: the job is aborted, the document end answers
// FALSE and the spool job is cancelled, so nothing of it reaches the printer.
TEST_F(JobLifecycle, AFailedWriteFailsTheJobAndCancelsIt) {
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Page(true));
    ASSERT_EQ(Out_Flush(pdev_->xl.output), 0);
    HANDLE withoutJob = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &withoutJob, nullptr));
    pdev_->xl.output->spoolJob = withoutJob;  // its writes fail: no document was started on it
    EXPECT_TRUE(Page(true));                  // buffered: the failure shows when the bytes go out
    EXPECT_FALSE(Rdr_EndDoc(&surface_, 0));
    EXPECT_TRUE(Jobs().empty());
    ClosePrinter(withoutJob);
}

TEST_F(JobLifecycle, AFailedWriteAbortsTheJobAtTheNextPage) {
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Page(true));
    ASSERT_EQ(Out_Flush(pdev_->xl.output), 0);
    HANDLE withoutJob = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &withoutJob, nullptr));
    pdev_->xl.output->spoolJob = withoutJob;
    const std::vector<BYTE> big(4096, 0);
    EXPECT_EQ(Out_Write(pdev_->xl.output, static_cast<DWORD>(big.size()), big.data()), -1);
    EXPECT_FALSE(Page(true));
    EXPECT_EQ(pdev_->jobState.jobFlags & kJobAborted, kJobAborted);
    EXPECT_TRUE(Jobs().empty());
    EXPECT_FALSE(Rdr_EndDoc(&surface_, 0));
    ClosePrinter(withoutJob);
}

// The page held until its colour is known goes to the page store's temporary file, logged under
// the model's own registry key.
TEST_F(JobLifecycle, TheStoredPageIsLoggedUnderTheModelsKey) {
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    ASSERT_EQ(Rdr_EnsurePageStarted(pdev_), 0);
    std::u16string key = u"Software\\VQ\\P 5000_X-1\\TempFile\\";
    ASSERT_NE(pdev_->xl.output->storeFile.path[0], 0);
    for (const WCHAR* c = pdev_->xl.output->storeFile.path; *c; ++c)
        key += *c == u'\\' ? u'/' : *c;
    HKEY entry = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &entry), ERROR_SUCCESS);
    RegCloseKey(entry);
}

// A full disk with nobody to answer the disk-full box: the stored page cannot be written, the
// write is given up after a few tries, and the job fails and is cancelled.
TEST_F(JobLifecycle, AFullDiskWithNobodyToAnswerFailsTheJobAndCancelsIt) {
    // On the virtual clock the pauses between the tries cost no time.
    plat::UseVirtualClock(SYSTEMTIME{2024, 3, 0, 5, 14, 7, 9, 0});
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    ASSERT_EQ(Rdr_EnsurePageStarted(pdev_), 0);
    const std::vector<BYTE> band(2000000, 0);
    // Should a box be shown after all, these answers end the retries instead of the test.
    plat::SetMessageBoxAnswers({IDOK, IDCANCEL});
    {
        FileSizeLimit full(1000000);
        EXPECT_EQ(Rdr_WriteJobBytes(pdev_, static_cast<DWORD>(band.size()), band.data()), -1);
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_FALSE(Rdr_SendPage(&surface_));
    EXPECT_FALSE(Rdr_EndDoc(&surface_, 0));
    EXPECT_TRUE(Jobs().empty());
}

// Four up: six pages make two sheets; the second is closed at the document end.
TEST_F(JobLifecycle, AnNupSheetLeftOpenIsEndedWithItsNote) {
    SetNumber(setting::kNupCount, 4);
    ASSERT_TRUE(StartDocument());
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Page());
    ASSERT_TRUE(EndDocument());
    const Ops ops = Sequence(Decoded());
    EXPECT_EQ(PageKinds(ops), "CC");
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "Comment StartPage"), 6);
    const auto left = std::find(ops.begin(), ops.end(), "Comment EndJob with left Nup");
    ASSERT_NE(left, ops.end());
    EXPECT_EQ(*(left - 1), "Comment EndPage of Logical");  // the sixth page, then the sheet
    EXPECT_EQ(*(left + 1), "EndPage");
}

// Inserts are placed by physical page number: an insert at 3 comes before the third physical
// page, with a blank back on a duplex job; the front cover's two blank sides and a dropped
// blank page count alike: neither is a physical page of the document.
TEST_F(JobLifecycle, DuplexInsertsCoversAndSkippedPagesCountAlike) {
    SetNumber(setting::kDuplex, 2);
    SetNumber(setting::kBanner, 2);  // a front cover with its own blank back
    SetNumber(setting::kBannerTray, 1);
    const DWORD skip = 1;
    ASSERT_EQ(Ddm_SetValueOfType(pdev_->settings, pdev_->printerData, setting::kSkipBlankPages,
                                 kDdmFlag32, skip),
              0);
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Page(true));  // output begins here: the job's inserts are known from now on
    pdev_->jobOptions.insertSheets = 1;
    pdev_->jobOptions.insertSheetTray = 1;
    pdev_->jobOptions.insertSheetPositions[0] = 3;
    ASSERT_TRUE(Page(false));  // dropped
    ASSERT_TRUE(Page(true));
    ASSERT_TRUE(Page(true));
    ASSERT_TRUE(Page(true));
    ASSERT_TRUE(EndDocument());
    EXPECT_EQ(PageKinds(Sequence(Decoded())), "BBCCBBCC");
    EXPECT_EQ(pdev_->jobOptions.insertSheetPositions[0], 0);  // fired once
}

TEST_F(JobLifecycle, SkippedBlankPagesLeaveNoTrace) {
    const DWORD skip = 1;
    ASSERT_EQ(Ddm_SetValueOfType(pdev_->settings, pdev_->printerData, setting::kSkipBlankPages,
                                 kDdmFlag32, skip),
              0);
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Page(false));
    ASSERT_TRUE(Page(true));
    ASSERT_TRUE(Page(false));
    ASSERT_TRUE(EndDocument());
    EXPECT_EQ(Sequence(Decoded()), Job({kEmptyPage}));
}

// A page whose colour is found while it is drawn goes out at once, declared colour.
TEST_F(JobLifecycle, APageTurnsColourAsSoonAsItsColourIsFound) {
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    ASSERT_EQ(Rdr_EnsurePageStarted(pdev_), 0);
    EXPECT_EQ(Out_HasSpoolJob(pdev_->xl.output), 1);
    EXPECT_EQ(pdev_->xl.output->mode, kOutPageStore);  // held until its colour is known
    const PageColourState colour = Rdr_PageColourOf(pdev_);
    ASSERT_EQ(Rdr_MarkPageColour(&colour), 0);
    ASSERT_EQ(Rdr_EnsurePageStarted(pdev_), 0);
    EXPECT_EQ(pdev_->xl.output->mode, kOutPrinter);
    ASSERT_TRUE(Rdr_SendPage(&surface_));
    ASSERT_TRUE(EndDocument());
    Ops page = kEmptyPage;
    page[0] = "Comment KVPC=03";
    EXPECT_EQ(Sequence(Decoded()), Job({page}));
}

TEST_F(JobLifecycle, EventNotesCarryWhatTheirFlagsAsk) {
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    ASSERT_EQ(Rdr_EnsurePageStarted(pdev_), 0);
    ASSERT_EQ(Rdr_WriteEventNote(pdev_, u"plain", 0), 0);
    ASSERT_EQ(Rdr_NoteEvent(pdev_, kEventSkipBackface), 0);
    EXPECT_EQ(Rdr_NoteEvent(pdev_, 5), -1);
    ASSERT_TRUE(Rdr_SendPage(&surface_));
    ASSERT_TRUE(EndDocument());
    std::vector<std::string> notes;
    for (const XldOperator& op : Decoded().operators)
        if (const XldValue* text = op.Find(xlattr::CommentData)) notes.push_back(text->Text());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "\"plain\""), notes.end());
    const auto skip = std::find_if(notes.begin(), notes.end(), [](const std::string& n) {
        return n.find("skip backface of duplex") != std::string::npos;
    });
    ASSERT_NE(skip, notes.end());
    EXPECT_EQ(skip->rfind("\"[", 0), 0u);  // the elapsed milliseconds first
    EXPECT_NE(skip->find("ms]skip backface of duplex\""), std::string::npos);
}

struct VersionCase {
    LONG setting;
    const char* header;
};

TEST_F(JobLifecycle, TheStreamHeaderNamesTheInterfaceVersion) {
    const VersionCase cases[] = {
        {0x1FF0000, ") HP-PCL XL;2;1;KVRQL2-0.0.0,WINNT-6.1,RQL2DRV-2.6.12.1"},
        {0x2008005, ") HP-PCL XL;2;1;KVRQL2-0.128.5,WINNT-6.1,RQL2DRV-2.6.12.1"},
        {0x3000000, ") HP-PCL XL;2;1;KVRQL2-1.0.0,WINNT-6.1,RQL2DRV-2.6.12.1"},
    };
    for (const VersionCase& c : cases) {
        SetNumber(setting::kInterfaceVersion, c.setting);
        pdev_->xl.output = Out_CreateChannel(nullptr);
        ASSERT_EQ(Out_OpenOnPrinter(pdev_->xl.output, printer_), 0);
        ASSERT_EQ(Out_BeginFileOutput(pdev_->xl.output, u"C:\\header.bin", nullptr, TRUE), 0);
        ASSERT_EQ(Rdr_WriteStreamHeader(pdev_), 0);
        ASSERT_EQ(Out_EndFileOutput(pdev_->xl.output, nullptr), 0);
        Out_Close(pdev_->xl.output);
        Out_DestroyChannel(pdev_->xl.output);
        pdev_->xl.output = nullptr;
        EXPECT_EQ(ReadDriveFile("header.bin"), std::string(c.header) + "\n") << c.setting;
    }
}

}  // namespace

namespace {

// A booklet's side carries the form overlay at its replay: the form's stream is defined before
// the side's BeginPage and executed after it, since the held pages of a booklet are imposed in
// another order than they were drawn.
TEST_F(JobLifecycle, ABookletSideDefinesAndExecutesTheFormAtItsReplay) {
    SetNumber(setting::kReverseOrder, 1);
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Page(true));
    const std::u16string name = u"Letterhead";
    const WCHAR* text = name.c_str();
    ASSERT_EQ(Ddm_SetValue(setting::kFormsFolder, pdev_->jobSettings, pdev_->printerData, kDdmText,
                           static_cast<LONG>((name.size() + 1) * sizeof(WCHAR)), &text),
              0);
    // The form file where the forms folder puts it.
    WCHAR* path = Rdr_BuildFormPath(u"Letterhead");
    ASSERT_NE(path, nullptr);
    HANDLE form =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    GlobalFree(path);
    ASSERT_NE(form, INVALID_HANDLE_VALUE);
    const std::string stream = ") HP-PCL XL;2;1;Letterhead\n";
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(form, stream.data(), static_cast<DWORD>(stream.size()), &written, nullptr));
    CloseHandle(form);
    ASSERT_EQ(Out_Flush(pdev_->xl.output), 0);
    const size_t before = JobBytes().size();
    JobOptions& options = pdev_->jobOptions;
    options.booklet = options.formOverlay = 1;
    ASSERT_EQ(Rdr_ReplayStoredPage(pdev_, 0, kReplayBeginPage | kReplayEndPage, nullptr,
                                   kNoPartnerPage, options.colourMode, kNoTrayOverride),
              0);
    ASSERT_EQ(Out_Flush(pdev_->xl.output), 0);
    options.booklet = options.formOverlay = 0;
    const std::vector<BYTE> all = JobBytes();
    XldStream side;
    XldError fault;
    ASSERT_EQ(
        Xld_Decode(all.data() + before, all.size() - before, XldMode::Fragment, &side, &fault), 0)
        << fault.message;
    std::string seen;
    for (const XldOperator& op : side.operators) {
        const std::string line = Xld_FormatOperator(op);
        const std::string name = line.substr(0, line.find(' '));
        if (name == "BeginStream" || name == "ReadStream" || name == "EndStream" ||
            name == "BeginPage" || name == "ExecStream")
            seen += name + " ";
    }
    EXPECT_EQ(seen, "BeginStream ReadStream EndStream BeginPage ExecStream ");
    ASSERT_TRUE(EndDocument());
}

}  // namespace

namespace {

// A held page replays with the tray the replay names in place of its own, without its BeginPage
// when the flags leave it out, and never paired with itself.
TEST_F(JobLifecycle, AReplayTakesItsFlagsAndTrayOverride) {
    SetNumber(setting::kReverseOrder, 1);
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Page(true));
    const LONG mode = pdev_->jobOptions.colourMode;
    const auto replay = [&](DWORD flags, LONG partner, LONG tray) {
        EXPECT_EQ(Out_Flush(pdev_->xl.output), 0);
        const size_t before = JobBytes().size();
        const int result = Rdr_ReplayStoredPage(pdev_, 0, flags, nullptr, partner, mode, tray);
        EXPECT_EQ(Out_Flush(pdev_->xl.output), 0);
        const std::vector<BYTE> all = JobBytes();
        XldStream page;
        XldError fault;
        EXPECT_EQ(
            Xld_Decode(all.data() + before, all.size() - before, XldMode::Fragment, &page, &fault),
            0)
            << fault.message;
        std::vector<std::string> begins;
        for (const XldOperator& op : page.operators) {
            const std::string line = Xld_FormatOperator(op);
            if (line.rfind("BeginPage", 0) == 0) begins.push_back(line);
        }
        return std::make_pair(result, begins);
    };
    const auto own = replay(kReplayBeginPage, kNoPartnerPage, kNoTrayOverride);
    EXPECT_EQ(own.first, 0);
    ASSERT_EQ(own.second.size(), 1u);
    const auto moved = replay(kReplayBeginPage, kNoPartnerPage, 3);
    EXPECT_EQ(moved.first, 0);
    ASSERT_EQ(moved.second.size(), 1u);
    EXPECT_NE(moved.second[0].find("MediaSource:ubyte=3 "), std::string::npos) << moved.second[0];
    EXPECT_EQ(replay(0, kNoPartnerPage, kNoTrayOverride).second.size(), 0u);
    EXPECT_EQ(Rdr_ReplayStoredPage(pdev_, 0, kReplayBeginPage, nullptr, 0, mode, kNoTrayOverride),
              -1);
    ASSERT_TRUE(EndDocument());
}

}  // namespace

namespace {

// A held page's bytes are read back in pieces of sixteen kilobytes, each leaving together with
// what the channel's buffer holds: a replay of 7,000 bytes is one spool write and the flush that
// ends it, where pieces of a kilobyte made a write for every two or three.
TEST_F(JobLifecycle, AReplayedPageLeavesInFewWrites) {
    SetNumber(setting::kReverseOrder, 1);
    ASSERT_TRUE(StartDocument());
    ASSERT_TRUE(Rdr_StartPage(&surface_));
    ASSERT_EQ(Rdr_EnsurePageStarted(pdev_), 0);
    std::vector<BYTE> held(7000);
    for (size_t i = 0; i < held.size(); ++i)
        held[i] = static_cast<BYTE>(i * 13 + 1);
    for (size_t at = 0; at < held.size(); at += 100)
        ASSERT_EQ(Out_Write(pdev_->xl.output, 100, held.data() + at), 100);
    ASSERT_TRUE(Rdr_SendPage(&surface_));
    ASSERT_EQ(Out_Flush(pdev_->xl.output), 0);
    const size_t writesBefore = plat::SpoolJobPieces(jobId_).size();
    const size_t bytesBefore = JobBytes().size();
    ASSERT_EQ(Rdr_ReplayStoredPage(pdev_, 0, 0, nullptr, kNoPartnerPage,
                                   pdev_->jobOptions.colourMode, kNoTrayOverride),
              0);
    ASSERT_EQ(Out_Flush(pdev_->xl.output), 0);
    const std::vector<BYTE> all = JobBytes();
    const size_t replayed = all.size() - bytesBefore;
    EXPECT_TRUE(std::search(all.begin() + static_cast<std::ptrdiff_t>(bytesBefore), all.end(),
                            held.begin(), held.end()) != all.end());
    const size_t writes = plat::SpoolJobPieces(jobId_).size() - writesBefore;
    EXPECT_LE(writes, (replayed + 16383) / 16384 + 1) << replayed << " bytes";
    ASSERT_TRUE(EndDocument());
}

}  // namespace

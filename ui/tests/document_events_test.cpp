// A print job through both driver libraries in one process: an application's printer context
// on a machine with vqprnui, vqrender and the sample model installed. The steps the context
// reports (each document event, each escape with its sizes and answer) are what GDI and the
// renderer see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "core/storage/fax_temp_files.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "printer_context_fixture.h"
#include "spool_jobs.h"

namespace {

using DocumentEvents = PrinterContextTest;

TEST_F(DocumentEvents, AWholeJobExchangesTheEscapesInGdisOrder) {
    HDC dc = Create();
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOW doc{sizeof doc, u"Report", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0) << Steps();
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(TextOutW(dc, 100, 100, u"Hello", 5));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));

    const std::vector<std::string> expected = {
        "CREATEDCPRE=1", "CREATEDCPOST=1",
        // Before the document: attach, settings read, application state, fax model, settings
        // written back.
        "0x5020", "0x5002", "0x5028", "0x5009", "0x5005", "STARTDOCPRE=1",
        // After it: the document-state query, then the bracketed push.
        "0x502A", "0x5002", "0x5021", "0x5100", "0x5023", "0x5005", "0x500B", "0x5007", "0x5029",
        "0x502C", "0x5021", "STARTDOCPOST=1",
        // The page: its margins, then the decorations the renderer says are due (none).
        "0x5002", "0x5010", "STARTPAGE=1", "0x5001", "ENDPAGE=1", "0x5001", "ENDDOCPRE=1",
        "ENDDOCPOST=0", "DELETEDC=1"};
    const std::vector<std::string> got = Exchange();
    EXPECT_EQ(got, expected);
    for (const std::string& s : steps_)
        if (s.find("stopped") != std::string::npos) ADD_FAILURE() << s;
}

// At the document's start the lists of files a former fax job left are purged: a record whose
// file is gone goes, one whose file is still there and whose window lives stays.
TEST_F(DocumentEvents, TheDocumentsStartPurgesTheTemporaryFileLists) {
    ModelHandle* model = Ddd_OpenModel(printer_);
    ASSERT_NE(model, nullptr);
    WCHAR a[MAX_PATH] = {}, b[MAX_PATH] = {};
    ASSERT_EQ(Fax_BuildTempFileKeyPath(model, 0, kFaxListASuffix, a, MAX_PATH), 1);
    ASSERT_EQ(Fax_BuildTempFileKeyPath(model, 1, kFaxListBSuffix, b, MAX_PATH), 1);
    Ddd_CloseModel(model);
    WCHAR folder[MAX_PATH + 1] = {};
    const std::u16string temp(folder, GetTempPathW(MAX_PATH, folder));
    const std::u16string kept = temp + u"kept.tmp";
    HANDLE file = CreateFileW(kept.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const HWND window = plat::CreateTestWindow({nullptr, nullptr, nullptr, 0});
    const HINSTANCE instance =
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    Fax_AddTempFileRecord(a, (temp + u"gone.tmp").c_str(), window, instance);
    Fax_AddTempFileRecord(b, (temp + u"gone.tmp").c_str(), window, instance);
    Fax_AddTempFileRecord(b, kept.c_str(), window, instance);
    const auto values = [](const WCHAR* list) {
        std::vector<std::u16string> names;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, list, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return names;
        WCHAR name[64];
        for (DWORD i = 0;; ++i) {
            DWORD length = std::size(name);
            if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        RegCloseKey(key);
        return names;
    };
    ASSERT_EQ(values(a).size(), 1u);
    ASSERT_EQ(values(b).size(), 2u);

    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof doc, u"Purge", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0) << Steps();
    EXPECT_TRUE(values(a).empty());
    EXPECT_EQ(values(b), std::vector<std::u16string>{u"DFaxInfo_2"});
    AbortDoc(dc);
    DeleteDC(dc);
    DeleteFileW(kept.c_str());
}

// A ResetDC between pages: the library builds the new JobDevmode and, once the renderer has its
// new PDEV, pushes the job's data again in its bracket. An AbortDoc tells the library and takes
// the job back from the spooler.
TEST_F(DocumentEvents, AResetPushesTheJobDataAgainAndAnAbortLeavesNoJob) {
    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof doc, u"Reset", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    steps_.clear();
    ASSERT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(devmode_.data())), dc) << Steps();
    const std::vector<std::string> reset = {"RESETDCPRE=1", "0x5002", "0x5021", "0x5100",
                                            "0x5023",       "0x5005", "0x500B", "0x5007",
                                            "0x5029",       "0x502C", "0x5021", "RESETDCPOST=1"};
    EXPECT_EQ(Exchange(), reset);
    ASSERT_GT(StartPage(dc), 0);
    steps_.clear();
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_EQ(Exchange(), std::vector<std::string>{"ABORTDOC=0"});
    EXPECT_TRUE(DeleteDC(dc));
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    EXPECT_TRUE(jobs.empty());
}

// With EMF spooling allowed the push carries the job headers the library wrote, inside the
// bracket, after the fax-model query that decides their count; the renderer takes them.
TEST_F(DocumentEvents, WithEmfSpoolingThePushCarriesTheJobHeaders) {
    Set(setting::kEmfSpooling, 1);
    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof doc, u"Headers", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0) << Steps();
    const std::vector<std::string> got = Exchange();
    const auto post = std::find(got.begin(), got.end(), "STARTDOCPRE=1");
    ASSERT_NE(post, got.end());
    const std::vector<std::string> push(post + 1, got.end());
    const std::vector<std::string> expected = {
        "0x502A", "0x5002", "0x5009", "0x5021", "0x5100", "0x5023", "0x5005",
        "0x500B", "0x5007", "0x5029", "0x5025", "0x502C", "0x5021", "STARTDOCPOST=1"};
    EXPECT_EQ(push, expected) << Steps();
    // The table: a 16-byte head and, per header, its slot and its placeholder offset.
    for (const std::string& s : steps_) {
        if (s.rfind("ExtEscape(0x5025, ", 0) == 0) {
            EXPECT_GT(std::stoi(s.substr(18)), 16) << s;
        }
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
}

// With owner data on, the header the renderer sends first in the job names the job's owner
// (the process's user) in the model's owner attribute; without it the attribute is left out.
TEST_F(DocumentEvents, TheJobHeaderCarriesTheOwnerOfItsDestination) {
    WCHAR user[257] = {};
    DWORD size = std::size(user);
    ASSERT_TRUE(GetUserNameW(user, &size));
    std::string owner;
    for (const WCHAR* c = user; *c; ++c)
        owner.push_back(static_cast<char>(*c));
    ASSERT_FALSE(owner.empty());
    Set(setting::kEmfSpooling, 1);
    for (const LONG switched : {1, 0}) {
        Set(setting::kOwnerDataSwitch, switched);
        steps_.clear();
        HDC dc = Create();
        ASSERT_NE(dc, nullptr);
        DOCINFOW doc{sizeof doc, u"Owned", nullptr, nullptr, 0};
        const int job = StartDocW(dc, &doc);
        ASSERT_GT(job, 0) << Steps();
        ASSERT_GT(StartPage(dc), 0);
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0) << Steps();
        DeleteDC(dc);
        const std::string stream = SpoolJobText(static_cast<DWORD>(job));
        const size_t page = stream.find(") HP-PCL XL");
        ASSERT_NE(page, std::string::npos);
        const size_t attribute = stream.find("@OWNR=");
        if (switched) {
            ASSERT_NE(attribute, std::string::npos) << stream.substr(0, page);
            EXPECT_LT(attribute, page);
            EXPECT_EQ(stream.substr(attribute + 6, owner.size()), owner);
        } else {
            EXPECT_EQ(attribute, std::string::npos) << stream.substr(0, page);
        }
    }
}

TEST_F(DocumentEvents, TwoContextsOnOnePrinterEachEndCleanly) {
    HDC first = Create();
    HDC second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DOCINFOW doc{sizeof doc, u"Second", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(second, &doc), 0);
    ASSERT_GT(StartPage(second), 0);
    ASSERT_GT(EndPage(second), 0);
    ASSERT_GT(EndDoc(second), 0);
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(DeleteDC(first));
    std::vector<plat::SpoolJob> jobs;
    ASSERT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, u"Second");
}

TEST_F(DocumentEvents, EscapesOnAContextThatIsNoPrintersAreRefused) {
    EXPECT_EQ(ExtEscape(nullptr, 0x5001, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(StartPage(nullptr), -1);
}

}  // namespace

namespace {

using DrvDocumentEventProc = int(WINAPI*)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);

// The events as GDI sends them for a printer handle of its own, straight to the library's
// export, with a printer's context to escape through.
class DocumentEventRecords : public PrinterContextTest {
  protected:
    int Event(int event, HDC dc = nullptr, void* input = nullptr, void* output = nullptr) {
        auto proc = Entry<DrvDocumentEventProc>("DrvDocumentEvent");
        return proc ? proc(printer_, dc, event, 0, input, 0, output) : -2;
    }
    int CreateRecord() {
        DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<DEVMODEW*>(devmode_.data()),
                                 FALSE};
        DEVMODEW* built = nullptr;
        const int answer = Event(DOCUMENTEVENT_CREATEDCPRE, nullptr, &pre, &built);
        Event(DOCUMENTEVENT_CREATEDCPOST, nullptr, &built);
        return answer;
    }
};

TEST_F(DocumentEventRecords, TheNewerOfTwoRecordsOnOneHandleAnswersAndGoesFirst) {
    HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(CreateRecord(), 1);  // the older
    ASSERT_EQ(CreateRecord(), 1);  // the newer
    const DOCINFOW doc{sizeof doc, u"Two", nullptr, nullptr, 0};
    const DOCINFOW* info = &doc;
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPRE, dc, &info), 1);
    // The newer record attached: its document-state check and push go through.
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, dc), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 1);
    // The older one never attached.
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, dc), -1);
    EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 1);  // none left: nothing to do
    DeleteDC(dc);
}

TEST_F(DocumentEventRecords, EventsOutsideTheTableAreNotHandled) {
    ASSERT_EQ(CreateRecord(), 1);
    for (int event : {DOCUMENTEVENT_ABORTDOC, DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_ENDDOCPOST, 14})
        EXPECT_EQ(Event(event), 0) << event;
    // Events that draw or escape need the context.
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), -1);
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST), -1);
    // A RESETDCPOST before any document frees what RESETDCPRE built and pushes nothing.
    DEVMODEW* application = reinterpret_cast<DEVMODEW*>(devmode_.data());
    DEVMODEW* built = nullptr;
    EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPRE, nullptr, &application, &built), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST, nullptr, &built), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 1);
    auto proc = Entry<DrvDocumentEventProc>("DrvDocumentEvent");
    EXPECT_EQ(proc(nullptr, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), -1);
}

}  // namespace

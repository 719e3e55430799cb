// A print job through both driver libraries in one process: an application's printer context
// on a machine with vqprnui, vqrender and the sample model installed. The steps the context
// reports (each document event, each escape with its sizes and answer) are what GDI and the
// renderer see.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "plat/printer_dc.h"
#include "setting_ids.h"
#include "ui/library/job_devmode_build.h"
#include "vqprnui_fixture.h"
#include "win/gdi_print.h"

namespace {

class DocumentEvents : public VqprnuiTest {
  protected:
    void SetUp() override {
        VqprnuiTest::SetUp();
        const std::u16string folder(plat::kDriverFolder);
        Install(VQRENDER_FILE, folder + u"vqrender.dll");
        Install(VQ_DDM_FILE, folder + u"vqddm.dll");
        plat::SetPrinterSteps([this](const std::string& step) { steps_.push_back(step); });
        BuildApplicationDevmode();
    }
    // The application's DEVMODE: the printer's JobDevmode with the public fields the sample
    // model leaves without a default (upright, full scale, one page a sheet), as an
    // application's DocumentProperties would hand it.
    void BuildApplicationDevmode() {
        Sys_InitAllLocks();
        DEVMODEW* job = nullptr;
        ASSERT_EQ(Ui_BuildJobDevmode(printer_, nullptr, &job), 1);
        devmode_.assign(reinterpret_cast<BYTE*>(job),
                        reinterpret_cast<BYTE*>(job) + kJobDevmodeSize);
        GlobalFree(job);
        std::vector<BYTE> printerRecord(kPrinterDataRecordSize, 0);
        Ddm_SetValueOfType(devmode_.data(), printerRecord.data(), setting::kOrientation, kDdmInt16,
                           DMORIENT_PORTRAIT);
        Ddm_SetValueOfType(devmode_.data(), printerRecord.data(), setting::kScale, kDdmInt16, 100);
        Ddm_SetValueOfType(devmode_.data(), printerRecord.data(), setting::kNupCount, kDdmByte, 1);
    }
    HDC Create() {
        return CreateDCW(nullptr, u"Office", nullptr,
                         reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    }
    void TearDown() override {
        plat::SetPrinterSteps(nullptr);
        VqprnuiTest::TearDown();
    }
    // The escapes and events in the order they happened, as "0x5020" or "STARTDOCPRE=1".
    std::vector<std::string> Exchange() const {
        static const std::regex escape(R"(ExtEscape\((0x[0-9A-F]+), .*answered (-?\d+))");
        static const std::regex event(R"(DrvDocumentEvent\((\w+)\) answered (-?\d+))");
        std::vector<std::string> out;
        for (const std::string& s : steps_) {
            std::smatch m;
            if (std::regex_search(s, m, escape))
                out.push_back(m[1].str() + (std::stoi(m[2].str()) > 0 ? "" : "!"));
            else if (std::regex_search(s, m, event))
                out.push_back(m[1].str() + "=" + m[2].str());
        }
        return out;
    }

    std::string Steps() const {
        std::string all;
        for (const std::string& s : steps_)
            all += s + "\n";
        return all;
    }

    std::vector<std::string> steps_;
    std::vector<BYTE> devmode_;
};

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

// Page descriptions printed through the driver host, as a user's job would be: the printer's
// interface library is installed beside its renderer and hears the job's document events, and
// the test's settings are stored where that library reads them at the document's start.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/storage/chunked_data.h"
#include "core/storage/device_blobs.h"
#include "core/storage/printer_record.h"
#include "driver_host.h"
#include "pdev_fixture.h"
#include "spool_jobs.h"
#include "tools/xldump/xl_decoder.h"

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A job played by the driver host through the printer's device context, as an application
// prints one: vqprnui hears its document events and pushes the job's data to vqrender, which is
// the host's alone while the job runs, and the test reads back the spool jobs.
class HostJobTest : public PdevTest {
  protected:
    void SetUp() override {
        PdevTest::SetUp();
        Install(VQPRNUI_FILE, u"vqprnui.dll");
        Install(VQ_PRNRES_FILE, u"vqprnres.xrs");
    }

    // The test's settings become the printer's own, as a user's settings sheet stores them:
    // the printer-level record, the device record of the DEVMODE in both stores the job's
    // settings may name, and the fax send list when the test gives one. The DEVMODE itself is
    // the application's, handed to CreateDC.
    void StoreSettings() {
        // The store reads the model through the renderer's settings engine, which a job played
        // before took back from the test: the test holds its own reference again until the
        // next job starts.
        if (!own_) {
            own_ =
                LoadLibraryExW(Driver(u"vqrender.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            ASSERT_NE(own_, nullptr);
            Sys_SetModuleHandle(own_);
            ASSERT_EQ(Rdr_BindDmaLibrary(own_), 1);
        }
        std::u16string name = setup_.printer;
        PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &rights));
        ModelHandle* model = Ddd_OpenModel(admin);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(Prd_SavePrinterData(admin, printerRecord_.data(), model, 1), 1);
        for (int kind : {kStorePrinterData, kStorePerUser}) {
            EXPECT_EQ(Prd_StoreNDevBlob(admin, model, kind, nullptr, 0,
                                        devmode_.data() + kDriverDevmodeSize, kDeviceRecordSize),
                      1);
            EXPECT_EQ(Prd_StoreTmbInfoBlob(admin, model, kind, nullptr, 0), 1);
        }
        if (!faxSendList_.empty()) {
            EXPECT_EQ(Prd_WriteChunkedData(admin, faxSendList_.data(),
                                           static_cast<DWORD>(faxSendList_.size()), u"FaxSendList",
                                           u"FaxSendListSize"),
                      1);
        }
        Ddd_CloseModel(model);
        ClosePrinter(admin);
    }

    // Plays the pages of a page description as one job of setup_, with the fixture's settings;
    // true when the host saw the job complete.
    bool PlayJob(const std::string& text) {
        plat::host::PageDescription pages;
        plat::host::ParseError error;
        EXPECT_TRUE(plat::host::ParsePageDescription(text, &pages, &error)) << error.Text();
        return PlayJob(pages);
    }
    bool PlayJob(const plat::host::PageDescription& pages) {
        report_ = {};
        StoreSettings();
        if (::testing::Test::HasFatalFailure()) return false;
        setup_.devmode = devmode_;
        setup_.printerSettings = printerRecord_;
        while (Rdr_DmaReferenceCount() > 0)
            Rdr_UnbindDmaLibrary();
        Sys_SetModuleHandle(nullptr);
        if (own_) FreeLibrary(own_);
        own_ = nullptr;
        return plat::host::PrintJob(setup_, pages, &report_);
    }
    std::string Steps() const {
        std::string all;
        for (const std::string& s : report_.steps)
            all += s + "\n";
        return all;
    }
    // The steps where the driver refused a call. A document event the interface library does
    // not take answers 0 as well (DOCUMENTEVENT_UNSUPPORTED), which refuses nothing.
    std::string Refusals() const {
        std::string refused;
        for (const std::string& s : report_.steps) {
            if (s.find("answered 0") != std::string::npos && s.rfind("DrvDocumentEvent(", 0) != 0)
                refused += s + "\n";
        }
        return refused;
    }
    std::vector<plat::SpoolJob> Jobs() const { return SpoolJobsOf(setup_.printer.c_str()); }
    static std::vector<BYTE> Bytes(DWORD job) { return SpoolJobBytes(job); }
    // The bytes of the printer's only spool job, which must have printed whole; empty otherwise.
    std::vector<BYTE> OnlyJobBytes() const {
        const std::vector<plat::SpoolJob> jobs = Jobs();
        EXPECT_EQ(jobs.size(), 1u);
        if (jobs.size() != 1) return {};
        EXPECT_EQ(jobs[0].status, 0u) << Steps();
        return Bytes(jobs[0].id);
    }
    static XldStream Decode(const std::vector<BYTE>& bytes) {
        XldStream stream;
        XldError error;
        EXPECT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Job, &stream, &error), 0)
            << error.message << " at " << error.offset;
        return stream;
    }

    plat::host::JobSetup setup_;
    plat::host::JobReport report_;
    // The printer's stored send list (a "DFAX001" block); none when empty.
    std::vector<BYTE> faxSendList_;
};

class HostPageTest : public HostJobTest {
  protected:
    // Reads the description of data/pages/<file>.
    void LoadPages(const char* file) {
        plat::host::ParseError error;
        ASSERT_TRUE(plat::host::ParsePageDescription(
            ReadFile(std::string(VQ_PAGES_DIR) + "/" + file), &pages_, &error))
            << error.Text();
    }

    // Prints the loaded pages as one job of the document; the spool job's bytes.
    std::vector<BYTE> Print(const char16_t* document) {
        setup_.printer = u"Office";
        setup_.document = document;
        const bool printed = PlayJob(pages_);
        EXPECT_TRUE(printed) << Steps();
        if (!printed) return {};
        return OnlyJobBytes();
    }

    plat::host::PageDescription pages_;
};

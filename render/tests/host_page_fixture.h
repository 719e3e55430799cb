// Page descriptions printed through the driver host, as a user's job would be.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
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

// A job played by the driver host through vqrender's entry points, as GDI plays one: the
// renderer is the host's alone while the job runs, and the test reads back the spool jobs.
class HostJobTest : public PdevTest {
  protected:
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

// A page description printed through the driver host, as a user's job would be: the renderer
// is the host's alone while the job runs, and the test reads back the spool job's bytes.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "driver_host.h"
#include "pdev_fixture.h"

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostPageTest : public PdevTest {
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
        plat::host::JobSetup setup;
        setup.printer = u"Office";
        setup.document = document;
        setup.devmode = devmode_;
        setup.printerSettings = printerRecord_;
        while (Rdr_DmaReferenceCount() > 0)
            Rdr_UnbindDmaLibrary();
        Sys_SetModuleHandle(nullptr);
        if (own_) FreeLibrary(own_);
        own_ = nullptr;
        std::vector<BYTE> bytes;
        const bool printed = plat::host::PrintJob(setup, pages_, &report_);
        EXPECT_TRUE(printed) << Steps();
        if (!printed) return bytes;
        std::vector<plat::SpoolJob> jobs;
        EXPECT_EQ(plat::ListSpoolJobs(u"Office", &jobs), 0u);
        EXPECT_EQ(jobs.size(), 1u);
        if (jobs.size() == 1) {
            EXPECT_EQ(plat::ReadSpoolJobBytes(jobs[0].id, &bytes), 0u);
        }
        return bytes;
    }
    std::string Steps() const {
        std::string all;
        for (const std::string& s : report_.steps)
            all += s + "\n";
        return all;
    }

    plat::host::PageDescription pages_;
    plat::host::JobReport report_;
};

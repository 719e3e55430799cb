// A printer's spool jobs as tests read them back; a failed read fails the test and answers
// nothing, so a test then meets an empty job instead of a stale one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/spooler.h"

inline std::vector<plat::SpoolJob> SpoolJobsOf(const WCHAR* printer) {
    std::vector<plat::SpoolJob> jobs;
    EXPECT_EQ(plat::ListSpoolJobs(printer, &jobs), 0u);
    return jobs;
}

inline std::vector<BYTE> SpoolJobBytes(DWORD job) {
    std::vector<BYTE> bytes;
    EXPECT_EQ(plat::ReadSpoolJobBytes(job, &bytes), 0u);
    return bytes;
}

// The job's bytes as a string, for finding the texts of its PJL and its stream.
inline std::string SpoolJobText(DWORD job) {
    const std::vector<BYTE> bytes = SpoolJobBytes(job);
    return std::string(bytes.begin(), bytes.end());
}

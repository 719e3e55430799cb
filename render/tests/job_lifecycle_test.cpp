// A print job through the document entry points on a Pdev of the sample printer: what reaches
// the spool job, decoded with the project's stream reader, for plain, empty, aborted and failed
// documents.
#include <gtest/gtest.h>

#include "job_pdev.h"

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
    EXPECT_EQ(stream.pjl[stream.pjl.size() - 2], "@PJL ENTER LANGUAGE=PCLXL");
    EXPECT_EQ(stream.pjl.back(), "@PJL EOJ");
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].status, 0u);
}

}  // namespace

// The PJL job header as the printer reads it: whole headers of the sample model and of crafted
// models, byte for byte, in both string-code modes and both ANSI code pages; the booklet
// placeholder, the trailer, the size estimate, the error codes and the bound of the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/jobheader/pjl_commands.h"
#include "core/jobheader/pjl_values.h"
#include "pjl_fixture.h"

using namespace pjlt;
using modelgen::PjlCommand;
using modelgen::Str;
using modelgen::Value;

namespace {

const Str kJobAttr = S("@PJL SET JOBATTR=");
const PjlCommand kJobMode{0, {}, S("@PJL JOB MODE="), S("PRINTER"), 1};

}  // namespace

TEST_F(PjlTest, SampleHeaderOfTheDefaultSettings) {
    EXPECT_EQ(Header(),
              "\x1b%-12345X@PJL JOB MODE=PRINTER\n"
              "@PJL SET STRINGCODESET=UTF8\n"
              "@PJL COMMENT DATE=03/29/2024\n"
              "@PJL COMMENT TIME=14:05:09\n"
              "@PJL COMMENT DNAME=Report.txt\n"
              "@PJL SET RENDERMODE=COLOR\n"
              "@PJL SET RESOLUTION=600\n"
              "@PJL SET COPIES=1\n"
              "@PJL SET FEED=LEF\n"
              "@PJL SET JOBATTR=\"@DOCN=Report.txt\"\n"
              "@PJL SET JOBATTR=\"@USER=alice\"\n"
              "@PJL SET OUTBIN=UPPER\n");
    EXPECT_EQ(Pjl_GetStringCodeMode(), kPjlStringCodeUtf8);
    EXPECT_EQ(job_.bookletOffset, 0u);
}

// Under the first 9x system the header stays ANSI and the job-mode record is written where it
// stands in the model's list.
TEST_F(PjlTest, SampleHeaderUnder9x) {
    Use9x();
    EXPECT_EQ(Header(), Start9x() +
                            "@PJL SET RENDERMODE=COLOR\n"
                            "@PJL SET RESOLUTION=600\n"
                            "@PJL JOB MODE=PRINTER\n"
                            "@PJL SET COPIES=1\n"
                            "@PJL SET FEED=LEF\n"
                            "@PJL SET JOBATTR=\"@DOCN=Report.txt\"\n"
                            "@PJL SET JOBATTR=\"@USER=alice\"\n"
                            "@PJL SET OUTBIN=UPPER\n");
    EXPECT_EQ(Pjl_GetStringCodeMode(), 0);
}

TEST_F(PjlTest, SampleHeaderOfAFullJob) {
    SetInt(0x0010, kDdmInt16, 2);   // long-edge duplex
    SetInt(0x010e, kDdmUint16, 1);  // greyscale
    SetInt(0x0140, kDdmUint16, 9);  // staple: the finisher's bin
    SetInt(0x0155, kDdmUint16, 5);  // punch
    SetInt(pjl_id::kCopies, kDdmInt16, 3);
    SetInt(pjl_id::kPaperA, kDdmUint16, 9);
    SetInt(pjl_id::kJobType, kDdmUint16, 4);  // delayed until 08:30, tomorrow
    SetInt(pjl_id::kDelayHour, kDdmByte, 8);
    SetInt(pjl_id::kDelayMinute, kDdmByte, 30);
    SetInt(pjl_id::kPageListFirst, kDdmUint16, 7);
    SetInt(pjl_id::kPageListFirst + 1, kDdmUint16, 2);
    SetInt(pjl_id::kNameSource, kDdmUint16, 1);
    const char* note = "Room 4";
    ASSERT_EQ(Ddm_SetValue(pjl_id::kOnceText, C(), P(), kDdmText, 7, &note), kDdmOk);
    EXPECT_EQ(Header(),
              "\x1b%-12345X@PJL JOB MODE=PRINTER\n"
              "@PJL SET STRINGCODESET=UTF8\n"
              "@PJL COMMENT DATE=03/29/2024\n"
              "@PJL COMMENT TIME=14:05:09\n"
              "@PJL COMMENT DNAME=Report.txt\n"
              "@PJL SET RESOLUTION=600\n"
              "@PJL SET DUPLEX=ON\n"
              "@PJL SET STAPLE=9\n"
              "@PJL SET RENDERMODE=GRAYSCALE\n"
              "@PJL SET COPIES=3\n"
              "@PJL SET PAPER=A4\n"
              "@PJL SET FEED=LEF\n"
              "@PJL SET JOBATTR=\"@JOBN=Report.txt\"\n"
              "@PJL SET JOBATTR=\"@DOCN=Report.txt\"\n"
              "@PJL SET JOBATTR=\"@USER=alice\"\n"
              "@PJL SET JOBATTR=\"@NOTE=Room 4\"\n"
              "@PJL SET JOBATTR=\"@DLTM=2024:03:30:08:30\"\n"
              "@PJL SET JOBATTR=\"@PAGE=2:7\"\n"
              "@PJL SET JOBATTR=\"@PNCH=ON\"\n"
              "@PJL SET OUTBIN=FINISHER\n");
}

// The MediaSize of a BeginPage from the model's paper record and the output paper block: a fixed
// paper goes by its code, a paper sent by its dimensions by its size, and A4 of a paper that
// takes a range of sizes by name.
#include <gtest/gtest.h>

#include <memory>

#include "core/model/model_file.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"
#include "modelgen/model_writer.h"
#include "render/device/job_options.h"
#include "render/job/job_stream.h"

namespace {

struct MediaCase {
    const char* what;
    SHORT minWidth, minLength, maxWidth, maxLength;
    WORD code;            // the paper record's media-size code
    SHORT width, length;  // the output paper block
    int result;
    BYTE sent;
    WORD sentWidth, sentLength;
};

constexpr MediaCase kCases[] = {
    {"fixed A4 by its code", 2100, 2970, 2100, 2970, 2, 2100, 2970, 0, 2, 0, 0},
    {"fixed paper sent by size", 1000, 1500, 1000, 1500, 81, 1000, 1500, 0, 81, 1000, 1500},
    {"range paper, A4 by name", 900, 1480, 2970, 6000, 81, 2100, 2970, 0, 2, 0, 0},
    {"range paper, its size", 900, 1480, 2970, 6000, 81, 2100, 2971, 0, 81, 2100, 2971},
    {"range paper with a code", 900, 1480, 2970, 6000, 2, 2100, 2970, -1, 81, 2100, 2970},
};

TEST(JobMedia, BeginPageMediaSizeFromThePaperRecord) {
    for (const MediaCase& c : kCases) {
        modelgen::ModelWriter writer;
        writer.formatVersion = 0x1600;
        writer.Add(17, 1, modelgen::SizePair{c.minWidth, c.minLength, c.maxWidth, c.maxLength});
        modelgen::Paper paper;
        paper.name = modelgen::Str::Inline("Paper");
        paper.sizeKey = paper.printableKey = paper.marginKey = 1;
        paper.v1 = c.code;
        paper.extra2 = 2;
        writer.Add(10, 9, paper);
        modelgen::Bytes bytes = writer.Build();
        ModelHandle* model =
            Ddd_OpenModelFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0);
        ASSERT_NE(model, nullptr) << c.what;
        ModelRecord* record = nullptr;
        ASSERT_EQ(Ddd_GetRecordByKey(1, model->model, model->base, 10, 9, 0, &record), kDddOk);
        PaperBlock block{};
        block.width = c.width;
        block.length = c.length;
        BYTE sent = 0;
        WORD width = 0, length = 0;
        EXPECT_EQ(Rdr_GetPaperMediaSize(&block, record, &sent, &width, &length), c.result)
            << c.what;
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_EQ(width, c.sentWidth) << c.what;
        EXPECT_EQ(length, c.sentLength) << c.what;
        Ddd_FreeRecord(&record, 10);
        Ddd_CloseModel(model);
    }
}

}  // namespace

// The document's page-transform memory: a page CTM goes out only when it differs bytewise from
// the one the printer has, unless a pass holds the known flag at 0 or a page start reset it.
#include "render/xl/ctm_state.h"

#include "xl_stream_fixture.h"

namespace {

class XlCtmState : public XlWriterTest {
  protected:
    CtmState* state() const { return xl()->ctmState; }
    // How many page transforms went out since the last call.
    size_t Sent() {
        size_t n = 0;
        for (const std::string& line : Take())
            n += line == "SetPageDefaultCTM";
        return n;
    }
};

const Matrix2x3 kHalf = {0.5f, 0, 0, 0.5f, 10, 20};

TEST_F(XlCtmState, SendsAPageTransformOnlyWhenItChanges) {
    ASSERT_EQ(Gfx_ApplyPageCtm(state(), kHalf), 0);
    ASSERT_EQ(Gfx_ApplyPageCtm(state(), kHalf), 0);
    EXPECT_EQ(Sent(), 1u);

    // While a pass holds the flag at 0 every request goes out; afterwards the cache decides.
    LONG previous = Gfx_SetCtmKnown(state(), 0);
    EXPECT_EQ(previous, 1);
    ASSERT_EQ(Gfx_ApplyPageCtm(state(), kHalf), 0);
    ASSERT_EQ(Gfx_ApplyPageCtm(state(), kHalf), 0);
    EXPECT_EQ(Sent(), 2u);
    Gfx_SetCtmKnown(state(), previous);
    ASSERT_EQ(Gfx_ApplyPageCtm(state(), kHalf), 0);
    EXPECT_EQ(Sent(), 0u);

    // A page start forgets the matrix (and the state cache) but not the flag.
    cache().penWidth = 3;
    ASSERT_EQ(Gfx_ResetCtmState(state()), 0);
    EXPECT_EQ(cache().penWidth, -1);
    EXPECT_EQ(state()->current->known, 1);
    ASSERT_EQ(Gfx_ApplyPageCtm(state(), kHalf), 0);
    EXPECT_EQ(Sent(), 1u);

    // Bytewise: -0.0 is another matrix.
    Matrix2x3 negativeZero = kHalf;
    negativeZero.m12 = -0.0f;
    ASSERT_EQ(Gfx_ApplyPageCtm(state(), negativeZero), 0);
    EXPECT_EQ(Sent(), 1u);
}

TEST_F(XlCtmState, RecordedTransformsCountAsSent) {
    ASSERT_EQ(Gfx_RecordPageCtm(state(), kHalf), 0);
    EXPECT_TRUE(Take().empty());
    ASSERT_EQ(Gfx_ApplyPageCtm(state(), kHalf), 0);
    EXPECT_EQ(Sent(), 0u);
    Matrix2x3 out{};
    Gfx_GetPageCtm(state(), &out);
    EXPECT_EQ(out.dy, 20.0f);
}

TEST_F(XlCtmState, AFailedSendIsTriedAgain) {
    FailAfter(channel(), printer_, 0);
    EXPECT_EQ(Gfx_ApplyPageCtm(state(), kHalf), -1);
    Matrix2x3 out{};
    Gfx_GetPageCtm(state(), &out);
    EXPECT_EQ(out.m11, 0.0f);
    FailAfter(channel(), printer_, 2048);
    EXPECT_EQ(Gfx_ApplyPageCtm(state(), kHalf), 0);
    Gfx_GetPageCtm(state(), &out);
    EXPECT_EQ(out.m11, 0.5f);
}

TEST_F(XlCtmState, ClearsTheClipOnlyWhenOneIsSet) {
    ASSERT_EQ(Gfx_ClearPageClip(state()), 0);
    ASSERT_EQ(Gfx_ClearPageClip(state()), 0);
    EXPECT_EQ(Take(), Lines{"SetClipToPage"});
    // Invalidation alone sends nothing.
    ASSERT_EQ(Gfx_InvalidateXlState(state()), 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(cache().clipState, kXlClipUnknown);
}

}  // namespace

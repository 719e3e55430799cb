// Port contexts are made whole or not at all and give back everything they held; the text,
// memory and mask helpers every topic uses.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "inner_fixture.h"
#include "lm_poll.h"
#include "lm_port_io.h"
#include "lm_text.h"
#include "plat/blocked.h"
#include "plat/heaps.h"

namespace {

using PortContextTest = LangmonInnerTest;
using namespace lm;

}  // namespace

// Creation is run with allocation faults first, then for real, so a leak or a half-listed context
// shows up in the heap count or the port list. The contexts made afterwards check the starting
// field values and the list order that the other helpers rely on.
TEST_F(PortContextTest, AContextIsMadeWholeOrNotAtAllAndFreesEverything) {
    HANDLE heap = Globals().heap;
    ASSERT_NE(heap, nullptr);
    // Each allocation of the creation fails in turn: nothing is listed and nothing is left.
    for (int allowed = 0; allowed < 6; ++allowed) {
        // The value is how many allocations still succeed before one fails. As the loop expects
        // null up to 5, a context with both names takes at least six; a creation that allocated
        // less often would fail the last pass.
        plat::FailPrivateHeapAllocationAfter(allowed);
        EXPECT_EQ(Lm_CreatePortContext(u"LPT1:", u"Office"), nullptr) << allowed;
        plat::FailPrivateHeapAllocationAfter(-1);
        EXPECT_EQ(Globals().ports, nullptr);
        EXPECT_EQ(plat::LiveHeapBlocks(heap), 0u) << allowed;
    }
    LmPortContext* a = Lm_CreatePortContext(u"LPT1:", u"Office");
    LmPortContext* b = Lm_CreatePortContext(u"USB001", u"");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->signature, 0x4F50u);
    // The port name lives in the context's own block, right behind the struct: five characters and
    // the terminator are 6 UTF-16 units, so 12 bytes.
    EXPECT_EQ(a->allocationSize, sizeof(LmPortContext) + 12u);
    EXPECT_EQ(std::u16string(a->portName), u"LPT1:");
    EXPECT_EQ(reinterpret_cast<BYTE*>(a->portName), reinterpret_cast<BYTE*>(a + 1));
    EXPECT_EQ(std::u16string(a->printerName), u"Office");
    // An empty printer name is kept as a null pointer, not as an empty string.
    EXPECT_EQ(b->printerName, nullptr);
    EXPECT_EQ(a->lastOneByteWriteTick, 0xFFFFFFFFu);
    EXPECT_EQ(a->modeQueryPending, 1);
    EXPECT_EQ(a->readMask, 4);
    EXPECT_EQ(a->writeMask, 1);
    EXPECT_EQ(Globals().ports, a);
    // New contexts go to the tail, so the list keeps the order of creation.
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(Lm_FindPortContext(Globals().ports, u"usb001"), b);
    EXPECT_EQ(Lm_FindPortContext(Globals().ports, nullptr), nullptr);
    // One pending byte gives the context a further block to release; if freeing forgot it, the
    // live block count at the end would not be zero.
    EXPECT_TRUE(
        Lm_AppendPending(&a->pending, &a->pendingCount, reinterpret_cast<const BYTE*>("x"), 1));
    EXPECT_TRUE(Lm_FreePortContext(a));
    // A second free of the same context reports false and leaves the list alone: b is still there,
    // now as its head.
    EXPECT_FALSE(Lm_FreePortContext(a));
    EXPECT_EQ(Globals().ports, b);
    EXPECT_TRUE(Lm_FreePortContext(b));
    EXPECT_EQ(plat::LiveHeapBlocks(heap), 0u);
}

// The thread is made here by hand, with the flags a running poll thread would have, so the test
// controls exactly when it can end.
TEST_F(PortContextTest, FreeingAContextJoinsItsPollThread) {
    LmPortContext* c = Lm_CreatePortContext(u"LPT1:", nullptr);
    ASSERT_NE(c, nullptr);
    c->state |= LMSTATE_POLL_ENABLED | LMSTATE_POLL_RUNNING;
    // A thread that runs until the port wakes it to stop.
    c->pollThread = CreateThread(
        nullptr, 16384,
        [](LPVOID context) -> DWORD {
            // Nothing but the event ends this wait, so the free must signal it before it joins the
            // thread, or the test would hang.
            WaitForSingleObject(static_cast<LmPortContext*>(context)->pollEvent, INFINITE);
            return 0;
        },
        c, 0, nullptr);
    ASSERT_NE(c->pollThread, nullptr);
    // Makes sure the thread is already blocked on the event, so the free meets a waiting thread
    // and not one still starting.
    ASSERT_TRUE(plat::WaitForBlockedWaits(1, 10000));
    EXPECT_TRUE(Lm_FreePortContext(c));
    EXPECT_TRUE(plat::WaitForThreadsEnded(10000));
    EXPECT_EQ(plat::LiveHeapBlocks(Globals().heap), 0u);
}

// The close joins the port's thread it finds; a thread started after it would run on a freed
// port, so a closing port starts none, in either form.
TEST_F(PortContextTest, AClosingPortStartsNoThread) {
    LmPortContext* c = Lm_CreatePortContext(u"LPT1:", nullptr);
    ASSERT_NE(c, nullptr);
    // The port is otherwise an open, local, two-way one, which leaves the closing flag as the
    // state under test.
    c->kind = LMPORT_OPEN | LMPORT_LOCAL | LMPORT_TWO_WAY;
    c->state |= LMSTATE_CLOSING;
    EXPECT_FALSE(Lm_StartPollThread(c));
    EXPECT_FALSE(Lm_StartJobWatchThread(c));
    EXPECT_EQ(c->pollThread, nullptr);
    EXPECT_EQ(c->state & (LMSTATE_POLL_ENABLED | LMSTATE_POLL_RUNNING), 0u);
    // A zero time-out is enough, because no thread may have been started at all.
    EXPECT_TRUE(plat::WaitForThreadsEnded(0));
    EXPECT_TRUE(Lm_FreePortContext(c));
}

TEST_F(PortContextTest, TextHelpersCopyJoinAndCompareWhole) {
    char* owned = nullptr;
    EXPECT_TRUE(Lm_AppendText(&owned, "abc"));
    EXPECT_STREQ(owned, "abc");
    EXPECT_TRUE(Lm_AppendText(&owned, "def"));
    EXPECT_STREQ(owned, "abcdef");
    EXPECT_FALSE(Lm_AppendText(&owned, nullptr));
    EXPECT_STREQ(owned, "abcdef");
    EXPECT_STREQ(Lm_FindChar(owned, 'd'), "def");
    // Unlike strchr, a search for the zero character finds nothing instead of the terminator.
    EXPECT_EQ(Lm_FindChar(owned, 0), nullptr);
    Lm_FreeBlock(owned);
    EXPECT_EQ(Lm_DupText(nullptr), nullptr);
    EXPECT_FALSE(Lm_FreeBlock(nullptr));
    // All bytes count, past a zero too.
    EXPECT_EQ(Lm_CompareBytes("ab\0x", "ab\0x", 4), 0);
    EXPECT_NE(Lm_CompareBytes("ab\0x", "ab\0y", 4), 0);
    EXPECT_LT(Lm_CompareBytes("ab\0x", "ab\0y", 4), 0);

    // The two-byte UTF-8 pairs C3 BC and C3 9F become one wide character each, and then one byte
    // each, FC and DF, in the ANSI text.
    LPWSTR wide = Lm_Utf8ToWide("Gr\xC3\xBC\xC3\x9F");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"Grüß");
    char* ansi = Lm_WideToAnsi(wide);
    EXPECT_STREQ(ansi, "Gr\xFC\xDF");  // code page 1252
    Lm_FreeBlock(ansi);
    LPWSTR copy = Lm_DupWideText(wide);
    EXPECT_EQ(std::u16string(copy), u"Grüß");
    Lm_FreeBlock(copy);
    Lm_FreeBlock(wide);
    EXPECT_EQ(plat::LiveHeapBlocks(Globals().heap), 0u);
}

TEST_F(PortContextTest, ModelMasksMatchOnAnySharedBitOfEitherHalf) {
    EXPECT_TRUE(Lm_ModelMaskIntersects(0x1, 0x3));
    EXPECT_TRUE(Lm_ModelMaskIntersects(0x100000000ull, 0x300000000ull));
    // Bit 0 and bit 32 are different models. The cases with bit 32 would go wrong if a mask were
    // cut to its low 32 bits, where 0x100000000 becomes 0.
    EXPECT_FALSE(Lm_ModelMaskIntersects(0x1, 0x100000000ull));
    EXPECT_FALSE(Lm_ModelMaskIntersects(0, 0));
    EXPECT_TRUE(Lm_ModelMaskDiffers(0x100000000ull, 0));
    EXPECT_FALSE(Lm_ModelMaskDiffers(5, 5));
    uint64_t mask = 0;
    Lm_SetModelMask(&mask, 0x8000000000000001ull);
    EXPECT_EQ(mask, 0x8000000000000001ull);
}

// Beeps are recorded, the frame metrics give a fixed message font in either record size, and
// activation contexts stack per thread and are recorded.
#include <cstring>
#include <string>
#include <thread>

#include <windows.h>

#include "machine_test.h"
#include "plat/machine.h"
#include "plat/script.h"

namespace {

class SystemSoundsMetrics : public MachineTest {};

TEST_F(SystemSoundsMetrics, BeepsAreRecordedInOrderUntilCleared) {
    EXPECT_TRUE(MessageBeep(MB_OK));
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(MessageBeep(MB_SIMPLEBEEP));
    // The values are kept just as they were passed, and the simple beep is -1 seen as an unsigned
    // number.
    EXPECT_EQ(plat::Beeps(), (std::vector<UINT>{0u, 0x30u, 0xFFFFFFFFu}));
    plat::ClearBeeps();
    EXPECT_TRUE(plat::Beeps().empty());
    // The list was just cleared, so a new beep is needed to show that the full reset empties it
    // too.
    MessageBeep(MB_ICONHAND);
    plat::ResetAll();
    EXPECT_TRUE(plat::Beeps().empty());
}

TEST_F(SystemSoundsMetrics, NonClientMetricsGiveTheMessageFontInBothSizes) {
    // The record exists with and without a last four-byte field, and both sizes must be accepted.
    for (UINT size : {504u, 500u}) {
        SCOPED_TRACE(size);
        unsigned char raw[512];
        // The filler marks bytes the call has not written, and the array is longer than either
        // size so that the byte just past the end can be checked.
        std::memset(raw, 0xCC, sizeof(raw));
        // The size is the record's first field and has to agree with the size argument.
        std::memcpy(raw, &size, sizeof(size));
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, size, raw, 0));
        // The message font's record at byte 408: 9 points at 96 dpi, normal weight.
        LOGFONTW message;
        // Copied out because the raw bytes are not a font object. The font takes 92 bytes, so it
        // ends at 500 and fits the shorter record too. 9 points at 96 dpi are 9 * 96 / 72 = 12
        // pixels, negative because it is the character height.
        std::memcpy(&message, raw + 408, sizeof(message));
        EXPECT_EQ(message.lfHeight, -12);
        EXPECT_EQ(message.lfWeight, 400);
        EXPECT_EQ(std::u16string(message.lfFaceName), u"Segoe UI");
        UINT written;
        std::memcpy(&written, raw, sizeof(written));
        EXPECT_EQ(written, size);
        // Nothing is written past the caller's size.
        EXPECT_EQ(raw[size], 0xCC);
    }
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = 400;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 400, &metrics, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    metrics.cbSize = sizeof(metrics);
    // Each size may be valid alone, but the field and the argument disagree, which is refused.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
    // The sizes match here, so it is the action code that makes the call fail.
    EXPECT_FALSE(SystemParametersInfoW(0x0030, sizeof(metrics), &metrics, 0));
}

TEST_F(SystemSoundsMetrics, ActivationContextsStackPerThread) {
    ACTCTXW description = {};
    description.cbSize = sizeof(description);
    EXPECT_EQ(CreateActCtxW(&description), INVALID_HANDLE_VALUE);  // names no manifest
    description.lpSource = u"C:\\app\\app.dll";
    HANDLE outer = CreateActCtxW(&description);
    // The same description used twice gives two separate contexts with handles of their own.
    HANDLE inner = CreateActCtxW(&description);
    ASSERT_NE(outer, INVALID_HANDLE_VALUE);
    ASSERT_NE(inner, outer);

    // Each activation hands back a cookie, and ending that activation takes the cookie, not the
    // handle.
    ULONG_PTR outerCookie = 0;
    ULONG_PTR innerCookie = 0;
    ASSERT_TRUE(ActivateActCtx(outer, &outerCookie));
    ASSERT_TRUE(ActivateActCtx(inner, &innerCookie));
    EXPECT_EQ(plat::CurrentActCtx(), inner);
    // A new thread starts without a context even while this one has two active.
    std::thread([] { EXPECT_EQ(plat::CurrentActCtx(), nullptr); }).join();
    // Only the innermost activation may end.
    EXPECT_FALSE(DeactivateActCtx(0, outerCookie));
    // Ending the inner activation brings the outer one back, and ending that leaves none.
    EXPECT_TRUE(DeactivateActCtx(0, innerCookie));
    EXPECT_EQ(plat::CurrentActCtx(), outer);
    EXPECT_TRUE(DeactivateActCtx(0, outerCookie));
    EXPECT_EQ(plat::CurrentActCtx(), nullptr);
    // Both activations have ended by now, so neither context is still in use when it is released.
    ReleaseActCtx(inner);
    ReleaseActCtx(outer);
    ULONG_PTR cookie = 0;
    EXPECT_FALSE(ActivateActCtx(outer, &cookie));  // released

    using K = plat::ActCtxCallKind;
    // Only calls that succeeded are in the record: the creation without a manifest, the
    // deactivation out of order and the activation after release do not appear.
    std::vector<K> kinds;
    for (const plat::ActCtxCall& call : plat::ActCtxCalls())
        kinds.push_back(call.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Create, K::Create, K::Activate, K::Activate, K::Deactivate,
                                     K::Deactivate, K::Release, K::Release}));
    // Index 4 is the first deactivation, after two creations and two activations, so it must name
    // the inner context and its cookie.
    EXPECT_EQ(plat::ActCtxCalls()[4].context, inner);
    EXPECT_EQ(plat::ActCtxCalls()[4].cookie, innerCookie);
}

}  // namespace

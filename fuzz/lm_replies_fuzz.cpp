// libFuzzer target over the PJL status replies the language monitor reads from a port, fed in
// reads of random sizes (the first two bytes choose them and whether replies are published).
// Whatever the text, the reply carried to the next read stays within its cap, and closing the
// port gives back every block, the job records and their queue included.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lm_monitor.h"
#include "lm_reply_parser.h"
#include "lm_status_ports.h"
#include "plat/clock.h"
#include "plat/heaps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool loaded = [] {
        // A job's end pauses; the clock need not really wait.
        plat::UseVirtualClock(SYSTEMTIME{2026, 12, 2, 15, 12, 0, 0, 0});
        // The parser alone; every identifier names job 7, so the job records are built and
        // handed on.
        lm::Lm_StatusPorts() = {};
        lm::Lm_StatusPorts().findJobByName = [](const char*, uint32_t, lm::LmPortContext*) {
            return DWORD{7};
        };
        return lm::Lm_ProcessAttach() != FALSE;
    }();
    if (!loaded || size < 2) return 0;
    lm::LmPortContext* c = lm::Lm_CreatePortContext(u"USB001", nullptr);
    if (!c) std::abort();
    uint32_t random = data[0] | uint32_t{data[1]} << 8;
    bool publish = random & 1;
    const char* text = reinterpret_cast<const char*>(data + 2);
    size_t left = size - 2;
    uint32_t flags = 0;
    while (left > 0) {
        random = random * 1103515245u + 12345u;
        size_t n = 1 + (random >> 16) % 64;
        if (n > left) n = left;
        lm::Lm_ParseReplyRead(c, text, n, &flags, publish);
        if (c->partialReply && strlen(c->partialReply) > lm::kMaxPendingReply + 64) std::abort();
        text += n;
        left -= n;
    }
    lm::Lm_FreePortContext(c);
    if (plat::LiveHeapBlocks(lm::Globals().heap) != 0) std::abort();
    return 0;
}

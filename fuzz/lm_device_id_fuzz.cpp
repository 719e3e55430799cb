// libFuzzer target over the printer's device ID as the language monitor reads it: the keys,
// the Base64 status block, and the first 48 bytes also taken as a status block of their own so
// that every field's mapping is reached. Whatever the text, the input-tray table stays within
// the build's trays, its "LM_" row covers no more than the table, and closing the port gives
// every block back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lm_binary_status.h"
#include "lm_device_id.h"
#include "lm_job_wrap.h"
#include "lm_monitor.h"
#include "lm_status_ports.h"
#include "plat/heaps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The interpretation alone: the job topic is not asked to finish the stand-in job below.
    static const bool loaded = [] {
        lm::Lm_StatusPorts() = {};
        return lm::Lm_ProcessAttach() != FALSE;
    }();
    if (!loaded) std::abort();
    lm::LmPortContext* c = lm::Lm_CreatePortContext(u"USB001", nullptr);
    if (!c) std::abort();
    std::string text(reinterpret_cast<const char*>(data), size);
    lm::Lm_ApplyDeviceId(text.c_str(), c);
    lm::Lm_ApplyDeviceIdFallback(text.c_str(), c);
    if (size >= lm::kStatusBlockSize) {
        // Listed jobs reach the current-feeder and idle-report steps too.
        lm::LmJobRecord job{};
        if (data[0] & 1) c->jobListHead = &job;
        lm::Lm_ApplyBinaryStatus(data, c);
        c->jobListHead = nullptr;
    }
    if (c->lmData.inputTray.count > lm::Lm_Model().feederCount) std::abort();
    if (c->valueTable[lm::LMVALUE_INPUT_TRAY].size > sizeof(c->lmData.inputTray)) std::abort();
    if (strnlen(c->lmData.sysName, sizeof c->lmData.sysName) == sizeof c->lmData.sysName)
        std::abort();
    lm::Lm_FreePortContext(c);
    if (plat::LiveHeapBlocks(lm::Globals().heap) != 0) std::abort();
    return 0;
}

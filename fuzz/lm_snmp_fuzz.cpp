// libFuzzer target over the datagrams the language monitor's SNMP client receives: any bytes
// through its BER decoder. Whatever they are, a decoded message stays within its limits, and its
// OIDs turn into texts that fit the answer's fields; the first bytes are also taken as an OID
// text, as the client splits one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lm_snmp.h"
#include "lm_snmp_ber.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lm::LmSnmpMessage message;
    memset(&message, 0, sizeof message);
    if (lm::Ber_DecodeMessage(data, size, &message)) {
        const lm::LmSnmpPdu& pdu = message.pdu;
        if (message.communityLength > lm::kSnmpMaxCommunity) std::abort();
        if (strlen(message.community) != message.communityLength &&
            memchr(message.community, 0, message.communityLength) == nullptr)
            std::abort();
        if (pdu.bindingCount > lm::kSnmpMaxBindings) std::abort();
        for (uint32_t i = 0; i < pdu.bindingCount; ++i) {
            const lm::LmSnmpVarBind& b = pdu.bindings[i];
            if (b.oidLength > 4 * lm::kSnmpMaxArcs || b.valueLength > lm::kSnmpMaxValue)
                std::abort();
            char text[lm::kSnmpTextSize];
            size_t n = lm::Lm_OidToText(b.arcs, b.oidLength / 4, text, sizeof text);
            if (n >= sizeof text || strlen(text) != n) std::abort();
        }
        if (pdu.enterpriseLength > 4 * lm::kSnmpMaxArcs) std::abort();
    }
    std::string text(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
    uint32_t arcs[lm::kSnmpMaxArcs];
    int n = lm::Lm_SplitOidText(text.c_str(), arcs, lm::kSnmpMaxArcs);
    if (n > static_cast<int>(lm::kSnmpMaxArcs)) std::abort();
    return 0;
}

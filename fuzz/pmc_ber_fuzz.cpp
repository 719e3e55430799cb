// libFuzzer target of vqpmc's BER decoder, as the sessions meet datagrams from the network: the
// header alone and the whole message, into a new packet and into the var binds of an earlier
// answer, as the sessions read answers. What decodes and encodes again must encode to the same
// bytes after a second decode.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pmc_translator.h"

namespace {

// A GetResponse of five var binds, INTEGER, OCTET STRING, NULL, OBJECT IDENTIFIER and Counter32,
// whose packet every input is read into again.
constexpr std::uint8_t kEarlier[] = {
    0x30, 0x3F, 0x02, 0x01, 0x00, 0x04, 0x01, 0x70, 0xA2, 0x37, 0x02, 0x01, 0x01,
    0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x2C, 0x30, 0x07, 0x06, 0x02, 0x2B,
    0x00, 0x02, 0x01, 0x05, 0x30, 0x07, 0x06, 0x02, 0x2B, 0x01, 0x04, 0x01, 0x61,
    0x30, 0x06, 0x06, 0x02, 0x2B, 0x02, 0x05, 0x00, 0x30, 0x07, 0x06, 0x02, 0x2B,
    0x03, 0x06, 0x01, 0x2B, 0x30, 0x07, 0x06, 0x02, 0x2B, 0x04, 0x41, 0x01, 0x07};

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

IPmcRawPacket* RawOf(const std::uint8_t* data, std::size_t size) {
    IPmcRawPacket* raw = pms_create_raw_packet(nullptr);
    raw->allocate(static_cast<unsigned>(size));
    if (size) std::memcpy(raw->get_buffer(), data, size);
    return raw;
}

// The packet encoded into a buffer as large as a received datagram; empty when it fails.
std::vector<std::uint8_t> Encode(IPmcSnmpPacket* packet) {
    packet->get_target()->set_max_size(2048);
    IPmcRawPacket* raw = pms_create_raw_packet(nullptr);
    std::vector<std::uint8_t> bytes;
    if (pms_get_snmp_translator()->encode(packet, raw, nullptr) == NPmcResult::kSuccess)
        bytes.assign(raw->get_cursor(), raw->get_cursor() + raw->remaining());
    raw->destroy();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2048) return 0;
    IPmcSnmpTranslator* translator = pms_get_snmp_translator();
    IPmcRawPacket* raw = RawOf(data, size);
    int status = 0;
    int id = 0;
    translator->decode_request_id(raw, &status, &id, 0);
    IPmcSnmpPacket* packet = pms_create_snmp_packet(nullptr);
    const NPmcResult::ECode code = translator->decode(raw, packet, 0);

    // Read into the earlier answer's var binds, the message decodes as it did into a new packet.
    IPmcRawPacket* earlierRaw = RawOf(kEarlier, sizeof kEarlier);
    IPmcSnmpPacket* earlier = pms_create_snmp_packet(nullptr);
    Check(translator->decode(earlierRaw, earlier, 0) == NPmcResult::kSuccess);
    Check(translator->decode(raw, earlier, 0) == code);
    if (code == NPmcResult::kSuccess) Check(earlier->get_pdu()->matches(packet->get_pdu()));
    earlier->destroy();
    earlierRaw->destroy();

    if (code == NPmcResult::kSuccess && packet->get_pdu()->get_type() != NPmcPdu::kTrap) {
        const std::vector<std::uint8_t> first = Encode(packet);
        if (!first.empty()) {
            IPmcRawPacket* again = RawOf(first.data(), first.size());
            IPmcSnmpPacket* second = pms_create_snmp_packet(nullptr);
            Check(translator->decode(again, second, 0) == NPmcResult::kSuccess);
            Check(second->get_pdu()->matches(packet->get_pdu()));
            Check(Encode(second) == first);
            second->destroy();
            again->destroy();
        }
    }
    packet->destroy();
    raw->destroy();
    return 0;
}

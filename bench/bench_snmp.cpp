// Cost of vqpmc's BER codec: a GetResponse of 20 var binds (a Printer MIB supplies row: texts,
// numbers, counters, an identifier) encoded and decoded, beside net-snmp's own build and parse of
// the same message, the reference SNMP library. The goal is on decoding into a new packet each
// time, as net-snmp parses into a new PDU; reading into the var binds of the packet before, as
// the sessions' scratch packets do, is shown beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_goal.h"
#include "netsnmp_reference.h"
#include "pmc_translator.h"

namespace {

constexpr int kVarBinds = 20;
constexpr long kRequestId = 0x1234567;

using Name = netsnmpref::Name;

// The row's column n of supply index i: 1.3.6.1.2.1.43.11.1.1.<n>.1.<i>.
Name Column(int n, int i) {
    return {1,
            3,
            6,
            1,
            2,
            1,
            43,
            11,
            1,
            1,
            static_cast<std::uint32_t>(n),
            1,
            static_cast<std::uint32_t>(i)};
}

const Name kSupplyType = {1, 3, 6, 1, 2, 1, 43, 11, 1, 1, 6};

std::string Dotted(const Name& name) {
    std::string text;
    for (auto arc : name)
        text += (text.empty() ? "" : ".") + std::to_string(arc);
    return text;
}

std::string Description(int i) {
    return "Black toner cartridge, supply " + std::to_string(i);
}

IPmcPdu* OurResponse() {
    IPmcPdu* pdu = pms_create_pdu(nullptr);
    pdu->set_type(NPmcPdu::kResponse);
    pdu->set_request_id(kRequestId);
    for (int i = 0; i < kVarBinds; ++i) {
        const int kind = i % 4;
        IPmcAsnValue* value = nullptr;
        if (kind == 0) {
            value = pmc_create_asn_value(NPmcAsnValue::kOctetString, nullptr);
            const std::string text = Description(i);
            value->set_octets(reinterpret_cast<const unsigned char*>(text.data()),
                              static_cast<unsigned>(text.size()));
        } else if (kind == 1) {
            value = pmc_create_asn_value(LONG{20000 + i}, NPmcAsnValue::kInteger, nullptr);
        } else if (kind == 2) {
            value = pmc_create_asn_value(ULONG{3000000000u + i}, NPmcAsnValue::kCounter32, nullptr);
        } else {
            value =
                pmc_create_asn_value(Dotted(kSupplyType).c_str(), NPmcAsnValue::kObjectID, nullptr);
        }
        pdu->add_var_bind(pmc_create_asn_object_id(Dotted(Column(6 + kind, i)).c_str(), nullptr),
                          value);
    }
    return pdu;
}

netsnmpref::Message TheirResponse() {
    netsnmpref::Message message;
    message.command = 0xA2;
    message.version = 1;
    message.community = "public";
    message.id = kRequestId;
    for (int i = 0; i < kVarBinds; ++i) {
        const int kind = i % 4;
        netsnmpref::VarBind bind;
        bind.name = Column(6 + kind, i);
        if (kind == 0) {
            const std::string text = Description(i);
            bind.type = 0x04;
            bind.bytes.assign(text.begin(), text.end());
        } else if (kind == 1) {
            bind.type = 0x02;
            bind.number = 20000 + i;
        } else if (kind == 2) {
            bind.type = 0x41;
            bind.number = 3000000000u + i;
        } else {
            bind.type = 0x06;
            bind.oid = kSupplyType;
        }
        message.binds.push_back(std::move(bind));
    }
    return message;
}

// Encodes the response and decodes it into `answer`; false on a failure.
bool EncodeDecode(IPmcSnmpTranslator* translator, IPmcPdu* pdu, IPmcSnmpTarget* target,
                  IPmcRawPacket* raw, IPmcSnmpPacket* answer) {
    if (translator->encode(pdu, target, raw, nullptr) != NPmcResult::kSuccess) return false;
    // The received message fills its buffer from the cursor on.
    IPmcRawPacket* received = pms_create_raw_packet(nullptr);
    received->attach(raw->get_cursor(), raw->remaining(), NPmcRawPacket::kLibrary);
    const auto code = translator->decode(received, answer, NPmcSnmpTarget::kCommunityKind);
    unsigned size = 0;
    received->detach(&size);
    received->destroy();
    return code == NPmcResult::kSuccess &&
           answer->get_pdu()->get_var_bind_list()->size() == kVarBinds;
}

// With `reuse`, every decode after the first reads into the var binds and values of the one
// before, as the decoder is made to; without, each answer is a new packet.
void RunPmc(benchmark::State& state, bool reuse) {
    IPmcSnmpTranslator* translator = pms_get_snmp_translator();
    IPmcPdu* pdu = OurResponse();
    IPmcSnmpCTarget* target = pms_create_snmp_c_target(nullptr);
    target->set_version(NPmcSnmpTarget::kV2c);
    target->set_max_size(1472);
    target->set_community("public");
    IPmcRawPacket* raw = pms_create_raw_packet(nullptr);
    IPmcSnmpPacket* kept = pms_create_snmp_packet(nullptr);
    for (auto _ : state) {
        IPmcSnmpPacket* answer = reuse ? kept : pms_create_snmp_packet(nullptr);
        const bool ok = EncodeDecode(translator, pdu, target, raw, answer);
        benchmark::DoNotOptimize(answer);
        if (!reuse) answer->destroy();
        if (!ok) {
            state.SkipWithError("encode or decode failed");
            break;
        }
    }
    kept->destroy();
    raw->destroy();
    target->destroy();
    pdu->destroy();
}

void BM_PmcEncodeDecode(benchmark::State& state) {
    RunPmc(state, true);
}
BENCHMARK(BM_PmcEncodeDecode);

void BM_PmcEncodeDecodeNewPacket(benchmark::State& state) {
    RunPmc(state, false);
}
BENCHMARK(BM_PmcEncodeDecodeNewPacket);

void BM_NetSnmpBuildParse(benchmark::State& state) {
    netsnmpref::Prepared response(TheirResponse());
    for (auto _ : state) {
        if (!response.build_and_parse()) {
            state.SkipWithError("build or parse failed");
            break;
        }
    }
}
BENCHMARK(BM_NetSnmpBuildParse);

}  // namespace

int main(int argc, char** argv) {
    return RunWithGoals(argc, argv,
                        {{"GetResponse of 20 var binds encoded and decoded",
                          {{"BM_PmcEncodeDecodeNewPacket"}},
                          {{"BM_NetSnmpBuildParse"}},
                          1}});
}

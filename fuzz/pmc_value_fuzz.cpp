// libFuzzer target of vqpmc's values read from outside: the first byte picks a type, the rest is
// its text (as a configuration or a caller gives it) and its octets (as an agent sends them).
// What is accepted must come back the same through its text form and through a table index.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pmc_asn_object_id.h"
#include "pmc_asn_value.h"

namespace {

using namespace NPmcAsnValue;

constexpr EAsnType kTypes[] = {kInteger,      kOctetString, kNull,         kObjectID,
                               kIpAddress,    kCounter32,   kGauge32,      kTimeTicks,
                               kOpaque,       kCounter64,   kNoSuchObject, kNoSuchInstance,
                               kEndOfMibView, kUdpAddress,  kIpxAddress};

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// The value read back from its own text form equals it.
void CheckText(const IPmcAsnValue* value) {
    NPmcResult::ECode code = NPmcResult::kSuccess;
    IPmcBuffer* text = value->to_text(&code);
    if (!text) return;
    if (code == NPmcResult::kSuccess) {
        IPmcAsnValue* again =
            pmc_create_asn_value(text->data() ? text->data() : "", value->get_type(), &code);
        Check(again && again->equals(value));
        if (again) again->destroy();
    }
    text->destroy();
}

// Written as an index and read back, with and without IMPLIED, the value is the same and the
// identifier is empty again.
void CheckIndex(const IPmcAsnValue* value) {
    for (bool implied : {false, true}) {
        IPmcAsnObjectID* oid = pmc_create_asn_object_id(nullptr);
        if (!oid) return;
        if (oid->append_index(value, implied) == NPmcResult::kSuccess) {
            const EAsnType type = value->get_type();
            const bool variable = type == kOctetString || type == kOpaque || type == kObjectID;
            const unsigned length = implied && variable ? value->get_count() : kUnknownLength;
            NPmcResult::ECode code = NPmcResult::kSuccess;
            IPmcAsnValue* back = oid->detach_index(type, implied, length, &code);
            Check(back && back->equals(value) && oid->get_count() == 0);
            if (back) back->destroy();
        }
        oid->destroy();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const EAsnType type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (IPmcAsnValue* value = pmc_create_asn_value(text.c_str(), type, nullptr)) {
        CheckText(value);
        CheckIndex(value);
        value->destroy();
    }
    if (IPmcAsnValue* value = pmc_create_asn_value(type, nullptr)) {
        if (value->set_octets(data + 1, static_cast<unsigned>(size - 1)) == NPmcResult::kSuccess &&
            type != kObjectID) {
            unsigned length = 0;
            if (value->get_octets(&length, nullptr)) Check(length == size - 1);
            CheckIndex(value);
        }
        value->destroy();
    }
    return 0;
}

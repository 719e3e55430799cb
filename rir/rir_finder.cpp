// The finder takes each answer's source and sysObjectID as outside input: an identifier that does
// not fit its record is refused rather than cut, since a cut identifier names another model.
#include "rir_finder.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pmc_owned.h"
#include "rir_hooks.h"
#include "rir_log.h"

using NPmcResult::ECode;

namespace {

// Copies `text` of `length` bytes when it fits `size` with its terminator.
bool CopyWhole(char* out, unsigned size, const char* text, unsigned length) {
    // The longest text accepted is one byte shorter than the field: with a size of 64, 63 bytes
    // fit and 64 are refused. A NUL among the counted bytes is refused too, because later string
    // calls would stop there and see a shorter text. A refusal leaves `out` untouched.
    if (length >= size || std::memchr(text, '\0', length)) return false;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

}  // namespace

namespace NRir {

// search() takes the first row that matches, so a longer prefix with a name of its own has to
// stand before a shorter one that covers it. The NULL prefix of the last row is what stops that
// loop.
const SupportedModel kSupportedModels[] = {
    {"1.3.6.1.4.1.32473.1.11.93.1.27.34.1", "Vellumo 5260"},
    {"1.3.6.1.4.1.32473.1.11.93.1.27.34.1.1", "Vellumo 5260"},
    {"1.3.6.1.4.1.32473.1.11.93.1.27.35.1", "Vellumo 7480"},
    {"1.3.6.1.4.1.32473.1.11.93.1.27.35.1.1", "Vellumo 7480"},
    {nullptr, nullptr},
};

bool IsUnderOid(const char* oid, const char* prefix) {
    if (!oid || !prefix || !*prefix) return false;
    const std::size_t length = std::strlen(prefix);
    if (std::strncmp(oid, prefix, length) != 0) return false;
    return oid[length] == '\0' || oid[length] == '.';
}

}  // namespace NRir

RIRDeviceFinder::RIRDeviceFinder() = default;

RIRDeviceFinder::~RIRDeviceFinder() {
    discard();
}

// Both start() and the destructor come through here, so each pointer is nulled once released and a
// second pass finds nothing left to free.
void RIRDeviceFinder::discard() {
    if (m_client) m_client->destroy();
    m_client = nullptr;
    if (!m_list) return;
    for (NRir::FoundDevice* device = m_list->first; device;) {
        NRir::FoundDevice* next = device->next;
        delete device;
        device = next;
    }
    delete m_list;
    m_list = nullptr;
}

ECode RIRDeviceFinder::set_community(const char* community) {
    if (!community) {
        m_communitySet = false;
        m_community[0] = '\0';
        return NPmcResult::kSuccess;
    }
    // A refused text leaves the community set earlier in force.
    if (std::strlen(community) >= sizeof m_community) return NPmcResult::kInvalidArgument;
    std::strcpy(m_community, community);
    m_communitySet = true;
    return NPmcResult::kSuccess;
}

void RIRDeviceFinder::add_filter(const char* filter) {
    // A filter that cannot be used is dropped without any report, and so is one that arrives when
    // all 50 slots are taken. The longest one kept has 63 characters.
    if (!filter || !*filter || std::strlen(filter) >= NRir::kFilterSize) return;
    for (auto& place : m_filters) {
        if (place[0] != '\0') continue;
        std::strcpy(place, filter);
        return;
    }
}

void RIRDeviceFinder::clear_filters() {
    std::memset(m_filters, 0, sizeof m_filters);
}

ECode RIRDeviceFinder::start(IPmcNetworkAddress::EProtocol protocol, const char* address,
                             int time_out, int retries, unsigned max_size) {
    // The earlier results go before any step that can fail, so after a failed start there is no
    // list: search() answers kEmpty and next() returns false.
    discard();
    ECode code = NPmcResult::kSuccess;
    m_client = pmc_create_find_device_snmp(&code);
    if (!m_client) {
        NRir::LogFailure("pmc_create_find_device_snmp()");
        return code;
    }
    // The community has to reach the client before the broadcast in search(); without this call
    // the client keeps its own default.
    if (m_communitySet) {
        code = m_client->set_community(m_community);
        if (code != NPmcResult::kSuccess) return code;
    }
    code = m_client->init(address, protocol, NRir::SnmpPort(protocol), time_out, retries, max_size);
    if (code != NPmcResult::kSuccess) {
        NRir::LogFailure("m_pFindDeviceSnmp->init()");
        return code;
    }
    m_list = new (std::nothrow) ListHead{0, 0, nullptr};
    return m_list ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
}

ECode RIRDeviceFinder::search(const NRir::SupportedModel* models, int* found) {
    if (!found || !models) return NPmcResult::kInvalidArgument;
    *found = 0;
    m_models = models;
    if (!m_client || !m_list) return NPmcResult::kEmpty;
    ECode code = m_client->add_oid_string(NRir::kSysObjectIdOid);
    if (code != NPmcResult::kSuccess) {
        NRir::LogFailure("m_pFindDeviceSnmp->add_oid_string()");
        return code;
    }
    IPmcSnmpPacketList* raw = nullptr;
    code = m_client->send_broad_cast(&raw);
    if (code != NPmcResult::kSuccess) {
        NRir::LogFailure("m_pFindDeviceSnmp->send_broad_cast()");
        return code;
    }
    PmcOwned<IPmcSnmpPacketList> answers(raw);
    PmcOwned<IPmcListIterator> it(answers->create_iterator(&code));
    if (!it) return code;
    // An answer without a usable address, value or supported model is skipped, so one odd device
    // does not end the search for the others.
    for (IPmcSnmpPacket* packet = answers->get_item(it.get()); packet;
         packet = answers->get_item(answers->next(it.get()))) {
        NRir::FoundDevice device = {};
        const IPmcSnmpTarget* target = packet->get_target();
        const IPmcNetworkAddress* source = target ? target->get_address() : nullptr;
        const IPmcBuffer* sourceText = source ? source->get_address() : nullptr;
        if (!sourceText || !CopyWhole(device.address, sizeof device.address, sourceText->data(),
                                      sourceText->size()))
            continue;
        IPmcPdu* pdu = packet->get_pdu();
        if (!pdu || pdu->get_error_status() != NPmcErrorStatus::kNoError) continue;
        // Detaching hands the variable binding to this loop, which therefore owns it; the packet
        // and its PDU are only borrowed from the list.
        PmcOwned<IPmcVarBind> bind(pdu->detach_first_var_bind());
        if (!bind || !bind->get_value()) continue;
        PmcOwned<IPmcBuffer> text(
            bind->get_value()->to_text(static_cast<NPmcResult::ECode*>(nullptr)));
        if (!text || !CopyWhole(device.sys_object_id, sizeof device.sys_object_id, text->data(),
                                text->size()))
            continue;
        // An empty sysObjectID text gets this far, matches no row and ends at the NULL prefix.
        const NRir::SupportedModel* model = models;
        while (model->prefix && !NRir::IsUnderOid(device.sys_object_id, model->prefix))
            ++model;
        if (!model->prefix || !model->name) continue;
        std::snprintf(device.model_name, sizeof device.model_name, "%s", model->name);
        // add_filter() fills the slots from the front and clear_filters() empties them together,
        // so an empty first slot means that no filter is set and every supported model passes.
        // Otherwise one matching filter is enough, and unused slots match nothing.
        bool passes = m_filters[0][0] == '\0';
        for (const auto& filter : m_filters)
            passes = passes || NRir::IsUnderOid(device.sys_object_id, filter);
        if (!passes) continue;
        auto* record = new (std::nothrow) NRir::FoundDevice(device);
        if (!record) return NPmcResult::kOutOfMemory;
        // Records go in at the head, so answers kept in the order A, B, C are handed out as C, B,
        // A.
        record->next = m_list->first;
        m_list->first = record;
        ++m_list->count;
    }
    *found = m_list->count;
    return NPmcResult::kSuccess;
}

void RIRDeviceFinder::reset_position() {
    if (m_list) m_list->position = 0;
}

// Walks from the head to the current position on each call, then advances it. Whole fields are
// copied whatever the text length, so each buffer must be as large as the matching FoundDevice
// array, and `reserved` needs one byte. When the result is false, nothing is written.
bool RIRDeviceFinder::next(char* address, char* model_name, char* reserved, char* sys_object_id) {
    if (!m_list || m_list->count < 1 || m_list->position >= m_list->count) return false;
    const NRir::FoundDevice* device = m_list->first;
    for (int i = 0; i < m_list->position && device; ++i)
        device = device->next;
    if (!device) return false;
    std::memcpy(address, device->address, sizeof device->address);
    std::memcpy(model_name, device->model_name, sizeof device->model_name);
    std::memcpy(sys_object_id, device->sys_object_id, sizeof device->sys_object_id);
    reserved[0] = '\0';
    ++m_list->position;
    return true;
}

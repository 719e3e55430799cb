// GetData and FindDeviceSnmp. A device's answers are outside input: texts are copied with the
// destination's size, an answer carrying an error status holds no value, and a walk ends on an
// error status, on an identifier that does not move forward and after kMaxWalkRows rows, so a
// broken or hostile agent cannot hold the caller in a loop; a caller that reads many objects
// in a row bounds them all with a budget of requests and time.
#include <cstring>
#include <memory>
#include <new>

#include "pmc_get_data.h"
#include "pmc_owned.h"
#include "pmc_session.h"
#include "snmp/tick_window.h"

using NPmcResult::ECode;

namespace {

// Asks SNMP version 1 agents for values, either from one device or by broadcast. Both clients
// build an address, a target and one PDU in Init, then gather identifiers in that PDU through
// AddOid, so init has to come before add_oid_string. In CPmcGetData the single PDU serves as
// request and answer: AskNulls clears what an earlier answer left, Send passes it to a session,
// and the get_data methods read the result from the same object. A walk goes on from the
// identifiers that the last answer put there. Init hands the community to the target, so
// set_community belongs before init.
constexpr unsigned kMaxIpSize = 1400;
constexpr unsigned kMaxIpxSize = 546;

void Report(ECode* code, ECode value) {
    if (code) *code = value;
}

// Sub-identifier by sub-identifier: the text order of the identifiers would put 1.10 before 1.9.
bool IsAfter(const IPmcAsnObjectID* next, const IPmcAsnObjectID* previous) {
    const unsigned a = next->get_count();
    const unsigned b = previous->get_count();
    for (unsigned i = 0; i < a && i < b; ++i) {
        const ULONG x = next->get_element(i, nullptr);
        const ULONG y = previous->get_element(i, nullptr);
        if (x != y) return x > y;
    }
    return a > b;
}

// The fields and steps both clients share.
class CPmcSnmpClient {
  public:
    CPmcSnmpClient() {
        std::memcpy(m_community, NPmcGetData::kDefaultCommunity,
                    sizeof NPmcGetData::kDefaultCommunity);
    }
    CPmcSnmpClient(const CPmcSnmpClient&) = delete;
    CPmcSnmpClient& operator=(const CPmcSnmpClient&) = delete;

    ECode SetCommunity(const char* community) {
        if (!community) return NPmcResult::kInvalidArgument;
        const std::size_t length = std::strlen(community);
        // A length equal to kCommunitySize is refused too, because the terminator needs the last
        // byte. A refused community leaves the earlier one in place.
        if (length >= NPmcGetData::kCommunitySize) return NPmcResult::kInvalidArgument;
        std::memcpy(m_community, community, length + 1);
        return NPmcResult::kSuccess;
    }

    ECode Init(const char* address, IPmcNetworkAddress::EProtocol protocol, USHORT port,
               int time_out_ms, int retries, unsigned max_size) {
        ECode code = NPmcResult::kSuccess;
        m_address.reset(pmc_create_network_address(&code));
        if (!m_address) return code;
        code = m_address->set(address, protocol, port);
        if (code != NPmcResult::kSuccess) return code;
        m_target.reset(pms_create_snmp_c_target(&code));
        if (!m_target) return code;
        m_target->set_time_out(time_out_ms);
        m_target->set_retries(retries);
        m_target->set_version(NPmcSnmpTarget::kV1);
        code = m_target->set_community(m_community);
        if (code != NPmcResult::kSuccess) return code;
        code = m_target->set_address(m_address.get());
        if (code != NPmcResult::kSuccess) return code;
        // Zero asks for the protocol's limit, and a larger wish is cut to it: 2000 over kIp
        // becomes 1400, 0 over another protocol becomes 546, and 500 stays as it is.
        const unsigned limit = protocol == IPmcNetworkAddress::kIp ? kMaxIpSize : kMaxIpxSize;
        m_target->set_max_size(max_size == 0 || max_size > limit ? limit : max_size);
        // Created last, so that on a first init a failure in an earlier step leaves m_pdu null,
        // which the other methods test before they work.
        m_pdu.reset(pms_create_pdu(&code));
        return m_pdu ? NPmcResult::kSuccess : code;
    }

    ECode AddOid(const char* text, bool append_zero) {
        if (!m_pdu || !text) return NPmcResult::kInvalidArgument;
        ECode code = NPmcResult::kSuccess;
        PmcOwned<IPmcAsnObjectID> oid(pmc_create_asn_object_id(text, &code));
        if (!oid) return code;
        if (append_zero) {
            code = oid->append(ULONG{0});
            if (code != NPmcResult::kSuccess) return code;
        }
        code = m_pdu->add_var_bind(oid.get(), nullptr);
        // The PDU owns the identifier only once add_var_bind has succeeded; until then the smart
        // pointer frees it on return.
        if (code == NPmcResult::kSuccess) oid.release();
        return code;
    }

  protected:
    char m_community[NPmcGetData::kCommunitySize];
    PmcOwned<IPmcNetworkAddress> m_address;
    PmcOwned<IPmcSnmpCTarget> m_target;
    PmcOwned<IPmcPdu> m_pdu;
};

class CPmcGetData final : public IPmcGetData, private CPmcSnmpClient {
  public:
    void destroy() override { delete this; }
    ECode set_community(const char* community) override { return SetCommunity(community); }
    ECode init(const char* address, IPmcNetworkAddress::EProtocol protocol, USHORT port,
               int time_out_ms, int retries, unsigned max_size) override {
        return Init(address, protocol, port, time_out_ms, retries, max_size);
    }
    ECode add_oid_string(const char* oid, bool append_zero) override {
        return AddOid(oid, append_zero);
    }

    // Adds one cloned PDU per row. The first var bind alone decides when the walk ends, so with
    // several columns it should be the one under root. Rows added before a failure stay in the
    // list.
    ECode get_data(IPmcPduList* rows, const char* root) override {
        if (!rows || !root) return NPmcResult::kInvalidArgument;
        if (!m_pdu) return NPmcResult::kEmpty;
        ECode code = NPmcResult::kSuccess;
        PmcOwned<IPmcSnmpRequestSession> session(pms_create_snmp_request_session(&code));
        if (!session) return code;
        PmcOwned<IPmcAsnObjectID> rootOid(pmc_create_asn_object_id(root, &code));
        if (!rootOid) return code;
        PmcOwned<IPmcAsnObjectID> previous(rootOid->clone(&code));
        if (!previous) return code;
        for (unsigned row = 0; row < NPmcGetData::kMaxWalkRows; ++row) {
            code = AskNulls();
            if (code != NPmcResult::kSuccess) return code;
            m_pdu->set_type(NPmcPdu::kGetNextRequest);
            code = Send(session.get());
            if (code != NPmcResult::kSuccess) return code;
            // A version 1 agent reports the end of its tree as an error status, so this is a
            // normal end and the rows so far are the result; Get treats the same status as a
            // missing element.
            if (m_pdu->get_error_status() != NPmcErrorStatus::kNoError) return NPmcResult::kSuccess;
            IPmcVarBind* first = m_pdu->get_var_bind_list()->get_at(0);
            if (!first || !first->get_oid()) return NPmcResult::kNoSuchElement;
            const IPmcAsnObjectID* oid = first->get_oid();
            if (!IsAfter(oid, previous.get())) return NPmcResult::kSuccess;
            const int relation = oid->compare(rootOid.get(), &code);
            // Past the subtree the identifiers still move forward, so IsAfter alone would not
            // stop: with root 1.3.6.1.2.1.2, an answer 1.3.6.1.2.1.4.1.0 is later but no longer
            // below root.
            if (relation != NPmcAsnObjectID::kOtherIsPrefix) return NPmcResult::kSuccess;
            PmcOwned<IPmcPdu> answer(m_pdu->clone(&code));
            if (!answer) return code;
            code = rows->add_tail(answer.get());
            if (code != NPmcResult::kSuccess) return code;
            answer.release();
            // oid points into m_pdu, whose contents the next request replaces, so the identifier
            // is cloned for the next comparison.
            PmcOwned<IPmcAsnObjectID> next(oid->clone(&code));
            if (!next) return code;
            previous = std::move(next);
        }
        return NPmcResult::kSuccess;
    }

    ECode get_data(char* text, unsigned size) override {
        if (!text || size == 0) return NPmcResult::kInvalidArgument;
        ECode code = Get();
        if (code != NPmcResult::kSuccess) return code;
        // Detaching takes the var bind out of the PDU, so a later call asks only for the
        // identifiers that remain.
        PmcOwned<IPmcVarBind> first(m_pdu->detach_first_var_bind());
        if (!first || !first->get_value()) return NPmcResult::kNoSuchElement;
        PmcOwned<IPmcBuffer> value(first->get_value()->to_text(&code));
        if (!value) return code;
        unsigned length = value->size();
        if (length == 0) return NPmcResult::kSuccess;
        // One byte is kept for the terminator: with size 8 and a 12-byte value, 7 bytes are copied
        // and text[7] ends them. A size of 0 was refused above, so size - 1 cannot wrap.
        if (length > size - 1) length = size - 1;
        std::memcpy(text, value->data(), length);
        text[length] = '\0';
        return NPmcResult::kSuccess;
    }

    ECode get_data(LONG* values, unsigned count) override {
        if (!values) return NPmcResult::kInvalidArgument;
        ECode code = Get();
        if (code != NPmcResult::kSuccess) return code;
        // Var binds are taken from the front of the PDU. If count is 3 and two are left, values[0]
        // and values[1] are written before kNoSuchElement is returned.
        for (unsigned i = 0; i < count; ++i) {
            PmcOwned<IPmcVarBind> next(m_pdu->detach_first_var_bind());
            if (!next || !next->get_value()) return NPmcResult::kNoSuchElement;
            values[i] = next->get_value()->get_long(nullptr);
        }
        return NPmcResult::kSuccess;
    }

    ECode get_data(LONG* value) override { return get_data(value, 1); }

    // The budget stays the caller's and has to outlive its use here; passing null lifts the bound.
    void set_budget(NPmcGetData::Budget* budget) override { m_budget = budget; }

  private:
    ~CPmcGetData() = default;

    // One request, paid for from the budget when one is lent.
    ECode Send(IPmcSnmpRequestSession* session) {
        // The count is tested before it is lowered, so it cannot wrap below zero, and it is
        // lowered before the send, so a failed request is paid for as well. The time is tested
        // only before a request, so one already sent may run past the window.
        if (m_budget) {
            if (m_budget->requests == 0 ||
                Pmc_WindowLeft(m_budget->start, GetTickCount(), m_budget->length_ms) == 0)
                return NPmcResult::kTimeout;
            --m_budget->requests;
        }
        return session->send(m_pdu.get(), m_target.get());
    }

    // The GetRequest of the PDU's identifiers; an answer with an error status holds no value.
    ECode Get() {
        if (!m_pdu) return NPmcResult::kEmpty;
        ECode code = AskNulls();
        if (code != NPmcResult::kSuccess) return code;
        m_pdu->set_type(NPmcPdu::kGetRequest);
        PmcOwned<IPmcSnmpRequestSession> session(pms_create_snmp_request_session(&code));
        if (!session) return code;
        code = Send(session.get());
        if (code != NPmcResult::kSuccess) return code;
        return m_pdu->get_error_status() == NPmcErrorStatus::kNoError ? NPmcResult::kSuccess
                                                                      : NPmcResult::kNoSuchElement;
    }

    // A request carries NULL values, whatever an earlier answer left in the var binds.
    ECode AskNulls() {
        IPmcVarBindList* list = m_pdu->get_var_bind_list();
        const unsigned size = list ? list->size() : 0;
        for (unsigned i = 0; i < size; ++i) {
            IPmcVarBind* bind = list->get_at(i);
            IPmcAsnValue* value = bind->get_value();
            if (value && value->get_type() == NPmcAsnValue::kNull) continue;
            ECode code = NPmcResult::kSuccess;
            IPmcAsnValue* null = pmc_create_asn_value(NPmcAsnValue::kNull, &code);
            if (!null) return code;
            bind->set_value(null);
            bind->set_error_status(NPmcErrorStatus::kNoError);
        }
        // The PDU may still hold the status and index of an earlier answer, and a request carries
        // zero in both.
        m_pdu->set_error_status(NPmcErrorStatus::kNoError);
        m_pdu->set_error_index(0);
        return NPmcResult::kSuccess;
    }

    NPmcGetData::Budget* m_budget = nullptr;
};

class CPmcFindDeviceSnmp final : public IPmcFindDeviceSnmp, private CPmcSnmpClient {
  public:
    void destroy() override { delete this; }
    ECode set_community(const char* community) override { return SetCommunity(community); }
    ECode init(const char* address, IPmcNetworkAddress::EProtocol protocol, USHORT port,
               int time_out_ms, int retries, unsigned max_size) override {
        return Init(address, protocol, port, time_out_ms, retries, max_size);
    }
    // Zero, the instance of a scalar object, is appended in every case, so the caller passes the
    // identifier without it.
    ECode add_oid_string(const char* oid) override { return AddOid(oid, true); }

    ECode send_broad_cast(IPmcSnmpPacketList** answers) override {
        if (!answers) return NPmcResult::kInvalidArgument;
        if (!m_pdu) return NPmcResult::kEmpty;
        m_pdu->set_type(NPmcPdu::kGetRequest);
        ECode code = NPmcResult::kSuccess;
        PmcOwned<IPmcSnmpRequestSession> session(pms_create_snmp_request_session(&code));
        if (!session) return code;
        return session->send_broad_cast_sync(m_pdu.get(), m_target.get(), answers);
    }

  private:
    ~CPmcFindDeviceSnmp() = default;
};

}  // namespace

IPmcGetData* pmc_create_get_data(ECode* code) {
    auto* client = new (std::nothrow) CPmcGetData;
    Report(code, client ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory);
    return client;
}

IPmcFindDeviceSnmp* pmc_create_find_device_snmp(ECode* code) {
    auto* client = new (std::nothrow) CPmcFindDeviceSnmp;
    Report(code, client ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory);
    return client;
}

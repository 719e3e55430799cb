// The request session: one request to one agent, answered within a window per try, split into
// parts when it or its answer is too big; and the broadcast that collects one answer per
// source. It blocks on the caller's thread and takes no locks.
//
// An answer is taken only from the destination's address and port, with the request's id, as a
// Response of the request's version and community, and only its var binds and error fields move
// into the request: anything else on the port is someone else's datagram, and a forged one must
// not redirect the target or change the request. A broadcast takes answers from any source,
// under the same rules of id, type, version and community; a broadcast sent to one address is
// an exchange with that address and port alone. Request ids start at a random value so that an
// answer to another process's request cannot be guessed from the first id.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>

#include "net/socket_api.h"
#include "pmc_datagram_socket.h"
#include "pmc_log.h"
#include "pmc_owned.h"
#include "pmc_session.h"
#include "pmc_translator.h"
#include "snmp/tick_window.h"

using NPmcResult::ECode;

namespace {

constexpr char kSession[] = "snmp";
constexpr unsigned kTextSize = 100;
// The IPX network number: the first eight characters of an IPX address text.
constexpr unsigned kIpxNetworkLength = 8;
constexpr char kAnyIpxNetwork[] = "00000000";
// The IPX node of every station, as a socket address's text ends in it.
constexpr char kIpxBroadcastNode[] = ":ffffffffffff";

std::uint32_t FirstRequestId() {
    std::random_device source;
    return source();
}

// The next request id, from one counter of the process, kept positive as agents expect.
int NextRequestId() {
    static std::atomic<std::uint32_t> counter{FirstRequestId()};
    return static_cast<int>(counter.fetch_add(1) & 0x7FFFFFFF);
}

void AddressText(const IPmcNetworkAddress* address, char (&text)[kTextSize]) {
    text[0] = '\0';
    const IPmcBuffer* buffer = address ? address->get_address() : nullptr;
    if (!buffer) return;
    unsigned size = buffer->size() < kTextSize - 1 ? buffer->size() : kTextSize - 1;
    std::memcpy(text, buffer->data(), size);
    text[size] = '\0';
}

bool SameText(const char* a, const char* b) {
    return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
}

const char* CommunityOf(const IPmcSnmpTarget* target) {
    void* found = nullptr;
    target->query(NPmcSnmpTarget::kQueryCommunity, &found);
    return found ? static_cast<IPmcSnmpCTarget*>(found)->get_community() : nullptr;
}

// A datagram copied into a raw packet of its exact size.
ECode WrapAnswer(const unsigned char* bytes, unsigned size, IPmcRawPacket* raw) {
    auto* copy = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (!copy) return NPmcResult::kOutOfMemory;
    std::memcpy(copy, bytes, size);
    raw->attach(copy, size, NPmcRawPacket::kMalloc);
    return NPmcResult::kSuccess;
}

class Window {
  public:
    explicit Window(int milliseconds)
        : m_length(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0),
          m_start(GetTickCount()) {}
    DWORD left() const { return Pmc_WindowLeft(m_start, GetTickCount(), m_length); }

  private:
    DWORD m_length;
    DWORD m_start;
};

class RequestSession final : public IPmcSnmpRequestSession {
  public:
    RequestSession() = default;
    RequestSession(const RequestSession&) = delete;
    RequestSession& operator=(const RequestSession&) = delete;
    ~RequestSession() { CloseTransport(); }

    void destroy() override { delete this; }

    ECode send(IPmcPdu* pdu, IPmcSnmpTarget* target) override {
        if (!pdu || !target || !target->get_address()) return NPmcResult::kInvalidArgument;
        if (ECode code = OpenTransport(target); code != NPmcResult::kSuccess) return code;
        return SendSplitting(pdu, target);
    }

    ECode send(IPmcSnmpPacket* packet) override {
        if (!packet) return NPmcResult::kInvalidArgument;
        IPmcPdu* pdu = packet->detach_pdu();
        IPmcSnmpTarget* target = packet->detach_target();
        ECode code = send(pdu, target);
        packet->set_pdu(pdu);
        packet->set_target(target);
        return code;
    }

    ECode send_broad_cast(IPmcSnmpPacket* packet, IPmcSnmpPacketList** answers) override {
        if (!packet) return NPmcResult::kInvalidArgument;
        IPmcPdu* pdu = packet->detach_pdu();
        IPmcSnmpTarget* target = packet->detach_target();
        ECode code = send_broad_cast_sync(pdu, target, answers);
        packet->set_pdu(pdu);
        packet->set_target(target);
        return code;
    }

    ECode send_broad_cast_sync(IPmcPdu* pdu, IPmcSnmpTarget* target,
                               IPmcSnmpPacketList** answers) override {
        static constexpr char kName[] = "RequestSession::send_broad_cast_sync";
        pmc_log_write(kSession, NPmcLogging::kTrace, "[%s] enter.", kName);
        ECode code = BroadCast(pdu, target, answers);
        pmc_log_write(kSession, NPmcLogging::kTrace, "[%s] exit.", kName);
        return code;
    }

    ECode reserved_operation(void*, void*, void*, void*) override {
        return NPmcResult::kNotSupported;
    }

  private:
    void CloseTransport() {
        if (m_socket) m_socket->destroy();
        if (m_destination) m_destination->destroy();
        m_socket = nullptr;
        m_destination = nullptr;
    }

    ECode OpenTransport(IPmcSnmpTarget* target) {
        const IPmcNetworkAddress* address = target->get_address();
        if (!address) return NPmcResult::kInvalidArgument;
        NPmcNetAddress::EProtocol kind;
        switch (address->get_protocol()) {
            case IPmcNetworkAddress::kIp:
                kind = NPmcNetAddress::kUdpIp;
                break;
            case IPmcNetworkAddress::kIpx:
                kind = NPmcNetAddress::kIpx;
                break;
            default:
                return NPmcResult::kInvalidArgument;
        }
        CloseTransport();
        if (ECode code = pmc_create_data_gram_socket(kind, &m_socket); code != NPmcResult::kSuccess)
            return code;
        return pmc_create_net_address_from_ipmc_network_address(address, &m_destination);
    }

    // One receive within the window: 0 with the answer in `raw` and its source, -203 when the
    // window ended, or the socket's failure. A datagram longer than the buffer is passed over.
    ECode Receive(const Window& window, IPmcRawPacket* raw, IPmcNetAddress** source) {
        for (;;) {
            const DWORD left = window.left();
            if (left < 1) return NPmcResult::kTimeout;
            unsigned received = 0;
            ECode code = m_socket->receive(m_buffer, sizeof m_buffer, left, &received, source);
            if (code == NPmcResult::kReceiveFailed && NPmcSocketAPI::last_error() == WSAEMSGSIZE) {
                continue;
            }
            if (code != NPmcResult::kSuccess) return code;
            code = WrapAnswer(m_buffer, received, raw);
            if (code != NPmcResult::kSuccess) {
                (*source)->destroy();
                *source = nullptr;
            }
            return code;
        }
    }

    // Encodes the request with a new id; on -211 `parts` says into how many parts to split it
    // (0 when not even one var bind fits).
    ECode Encode(IPmcPdu* pdu, IPmcSnmpTarget* target, IPmcRawPacket* raw, unsigned* parts) {
        *parts = 0;
        pdu->set_request_id(NextRequestId());
        unsigned fitted = 0;
        ECode code = pms_get_snmp_translator()->encode(pdu, target, raw, &fitted);
        if (code == NPmcResult::kRequestTooBig) {
            const IPmcVarBindList* list = pdu->get_var_bind_list();
            const unsigned total = list ? list->size() : 0;
            if (fitted >= total)
                *parts = 2;  // the headers overflowed
            else if (fitted > 0)
                *parts = (total + fitted - 1) / fitted;
        }
        return code;
    }

    // Send, and split where the request or its answer is too big.
    ECode SendSplitting(IPmcPdu* pdu, IPmcSnmpTarget* target) {
        unsigned parts = 0;
        ECode code = SendAndReceive(pdu, target, &parts);
        if (code != NPmcResult::kRequestTooBig && code != NPmcResult::kAnswerTooBig) return code;
        if (parts == 0) return NPmcResult::kRequestTooBig;
        return FragmentProcess(pdu, target, parts);
    }

    ECode SendAndReceive(IPmcPdu* pdu, IPmcSnmpTarget* target, unsigned* parts) {
        ECode code;
        PmcOwned<IPmcRawPacket> request(pms_create_raw_packet(&code));
        if (!request) return code;
        if (code = Encode(pdu, target, request.get(), parts); code != NPmcResult::kSuccess)
            return code;
        const int retries = target->get_retries();
        if (retries < 0) return NPmcResult::kInvalidArgument;
        pmc_log_write(kSession, NPmcLogging::kInfo, "_send_and_receive(): timeout= %d, retries=%d",
                      target->get_time_out(), retries);
        char destination[kTextSize];
        AddressText(target->get_address(), destination);
        ECode last = NPmcResult::kTimeout;
        for (int attempt = 0; attempt <= retries; ++attempt) {
            pmc_log_write(kSession, NPmcLogging::kDebug,
                          "_send_and_receive(): try %d, destination=%s", attempt, destination);
            code = m_socket->send(request->get_cursor(), request->remaining(), m_destination);
            if (code != NPmcResult::kSuccess) return code;
            const Window window(target->get_time_out());
            for (;;) {
                PmcOwned<IPmcRawPacket> answer(pms_create_raw_packet(&code));
                if (!answer) return code;
                IPmcNetAddress* from = nullptr;
                code = Receive(window, answer.get(), &from);
                if (code == NPmcResult::kTimeout) {
                    pmc_log_write(kSession, NPmcLogging::kError,
                                  "_send_and_receive(): receive timeout.");
                    last = code;
                    break;
                }
                if (code != NPmcResult::kSuccess) {
                    pmc_log_write(kSession, NPmcLogging::kError, "_send_and_receive(): error=%d.",
                                  code);
                    return code;
                }
                PmcOwned<IPmcNetAddress> source(from);
                pmc_log_write(kSession, NPmcLogging::kDebug, "_send_and_receive(): receive from %s",
                              destination);
                if (!m_destination->equals(source.get())) {
                    last = NPmcResult::kRequestIdMismatch;
                    continue;
                }
                code = TakeAnswer(pdu, target, answer.get(), parts);
                if (code == NPmcResult::kDecodeError || code == NPmcResult::kRequestIdMismatch) {
                    last = code;
                    continue;
                }
                return code;
            }
        }
        return last;
    }

    // The header check of RequestSession::check_received_raw_packet, then the whole answer into
    // scratch objects: -250 and -251 drop the answer, -210 asks for a split into two.
    ECode TakeAnswer(IPmcPdu* pdu, IPmcSnmpTarget* target, IPmcRawPacket* answer, unsigned* parts) {
        IPmcSnmpTranslator* translator = pms_get_snmp_translator();
        int errorStatus = 0;
        int id = 0;
        if (translator->decode_request_id(answer, &errorStatus, &id, target->get_kind()) !=
            NPmcResult::kSuccess)
            return NPmcResult::kDecodeError;
        if (id != pdu->get_request_id()) {
            pmc_log_write(kSession, NPmcLogging::kDebug,
                          "[RequestSession::check_received_raw_packet] request id not match. "
                          "sended packet[%ud]:received packet[%ud].",
                          static_cast<unsigned>(pdu->get_request_id()), static_cast<unsigned>(id));
            return NPmcResult::kRequestIdMismatch;
        }
        ECode code;
        PmcOwned<IPmcSnmpPacket> scratch(pms_create_snmp_packet(&code));
        if (!scratch) return code;
        code = translator->decode(answer, scratch.get(), target->get_kind());
        if (code == NPmcResult::kNotSupported) return NPmcResult::kDecodeError;
        if (code != NPmcResult::kSuccess) return code;
        IPmcPdu* got = scratch->get_pdu();
        const IPmcSnmpTarget* from = scratch->get_target();
        if (got->get_type() != NPmcPdu::kResponse || from->get_version() != target->get_version() ||
            !SameText(CommunityOf(from), CommunityOf(target)))
            return NPmcResult::kDecodeError;
        if (got->get_error_status() == NPmcErrorStatus::kTooBig) {
            pmc_log_write(kSession, NPmcLogging::kDebug,
                          "_send_and_receive(): receive packet is too big.");
            *parts = 2;
            return NPmcResult::kAnswerTooBig;
        }
        pdu->set_var_bind_list(got->detach_var_bind_list());
        pdu->set_error_status(got->get_error_status());
        pdu->set_error_index(got->get_error_index());
        return NPmcResult::kSuccess;
    }

    // RequestSession::fragment_pdu: n parts of the var binds, the first s % n one larger.
    ECode FragmentPdu(IPmcPdu* pdu, unsigned n, PmcOwned<IPmcPduList>* out) {
        ECode code;
        PmcOwned<IPmcPduList> parts(pms_create_pdu_list(&code));
        if (!parts) return code;
        IPmcVarBindList* list = pdu->detach_var_bind_list();
        const unsigned size = list ? list->size() : 0;
        const unsigned each = size / n;
        const unsigned larger = size % n;
        if (each == 0) {
            pmc_log_write(kSession, NPmcLogging::kError,
                          "[RequestSession::fragment_pdu] can't fragment the packet[%d] any more.",
                          pdu->get_request_id());
            pdu->set_var_bind_list(list);
            return NPmcResult::kCannotSplit;
        }
        for (unsigned i = 0; i < n; ++i) {
            IPmcPdu* part = pdu->clone(&code);
            IPmcVarBindList* share = part ? list->split_front(each + (i < larger), &code) : nullptr;
            if (share) part->set_var_bind_list(share);
            if (!share || (code = parts->add_tail(part)) != NPmcResult::kSuccess) {
                if (part) part->destroy();
                // The var binds already given to parts go with them, as after a failed part.
                pdu->set_var_bind_list(list);
                return code;
            }
        }
        pdu->set_var_bind_list(list);
        *out = std::move(parts);
        return NPmcResult::kSuccess;
    }

    ECode FragmentProcess(IPmcPdu* pdu, IPmcSnmpTarget* target, unsigned n) {
        PmcOwned<IPmcPduList> parts;
        if (ECode code = FragmentPdu(pdu, n, &parts); code != NPmcResult::kSuccess) return code;
        pmc_log_write(kSession, NPmcLogging::kInfo,
                      "[RequestSession::fragment_process] packet[%d] is fragmented to %d.",
                      pdu->get_request_id(), static_cast<int>(n));
        ECode code;
        PmcOwned<IPmcListIterator> at(parts->create_iterator(&code));
        if (!at) return code;
        for (IPmcPdu* part = parts->get_item(at.get()); part;
             part = parts->get_item(parts->next(at.get()))) {
            if (code = SendSplitting(part, target); code != NPmcResult::kSuccess) return code;
        }
        IPmcVarBindList* merged = pdu->get_var_bind_list();
        pdu->set_error_status(NPmcErrorStatus::kNoError);
        pdu->set_error_index(0);
        int offset = 0;
        parts->reset_iterator(at.get());
        for (IPmcPdu* part = parts->get_item(at.get()); part;
             part = parts->get_item(parts->next(at.get()))) {
            if (pdu->get_error_status() == NPmcErrorStatus::kNoError &&
                part->get_error_status() != NPmcErrorStatus::kNoError) {
                pdu->set_error_status(part->get_error_status());
                pdu->set_error_index(part->get_error_index() + offset);
            }
            IPmcVarBindList* answers = part->get_var_bind_list();
            while (answers && answers->size() > 0) {
                IPmcVarBind* varBind = answers->detach_front();
                if (code = merged->add(varBind); code != NPmcResult::kSuccess) {
                    varBind->destroy();
                    return code;
                }
                ++offset;
            }
        }
        return NPmcResult::kSuccess;
    }

    // Sends a broadcast's request and says whether its destination is a broadcast address at
    // all. For IP the socket library knows: a send to a broadcast address without the broadcast
    // flag is refused (WSAEACCES), so the first send goes without it, and the flag goes on and
    // the request out again only when it was refused. An IPX broadcast names the node of every
    // station.
    ECode SendSearch(const IPmcRawPacket* request, const IPmcNetworkAddress* destination,
                     bool* broadcast) {
        if (destination->get_protocol() != IPmcNetworkAddress::kIp) {
            char text[kTextSize];
            if (m_destination->get_text(text, sizeof text) != NPmcResult::kSuccess) text[0] = '\0';
            const std::size_t length = std::strlen(text);
            const std::size_t node = sizeof kIpxBroadcastNode - 1;
            *broadcast =
                length >= node && std::strcmp(text + length - node, kIpxBroadcastNode) == 0;
            ECode code = m_socket->set_broad_cast(*broadcast);
            return code == NPmcResult::kSuccess ? SendRequest(request) : code;
        }
        *broadcast = false;
        ECode code = SendRequest(request);
        if (code != NPmcResult::kSendFailed || NPmcSocketAPI::last_error() != WSAEACCES)
            return code;
        pmc_log_write(kSession, NPmcLogging::kDebug,
                      "broad cast: the destination is a broadcast address.");
        *broadcast = true;
        if (code = m_socket->set_broad_cast(true); code != NPmcResult::kSuccess) return code;
        return SendRequest(request);
    }

    ECode SendRequest(const IPmcRawPacket* request) {
        return m_socket->send(request->get_cursor(), request->remaining(), m_destination);
    }

    // An answer's source S: for a destination that is no broadcast address, the destination's
    // address and port alone; otherwise any for IP, and for IPX when the destination names no
    // network or S is on the destination's network.
    bool AcceptSource(const IPmcNetworkAddress* destination, const IPmcNetAddress* from,
                      const IPmcNetworkAddress* source, bool broadcast) const {
        if (!broadcast) return m_destination->equals(from);
        if (destination->get_protocol() == IPmcNetworkAddress::kIp) return true;
        char wanted[kTextSize];
        char got[kTextSize];
        AddressText(destination, wanted);
        AddressText(source, got);
        if (std::strncmp(wanted, kAnyIpxNetwork, kIpxNetworkLength) == 0) return true;
        return std::strlen(wanted) >= kIpxNetworkLength &&
               std::strncmp(wanted, got, kIpxNetworkLength) == 0;
    }

    // True when no packet of the list came from `source`.
    static ECode IsNewSource(IPmcSnmpPacketList* list, const IPmcNetworkAddress* source,
                             bool* fresh) {
        ECode code;
        PmcOwned<IPmcListIterator> at(list->create_iterator(&code));
        if (!at) return code;
        *fresh = true;
        for (IPmcSnmpPacket* packet = list->get_item(at.get()); packet;
             packet = list->get_item(list->next(at.get()))) {
            const IPmcNetworkAddress* known = packet->get_target()->get_address();
            if (known && known->equals(source)) *fresh = false;
        }
        return NPmcResult::kSuccess;
    }

    // A broadcast answer: a Response of the request's id, version and community, decoded into
    // a packet of its own.
    ECode DecodeBroadcastAnswer(IPmcRawPacket* raw, int id, const IPmcSnmpTarget* request,
                                const IPmcNetworkAddress* source, PmcOwned<IPmcSnmpPacket>* out) {
        ECode code;
        PmcOwned<IPmcSnmpPacket> packet(pms_create_snmp_packet(&code));
        if (!packet) return code;
        code = pms_get_snmp_translator()->decode(raw, packet.get(), request->get_kind());
        if (code != NPmcResult::kSuccess) return code;
        const IPmcSnmpTarget* from = packet->get_target();
        if (packet->get_pdu()->get_type() != NPmcPdu::kResponse ||
            packet->get_pdu()->get_request_id() != id ||
            from->get_version() != request->get_version() ||
            !SameText(CommunityOf(from), CommunityOf(request)))
            return NPmcResult::kDecodeError;
        if (code = packet->get_target()->set_address(source); code != NPmcResult::kSuccess)
            return code;
        *out = std::move(packet);
        return NPmcResult::kSuccess;
    }

    ECode BroadCast(IPmcPdu* pdu, IPmcSnmpTarget* target, IPmcSnmpPacketList** answers) {
        if (answers) *answers = nullptr;
        if (!pdu || !target || !answers || !target->get_address())
            return NPmcResult::kInvalidArgument;
        ECode code = OpenTransport(target);
        if (code != NPmcResult::kSuccess) return code;
        PmcOwned<IPmcRawPacket> request(pms_create_raw_packet(&code));
        if (!request) return code;
        unsigned parts = 0;
        if (code = Encode(pdu, target, request.get(), &parts); code != NPmcResult::kSuccess)
            return code;
        PmcOwned<IPmcSnmpPacketList> list(pms_create_snmp_packet_list(&code));
        if (!list) return code;
        const int retries = target->get_retries();
        char destination[kTextSize];
        AddressText(target->get_address(), destination);
        pmc_log_write(kSession, NPmcLogging::kInfo,
                      "broad cast: timeout= %d, retries=%d, destination=%s", target->get_time_out(),
                      retries, destination);
        ECode result = NPmcResult::kSuccess;
        bool broadcast = false;
        for (int attempt = 0; attempt <= retries; ++attempt) {
            pmc_log_write(kSession, NPmcLogging::kDebug, "broad cast: try %d.", attempt);
            code = attempt == 0 ? SendSearch(request.get(), target->get_address(), &broadcast)
                                : SendRequest(request.get());
            if (code != NPmcResult::kSuccess) {
                result = code;
                break;
            }
            const Window window(target->get_time_out());
            bool stop = false;
            while (!stop) {
                PmcOwned<IPmcRawPacket> answer(pms_create_raw_packet(&code));
                if (!answer) return code;
                IPmcNetAddress* from = nullptr;
                code = Receive(window, answer.get(), &from);
                if (code == NPmcResult::kTimeout) break;
                if (code != NPmcResult::kSuccess) {
                    result = code;
                    stop = true;
                    break;
                }
                PmcOwned<IPmcNetAddress> source(from);
                IPmcNetworkAddress* sourceAddress = nullptr;
                if (source->to_network_address(&sourceAddress) != NPmcResult::kSuccess) continue;
                PmcOwned<IPmcNetworkAddress> sourceOwned(sourceAddress);
                if (!AcceptSource(target->get_address(), source.get(), sourceAddress, broadcast) ||
                    list->size() >= NPmcSession::kMaxBroadcastSources)
                    continue;
                bool fresh = false;
                if (code = IsNewSource(list.get(), sourceAddress, &fresh);
                    code != NPmcResult::kSuccess) {
                    pmc_log_write(
                        kSession, NPmcLogging::kError,
                        "[RequestSession::send_broad_cast_sync] fail search_new_packet().");
                    result = code;
                    stop = true;
                    break;
                }
                if (!fresh) continue;
                PmcOwned<IPmcSnmpPacket> packet;
                code = DecodeBroadcastAnswer(answer.get(), pdu->get_request_id(), target,
                                             sourceAddress, &packet);
                if (code == NPmcResult::kDecodeError || code == NPmcResult::kNotSupported) continue;
                char text[kTextSize];
                AddressText(sourceAddress, text);
                pmc_log_write(kSession, NPmcLogging::kDebug,
                              "broad cast: receive from new address:%s", text);
                if (code == NPmcResult::kSuccess) code = list->add_tail(packet.get());
                if (code == NPmcResult::kSuccess)
                    (void)packet.release();
                else
                    result = code;
            }
            if (stop || (result != NPmcResult::kSuccess && result != NPmcResult::kTimeout)) break;
        }
        if (result != NPmcResult::kSuccess && result != NPmcResult::kTimeout) {
            pmc_log_write(kSession, NPmcLogging::kError, "broad cast: error=%d.", result);
            return result;
        }
        *answers = list.release();
        return NPmcResult::kSuccess;
    }

    IPmcDataGramSocket* m_socket = nullptr;
    IPmcNetAddress* m_destination = nullptr;
    unsigned char m_buffer[NPmcSession::kReceiveBufferSize];
};

}  // namespace

IPmcSnmpRequestSession* pms_create_snmp_request_session(ECode* code) {
    auto* session = new (std::nothrow) RequestSession;
    if (code) *code = session ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return session;
}

// The trap session: a receive thread that decodes every datagram on its port into a packet, and
// the observer invoker, a second thread that hands each packet to the observers in arrival
// order, so that a slow observer does not make the session miss datagrams.
//
// The invoker owns each packet it is given and destroys it after the last observer; observers
// are called over a copy of the list, outside the lock, so one may attach or detach observers
// from on_trap. The queue is bounded: a trap arriving when it is full is dropped and counted.
// The semaphore's maximum leaves room for every queued trap and the end request, so the end of
// the invoker is never lost.
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pmc_datagram_socket.h"
#include "pmc_log.h"
#include "pmc_session.h"
#include "pmc_translator.h"

using NPmcResult::ECode;

namespace {

constexpr char kSession[] = "snmp";

unsigned Identity(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(object));
}

class ObserverInvoker final : public CPmcThread {
  public:
    enum ECode_ : int {
        kDestroy = 0,
        kFireTrap = 1,
    };

    // Made with its thread running.
    static ECode create(ObserverInvoker** out) {
        *out = nullptr;
        auto* invoker = new (std::nothrow) ObserverInvoker;
        if (!invoker) return NPmcResult::kOutOfMemory;
        if (invoker->_initialize(nullptr, kDestroysItself) != NPmcResult::kSuccess) {
            invoker->destroy();
            return NPmcResult::kFailed;
        }
        invoker->start();
        *out = invoker;
        return NPmcResult::kSuccess;
    }

    ECode attach(IPmcTrapObserver* observer) {
        {
            const CPmcSectionLock hold(m_lock);
            m_observers.push_back(observer);
        }
        pmc_log_write(kSession, NPmcLogging::kDebug, "[ObserverInvoker]: attach observer(0x%x).",
                      Identity(observer));
        return NPmcResult::kSuccess;
    }

    ECode detach(IPmcTrapObserver* observer) {
        {
            const CPmcSectionLock hold(m_lock);
            std::erase(m_observers, observer);
        }
        pmc_log_write(kSession, NPmcLogging::kDebug, "[ObserverInvoker]: detach observer(0x%x).",
                      Identity(observer));
        return NPmcResult::kSuccess;
    }

    // Takes the packet; false (and the packet stays the caller's) when the queue is full.
    bool post_trap(IPmcSnmpPacket* packet) { return Post(kFireTrap, packet); }
    void post_destroy() { Post(kDestroy, nullptr); }

  protected:
    ~ObserverInvoker() override {
        for (const Request& request : m_queue)
            if (request.packet) request.packet->destroy();
    }

    void run() override {
        static constexpr char kName[] = "ObserverInvoker::run";
        pmc_log_write(kSession, NPmcLogging::kTrace, "[%s] enter.", kName);
        for (;;) {
            m_wakeups.get(INFINITE);
            const Request request = TakeFirst();
            std::unique_ptr<IPmcSnmpPacket, void (*)(IPmcSnmpPacket*)> packet(
                request.packet, [](IPmcSnmpPacket* p) {
                    if (p) p->destroy();
                });
            if (is_cancelation()) {
                pmc_log_write(kSession, NPmcLogging::kInfo, "[ObserverInvoker]: canceled.");
                break;
            }
            if (request.code == kDestroy) {
                pmc_log_write(kSession, NPmcLogging::kDebug, "[ObserverInvoker]: accept kDestroy.");
                break;
            }
            pmc_log_write(kSession, NPmcLogging::kDebug, "[ObserverInvoker]: accept kFireTrap.");
            // Called on a copy taken under the lock, so an observer may attach or detach.
            for (IPmcTrapObserver* observer : ObserversNow())
                observer->on_trap(packet.get());
        }
        pmc_log_write(kSession, NPmcLogging::kTrace, "[%s] exit.", kName);
    }

  private:
    struct Request {
        int code;
        IPmcSnmpPacket* packet;
    };

    ObserverInvoker() = default;

    // The thread is woken after the lock is left, so that it finds the request at once.
    bool Post(int code, IPmcSnmpPacket* packet) {
        const bool room = Queue(code, packet);
        if (room) m_wakeups.release(1);
        return room;
    }

    bool Queue(int code, IPmcSnmpPacket* packet) {
        const CPmcSectionLock hold(m_lock);
        const bool room = code == kDestroy || m_traps < NPmcSession::kTrapQueueLimit;
        if (room) {
            m_queue.push_back({code, packet});
            if (code == kFireTrap) ++m_traps;
        }
        return room;
    }

    // The oldest request, or kDestroy when the queue is empty.
    Request TakeFirst() {
        const CPmcSectionLock hold(m_lock);
        if (m_queue.empty()) return {kDestroy, nullptr};
        const Request request = m_queue.front();
        m_queue.pop_front();
        if (request.code == kFireTrap) --m_traps;
        return request;
    }

    std::vector<IPmcTrapObserver*> ObserversNow() {
        const CPmcSectionLock hold(m_lock);
        return m_observers;
    }

    CPmcCriticalSection m_lock;
    std::vector<IPmcTrapObserver*> m_observers;
    std::deque<Request> m_queue;
    unsigned m_traps = 0;
    // One wake-up per queued request: the traps and one end request at most.
    CPmcSemaphore m_wakeups{0, static_cast<LONG>(NPmcSession::kTrapQueueLimit + 1)};
};

class TrapSession final : public CPmcThread, public IPmcSnmpTrapSession {
  public:
    static ECode create(IPmcNetworkAddress::EProtocol protocol, USHORT port, TrapSession** out) {
        *out = nullptr;
        NPmcNetAddress::EProtocol kind;
        if (protocol == IPmcNetworkAddress::kIp)
            kind = NPmcNetAddress::kUdpIp;
        else if (protocol == IPmcNetworkAddress::kIpx)
            kind = NPmcNetAddress::kIpx;
        else
            return NPmcResult::kInvalidArgument;
        auto* session = new (std::nothrow) TrapSession;
        if (!session) return NPmcResult::kOutOfMemory;
        ECode code = port ? pmc_create_data_gram_server_socket(kind, port, &session->m_socket)
                          : pmc_create_data_gram_socket(kind, &session->m_socket);
        if (code == NPmcResult::kSuccess) code = ObserverInvoker::create(&session->m_invoker);
        if (code == NPmcResult::kSuccess) code = session->_initialize(nullptr, kDestroysItself);
        if (code != NPmcResult::kSuccess) {
            session->CPmcThread::destroy();
            return code;
        }
        *out = session;
        return NPmcResult::kSuccess;
    }

    // IPmcThread, on the receive thread.
    void destroy() override { CPmcThread::destroy(); }
    void run() override;
    void start() override { CPmcThread::start(); }
    void suspend() override { CPmcThread::suspend(); }
    void resume() override { CPmcThread::resume(); }
    void stop() override { CPmcThread::stop(); }
    Status get_status() override { return CPmcThread::get_status(); }
    IPmcRunnable* get_runnable() override { return CPmcThread::get_runnable(); }
    Type get_destroy_type() override { return CPmcThread::get_destroy_type(); }

    ECode get_local_address(IPmcNetworkAddress** out) override {
        if (!out) return NPmcResult::kInvalidArgument;
        *out = nullptr;
        return m_socket->get_local_address()->to_network_address(out);
    }
    ECode attach_observer(IPmcTrapObserver* observer) override {
        return observer ? m_invoker->attach(observer) : NPmcResult::kInvalidArgument;
    }
    ECode detach_observer(IPmcTrapObserver* observer) override {
        return observer ? m_invoker->detach(observer) : NPmcResult::kInvalidArgument;
    }

    ECode set_filter(const IPmcNetworkAddress* source, const char* community) override {
        IPmcNetworkAddress* copy = nullptr;
        if (source) {
            if (ECode code = source->clone(&copy); code != NPmcResult::kSuccess) return code;
        }
        const CPmcSectionLock hold(m_filterLock);
        if (m_filterSource) m_filterSource->destroy();
        m_filterSource = copy;
        m_filterCommunity = community ? community : "";
        m_hasCommunity = community != nullptr;
        return NPmcResult::kSuccess;
    }

    unsigned get_dropped_count() override {
        const CPmcSectionLock hold(m_filterLock);
        return m_dropped;
    }

  protected:
    ~TrapSession() override {
        if (m_socket) m_socket->destroy();
        if (m_filterSource) m_filterSource->destroy();
        // Last: the invoker ends on the end request after the traps before it, and then goes,
        // so its end tells that nothing of the session runs any more.
        if (m_invoker) {
            m_invoker->post_destroy();
            m_invoker->destroy();
        }
    }

  private:
    TrapSession() = default;

    // One datagram decoded into a new packet whose target holds its source; NULL after a
    // time-out, a receive failure or a message that does not decode.
    IPmcSnmpPacket* ReceiveOne() {
        unsigned received = 0;
        IPmcNetAddress* from = nullptr;
        if (m_socket->receive(m_buffer, sizeof m_buffer, NPmcSession::kTrapReceiveTimeoutMs,
                              &received, &from) != NPmcResult::kSuccess)
            return nullptr;
        std::unique_ptr<IPmcNetAddress, void (*)(IPmcNetAddress*)> source(
            from, [](IPmcNetAddress* a) { a->destroy(); });
        ECode code;
        IPmcRawPacket* raw = pms_create_raw_packet(&code);
        IPmcSnmpPacket* packet = pms_create_snmp_packet(&code);
        IPmcNetworkAddress* address = nullptr;
        bool ok = raw && packet && source->to_network_address(&address) == NPmcResult::kSuccess;
        if (ok) {
            raw->attach(m_buffer, received, NPmcRawPacket::kLibrary);
            ok = pms_get_snmp_translator()->decode(raw, packet, NPmcSnmpTarget::kCommunityKind) ==
                     NPmcResult::kSuccess &&
                 packet->get_target()->set_address(address) == NPmcResult::kSuccess;
            unsigned size = 0;
            raw->detach(&size);  // the buffer is the session's
        }
        if (raw) raw->destroy();
        if (address) address->destroy();
        if (!ok && packet) {
            packet->destroy();
            packet = nullptr;
        }
        return packet;
    }

    bool Wanted(IPmcSnmpPacket* packet) {
        const IPmcSnmpTarget* target = packet->get_target();
        void* found = nullptr;
        target->query(NPmcSnmpTarget::kQueryCommunity, &found);
        const char* community = found ? static_cast<IPmcSnmpCTarget*>(found)->get_community() : "";
        const CPmcSectionLock hold(m_filterLock);
        bool wanted = !m_filterSource || m_filterSource->equals(target->get_address());
        if (wanted && m_hasCommunity) wanted = community && m_filterCommunity == community;
        return wanted;
    }

    IPmcDataGramSocket* m_socket = nullptr;
    ObserverInvoker* m_invoker = nullptr;
    CPmcCriticalSection m_filterLock;
    IPmcNetworkAddress* m_filterSource = nullptr;
    std::string m_filterCommunity;
    bool m_hasCommunity = false;
    unsigned m_dropped = 0;
    unsigned char m_buffer[NPmcSession::kReceiveBufferSize];
};

void TrapSession::run() {
    static constexpr char kName[] = "TrapSession::run";
    pmc_log_write(kSession, NPmcLogging::kTrace, "[%s] enter.", kName);
    for (;;) {
        IPmcSnmpPacket* packet = ReceiveOne();
        if (is_cancelation()) {
            if (packet) packet->destroy();
            break;
        }
        if (!packet) continue;
        if (!Wanted(packet)) {
            packet->destroy();
            continue;
        }
        // Posted (or counted as dropped) before the notice, so that a reader of the log finds
        // the count up to date; only the packet's identity is written, not the packet read.
        const unsigned identity = Identity(packet);
        if (!m_invoker->post_trap(packet)) {
            packet->destroy();
            const CPmcSectionLock hold(m_filterLock);
            ++m_dropped;
        }
        pmc_log_write(kSession, NPmcLogging::kInfo, "[TrapSession]: receive packet(0x%x).",
                      identity);
    }
    pmc_log_write(kSession, NPmcLogging::kInfo, "[TrapSession]: canceled.");
    pmc_log_write(kSession, NPmcLogging::kTrace, "[%s] exit.", kName);
}

}  // namespace

IPmcSnmpTrapSession* pms_create_snmp_trap_session(IPmcNetworkAddress::EProtocol protocol,
                                                  USHORT port, ECode* code) {
    TrapSession* session = nullptr;
    ECode result = TrapSession::create(protocol, port, &session);
    if (code) *code = result;
    return session;
}

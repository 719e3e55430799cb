// The packet: a PDU and the target it goes to or came from, both owned.
#include <new>

#include "pmc_snmp.h"

using NPmcResult::ECode;

namespace {

// Holds one PDU and one target as raw pointers that the packet owns: a setter frees what it
// replaces, a detach method hands the part to the caller, and the destructor frees what is left.
// Either part may be null, and clone and equals allow for that. The pointers from get_target and
// get_pdu stay the packet's.
ECode& Out(ECode* code, ECode& local) {
    return code ? *code : local;
}

class CPmcSnmpPacket final : public IPmcSnmpPacket {
  public:
    CPmcSnmpPacket() = default;
    CPmcSnmpPacket(const CPmcSnmpPacket&) = delete;
    CPmcSnmpPacket& operator=(const CPmcSnmpPacket&) = delete;
    ~CPmcSnmpPacket() {
        if (m_target) m_target->destroy();
        if (m_pdu) m_pdu->destroy();
    }

    void destroy() override { delete this; }

    IPmcSnmpPacket* clone(ECode* code) const override {
        ECode local;
        ECode& result = Out(code, local);
        auto* copy = new (std::nothrow) CPmcSnmpPacket;
        if (!copy) {
            result = NPmcResult::kOutOfMemory;
            return nullptr;
        }
        result = NPmcResult::kSuccess;
        // A null part stays null in the copy. If cloning a part fails, destroy frees the
        // half-built copy together with a target that was already cloned.
        if ((m_target && !(copy->m_target = m_target->clone(&result))) ||
            (m_pdu && !(copy->m_pdu = m_pdu->clone(&result)))) {
            copy->destroy();
            return nullptr;
        }
        return copy;
    }

    bool equals(const IPmcSnmpPacket* other) const override {
        if (!other) return false;
        const IPmcPdu* pdu = other->get_pdu();
        const IPmcSnmpTarget* target = other->get_target();
        // Two missing parts count as equal, so two empty packets are equal.
        const bool pdus = (!m_pdu && !pdu) || (m_pdu && m_pdu->matches(pdu));
        const bool targets = (!m_target && !target) || (m_target && m_target->equals(target));
        return pdus && targets;
    }

    void set_target(IPmcSnmpTarget* target) override {
        // Setting the same pointer again must not free it, or m_target would dangle; null just
        // drops the old target.
        if (m_target && m_target != target) m_target->destroy();
        m_target = target;
    }
    void set_pdu(IPmcPdu* pdu) override {
        if (m_pdu && m_pdu != pdu) m_pdu->destroy();
        m_pdu = pdu;
    }
    IPmcSnmpTarget* detach_target() override {
        IPmcSnmpTarget* target = m_target;
        // Cleared so that the destructor does not free what the caller now owns.
        m_target = nullptr;
        return target;
    }
    IPmcPdu* detach_pdu() override {
        IPmcPdu* pdu = m_pdu;
        m_pdu = nullptr;
        return pdu;
    }
    IPmcSnmpTarget* get_target() const override { return m_target; }
    IPmcPdu* get_pdu() const override { return m_pdu; }

  private:
    IPmcSnmpTarget* m_target = nullptr;
    IPmcPdu* m_pdu = nullptr;
};

}  // namespace

IPmcSnmpPacket* pms_create_snmp_packet(ECode* code) {
    ECode local;
    ECode& result = Out(code, local);
    auto* packet = new (std::nothrow) CPmcSnmpPacket;
    result = packet ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return packet;
}

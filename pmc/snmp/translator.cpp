// The translator: the process-wide registry of codecs, newest first, with the current one, and
// the raw packets that carry encoded and received bytes. It is made at its first use, which
// registers the library's codec "TransStream", and lives until the library goes.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pmc_lock.h"
#include "pmc_translator.h"

using NPmcResult::ECode;

// The translator keeps the pointer this returns and never destroys the codec.
IPmcSnmpCodec* Pmc_TransStreamCodec();

namespace {

// Holds one buffer and a cursor into it. Without a buffer the size is 0, and the cursor never
// passes the size. Whatever buffer is still attached when the packet ends is freed with it.
class CPmcRawPacket final : public IPmcRawPacket {
  public:
    CPmcRawPacket() = default;
    CPmcRawPacket(const CPmcRawPacket&) = delete;
    CPmcRawPacket& operator=(const CPmcRawPacket&) = delete;
    ~CPmcRawPacket() { release(); }

    void destroy() override { delete this; }
    void attach(unsigned char* buffer, unsigned size,
                NPmcRawPacket::EOwnership ownership) override {
        // Attaching the buffer already held must not free it; only its size and ownership change
        // and the cursor returns to the start. Any other buffer replaces the old one, which is
        // released first.
        if (buffer != m_buffer) release();
        m_buffer = buffer;
        m_size = buffer ? size : 0;
        m_ownership = ownership;
        m_cursor = 0;
    }
    // Hands the buffer over without freeing it; the caller then answers for it. A buffer that was
    // only lent, such as the trap session's receive array, must be detached before the packet is
    // destroyed, or release() would try to free it.
    unsigned char* detach(unsigned* size) override {
        unsigned char* buffer = m_buffer;
        if (size) *size = m_size;
        m_buffer = nullptr;
        m_size = 0;
        m_cursor = 0;
        return buffer;
    }
    void release() override {
        if (m_buffer) {
            // Memory from malloc and memory from new[] must each go back the way it came, so the
            // ownership given to attach() has to match how the buffer was made.
            if (m_ownership == NPmcRawPacket::kMalloc)
                std::free(m_buffer);
            else
                delete[] m_buffer;
        }
        m_buffer = nullptr;
        m_size = 0;
        m_cursor = 0;
    }
    unsigned char* get_buffer() const override { return m_buffer; }
    unsigned char* get_data() const override { return m_buffer; }
    unsigned get_size() const override { return m_size; }
    // The new buffer is made before the old one goes, so false means the packet is unchanged. A
    // reused buffer keeps its old bytes: after allocate(1500), a second allocate(1500) only moves
    // the cursor to the start. Size 0 normally leaves the packet without a buffer.
    bool allocate(unsigned size) override {
        // A buffer of the library's of the same size serves again: each encoding of a session
        // asks for the target's maximum size.
        if (m_buffer && m_ownership == NPmcRawPacket::kLibrary && m_size == size) {
            m_cursor = 0;
            return true;
        }
        unsigned char* buffer = nullptr;
        if (size) {
            buffer = new (std::nothrow) unsigned char[size];
            if (!buffer) return false;
        }
        attach(buffer, size, NPmcRawPacket::kLibrary);
        return true;
    }
    unsigned char* get_cursor() const override { return m_buffer ? m_buffer + m_cursor : nullptr; }
    unsigned char* set_cursor(unsigned offset) override {
        // An offset past the end stops at the end: with 100 bytes, set_cursor(150) puts the cursor
        // at 100 and remaining() gives 0.
        m_cursor = offset <= m_size ? offset : m_size;
        return get_cursor();
    }
    // Cannot wrap below zero, since each change of buffer resets the cursor and set_cursor()
    // limits it to the size.
    unsigned remaining() const override { return m_size - m_cursor; }

  private:
    unsigned char* m_buffer = nullptr;
    unsigned m_size = 0;
    unsigned m_cursor = 0;
    // Tells release() how to free the buffer; without a buffer it has no meaning.
    NPmcRawPacket::EOwnership m_ownership = NPmcRawPacket::kLibrary;
};

// Lends a PDU and a target to a packet for one call and takes them back.
class LentPacket {
  public:
    // The packet must not be NULL, so the callers check it first. From here on this object
    // destroys it.
    LentPacket(IPmcSnmpPacket* packet, IPmcPdu* pdu, IPmcSnmpTarget* target) : m_packet(packet) {
        m_packet->set_pdu(pdu);
        m_packet->set_target(target);
    }
    ~LentPacket() {
        // A decode may have given the packet a target or PDU of its own; those go with it.
        m_packet->detach_pdu();
        m_packet->detach_target();
        m_packet->destroy();
    }
    LentPacket(const LentPacket&) = delete;
    LentPacket& operator=(const LentPacket&) = delete;

  private:
    IPmcSnmpPacket* m_packet;
};

// One lock guards the codec list and the current codec. It is held only to read or change them,
// not while a message is encoded or decoded, so a long message does not hold up other threads.
class CPmcSnmpTranslator final : public IPmcSnmpTranslator {
  public:
    CPmcSnmpTranslator() { Register(Pmc_TransStreamCodec()); }

    ECode select_codec(const char* name) override {
        ECode code = NPmcResult::kInvalidArgument;
        const CPmcSectionLock hold(m_lock);
        // NULL selects no codec, after which encoding and decoding return kEmpty until one is
        // selected again. The loop below then matches nothing, as it tests `name` first.
        if (!name) {
            m_current = nullptr;
            code = NPmcResult::kSuccess;
        }
        for (IPmcSnmpCodec* codec : m_codecs) {
            // An unknown name leaves the current codec in place and returns kInvalidArgument. Of
            // two codecs with the same name the newer is found first.
            if (name && std::strcmp(codec->get_name(), name) == 0) {
                m_current = codec;
                code = NPmcResult::kSuccess;
                break;
            }
        }
        return code;
    }

    const char* get_codec_name() const override {
        IPmcSnmpCodec* codec = Current();
        return codec ? codec->get_name() : nullptr;
    }

    ECode encode(IPmcPdu* pdu, IPmcSnmpTarget* target, IPmcRawPacket* raw,
                 unsigned* varBinds) override {
        ECode code;
        IPmcSnmpPacket* packet = pms_create_snmp_packet(&code);
        if (!packet) return code;
        // Lives until the return value has been worked out, so the PDU and target are detached
        // from the packet whether the encoding succeeds or fails.
        LentPacket lent(packet, pdu, target);
        return encode(packet, raw, varBinds);
    }

    ECode encode(IPmcSnmpPacket* packet, IPmcRawPacket* raw, unsigned* varBinds) override {
        // Set before any check, so a caller reads 0 when the call ends before an encoder runs.
        if (varBinds) *varBinds = 0;
        IPmcSnmpCodec* codec = Current();
        if (!codec) return NPmcResult::kEmpty;
        if (!packet || !raw) return NPmcResult::kInvalidArgument;
        ECode code;
        // Each call makes an encoder of its own and destroys it afterwards, so calls on different
        // threads do not share one.
        IPmcSnmpEncoder* encoder = codec->create_encoder(&code);
        if (!encoder) return code;
        code = encoder->encode(packet, raw, varBinds);
        encoder->destroy();
        return code;
    }

    ECode decode(IPmcRawPacket* raw, IPmcPdu* pdu, IPmcSnmpTarget* target,
                 int translateType) override {
        ECode code;
        IPmcSnmpPacket* packet = pms_create_snmp_packet(&code);
        if (!packet) return code;
        LentPacket lent(packet, pdu, target);
        return decode(raw, packet, translateType);
    }

    ECode decode(IPmcRawPacket* raw, IPmcSnmpPacket* packet, int translateType) override {
        return Decode(raw, packet, translateType, false);
    }

    // Reads just the error status and request id, through a packet that lives for this call. Both
    // outputs are written only on success and otherwise keep their old values.
    ECode decode_request_id(IPmcRawPacket* raw, int* errorStatus, int* requestId,
                            int translateType) override {
        // Spares making a packet when there is no codec. Decode() looks again, as another thread
        // may deselect the codec in between.
        if (!Current()) return NPmcResult::kEmpty;
        if (!raw || !errorStatus || !requestId) return NPmcResult::kInvalidArgument;
        ECode code;
        IPmcSnmpPacket* packet = pms_create_snmp_packet(&code);
        if (!packet) return code;
        code = Decode(raw, packet, translateType, true);
        if (code == NPmcResult::kSuccess) {
            *errorStatus = packet->get_pdu()->get_error_status();
            *requestId = packet->get_pdu()->get_request_id();
        }
        packet->destroy();
        return code;
    }

  private:
    // Puts the codec at the front and makes it current, so the last one registered is used until
    // select_codec() chooses another.
    void Register(IPmcSnmpCodec* codec) {
        const CPmcSectionLock hold(m_lock);
        m_codecs.insert(m_codecs.begin(), codec);
        m_current = codec;
    }

    // The pointer stays usable after the lock is left because codecs are never taken off the list.
    // A call that has fetched its codec finishes with it even if another is selected meanwhile.
    IPmcSnmpCodec* Current() const {
        const CPmcSectionLock hold(m_lock);
        IPmcSnmpCodec* codec = m_current;
        return codec;
    }

    // The common path of full and header-only decoding. A missing codec is reported before a bad
    // argument, in the same order as encode().
    ECode Decode(IPmcRawPacket* raw, IPmcSnmpPacket* packet, int translateType, bool headerOnly) {
        IPmcSnmpCodec* codec = Current();
        if (!codec) return NPmcResult::kEmpty;
        if (!raw || !packet) return NPmcResult::kInvalidArgument;
        ECode code;
        IPmcSnmpDecoder* decoder = codec->create_decoder(&code);
        if (!decoder) return code;
        code = decoder->decode(raw, packet, translateType, headerOnly);
        decoder->destroy();
        return code;
    }

    CPmcCriticalSection m_lock;
    std::vector<IPmcSnmpCodec*> m_codecs;
    // One of m_codecs, or NULL when none is selected.
    IPmcSnmpCodec* m_current = nullptr;
};

}  // namespace

IPmcSnmpTranslator* pms_get_snmp_translator() {
    // The language makes a local static once, even when several threads call first at the same
    // time. The object belongs to the process, so callers must not delete it.
    static CPmcSnmpTranslator translator;
    return &translator;
}

// The packet starts without a buffer; attach() or allocate() gives it one. The caller ends it with
// destroy().
IPmcRawPacket* pms_create_raw_packet(ECode* code) {
    auto* raw = new (std::nothrow) CPmcRawPacket;
    if (code) *code = raw ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return raw;
}

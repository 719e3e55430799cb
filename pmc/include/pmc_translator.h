// The BER translator: SNMP packets (PDU and target) to the bytes of an SNMPv1 or SNMPv2c message
// and back, through a process-wide registry of codecs; the library registers one, "TransStream",
// for both versions. Bytes travel in raw packets. Every decode and encode failure is written to
// the log session "snmp".
#pragma once

#include <cstddef>

#include "pmc_snmp.h"

namespace NPmcRawPacket {

// Who frees a raw packet's buffer.
enum EOwnership : int {
    kLibrary = 1,  // the library's own allocator (allocate)
    kMalloc = 2,   // malloc, freed with free
};

}  // namespace NPmcRawPacket

namespace NPmcTranslate {

// The translate type of a decode that must find a target in the packet.
constexpr int kNoTarget = -1;

// The name of the library's codec.
inline constexpr char kTransStream[] = "TransStream";

}  // namespace NPmcTranslate

// A byte buffer with a cursor. The encoder fills it from its end, so a message lies from the
// cursor to the end; a received message fills it with the cursor at its start.
class IPmcRawPacket {
  public:
    virtual void destroy() = 0;
    // Releases a held buffer first; the cursor goes to the buffer start.
    virtual void attach(unsigned char* buffer, unsigned size,
                        NPmcRawPacket::EOwnership ownership) = 0;
    // Hands the buffer out and forgets it.
    virtual unsigned char* detach(unsigned* size) = 0;
    virtual void release() = 0;
    virtual unsigned char* get_buffer() const = 0;
    virtual unsigned char* get_data() const = 0;
    virtual unsigned get_size() const = 0;
    // A new buffer of the library's allocator; false when memory runs out.
    virtual bool allocate(unsigned size) = 0;
    virtual unsigned char* get_cursor() const = 0;
    virtual unsigned char* set_cursor(unsigned offset) = 0;
    // From the cursor to the end of the buffer.
    virtual unsigned remaining() const = 0;

  protected:
    ~IPmcRawPacket() = default;
};

class IPmcSnmpEncoder;
class IPmcSnmpDecoder;

// The context objects of one message; their form is the codec's own.
class IPmcSnmpEncoder {
  public:
    virtual void destroy() = 0;
    // Encodes into `raw`; `varBinds` gets how many var binds were written whole.
    virtual NPmcResult::ECode encode(IPmcSnmpPacket* packet, IPmcRawPacket* raw,
                                     unsigned* varBinds) = 0;

  protected:
    ~IPmcSnmpEncoder() = default;
};

class IPmcSnmpDecoder {
  public:
    virtual void destroy() = 0;
    virtual NPmcResult::ECode decode(IPmcRawPacket* raw, IPmcSnmpPacket* packet, int translateType,
                                     bool headerOnly) = 0;

  protected:
    ~IPmcSnmpDecoder() = default;
};

class IPmcSnmpCodec {
  public:
    virtual const char* get_name() const = 0;
    virtual IPmcSnmpEncoder* create_encoder(NPmcResult::ECode* code) = 0;
    virtual IPmcSnmpDecoder* create_decoder(NPmcResult::ECode* code) = 0;

  protected:
    ~IPmcSnmpCodec() = default;
};

class IPmcSnmpTranslator {
  public:
    // Exact, case-sensitive name; -2 when no codec has it; NULL leaves none current.
    virtual NPmcResult::ECode select_codec(const char* name) = 0;
    virtual const char* get_codec_name() const = 0;
    virtual NPmcResult::ECode encode(IPmcPdu* pdu, IPmcSnmpTarget* target, IPmcRawPacket* raw,
                                     unsigned* varBinds) = 0;
    // -211 when the message does not fit the target's maximum size; `varBinds` (NULL allowed)
    // gets the count of var binds that did.
    virtual NPmcResult::ECode encode(IPmcSnmpPacket* packet, IPmcRawPacket* raw,
                                     unsigned* varBinds) = 0;
    virtual NPmcResult::ECode decode(IPmcRawPacket* raw, IPmcPdu* pdu, IPmcSnmpTarget* target,
                                     int translateType) = 0;
    // -250 for a malformed message; a packet without target gets one of `translateType`.
    virtual NPmcResult::ECode decode(IPmcRawPacket* raw, IPmcSnmpPacket* packet,
                                     int translateType) = 0;
    // The header alone: the PDU's error status and request id.
    virtual NPmcResult::ECode decode_request_id(IPmcRawPacket* raw, int* errorStatus,
                                                int* requestId, int translateType) = 0;

  protected:
    ~IPmcSnmpTranslator() = default;
};

extern "C" {
IPmcSnmpTranslator* pms_get_snmp_translator();
IPmcRawPacket* pms_create_raw_packet(NPmcResult::ECode* code);
}

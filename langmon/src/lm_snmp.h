// The monitor's own SNMP version 1 client: one blocking Get or GetNext of a single object per
// call, over a UDP socket of the Windows Sockets the monitor started when its first port
// opened. Used for a network printer's device ID and its job table.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "lm_snmp_ber.h"

namespace lm {

constexpr size_t kSnmpTextSize = 256;
constexpr size_t kSnmpMaxRequest = 2048;
constexpr size_t kSnmpReceiveSize = 2048;
constexpr size_t kSnmpMaxAnswers = 64;
constexpr int kSnmpReceiveAttempts = 256;
constexpr uint16_t kSnmpPort = 161;
inline constexpr char kSnmpBroadcastHost[] = "255.255.255.255";
inline constexpr char kSnmpDefaultCommunity[] = "tundra";

inline constexpr char kOidDeviceId[] = "1.3.6.1.4.1.32473.8.64.4.2.1.7.2.28110202";
inline constexpr char kOidJobNameColumn[] = "1.3.6.1.4.1.32473.8.59.6.1.1.3";
inline constexpr char kOidJobStateColumn[] = "1.3.6.1.4.1.32473.8.59.6.1.1.9";

// The requested value kind.
enum : uint32_t { SNMP_KIND_INTEGER = 2, SNMP_KIND_TEXT = 4 };
// PDU kinds of a request.
enum : uint32_t { SNMP_REQUEST_GET = 1, SNMP_REQUEST_GET_NEXT = 2 };

// The exchange's `error`.
enum : uint32_t {
    SNMP_ERROR_NONE = 0,
    SNMP_ERROR_IO = 1,
    SNMP_ERROR_SOCKET = 4,
    SNMP_ERROR_TIMEOUT = 5,
    SNMP_ERROR_HOST = 6,
    SNMP_ERROR_SEND = 10,
};
// Its `detail` after a failed send or receive.
enum : uint32_t { SNMP_DETAIL_SEND = 10, SNMP_DETAIL_RECEIVE = 11 };

struct LmSnmpAnswer {
    char responder[kSnmpTextSize];  // dotted IPv4
    char text[kSnmpTextSize];
    int32_t integer;
    char oid[kSnmpTextSize];
};

struct LmSnmpSocketApi;

struct LmSnmpExchange {
    char host[kSnmpTextSize];
    uint16_t port;
    uint32_t address;  // network order
    char oid[kSnmpTextSize];
    uint32_t kind;
    uint32_t error;
    uint32_t detail;
    UINT_PTR socket;
    const LmSnmpSocketApi* api;
    int32_t requestId;
    uint32_t requestPdu;
    uint32_t requestArcCount;
    uint32_t requestArcs[kSnmpMaxArcs];
    char community[kSnmpMaxCommunity + 1];
    uint32_t requestLength;
    uint8_t request[kSnmpMaxRequest];
    uint8_t receive[kSnmpReceiveSize];
    int32_t waits;  // 1-second waits spent on the datagram awaited
    uint32_t answerCount;
    LmSnmpAnswer answers[kSnmpMaxAnswers];
};

// What tests set: the destination port (161), the length of one wait for the socket, and the
// address that stands for the broadcast (host order).
struct LmSnmpHooks {
    std::atomic<uint16_t> port{kSnmpPort};
    std::atomic<uint32_t> waitMs{1000};
    std::atomic<uint32_t> broadcastAddress{0xFFFFFFFFu};
};
LmSnmpHooks& Lm_SnmpHooks();

// 1 with the answer's value, 0 when no answer was accepted (or host or buffer is missing).
int Lm_SnmpGetDeviceId(const char* host, char* text);
int Lm_SnmpGetText(const char* host, char* text, const char* oid);
int Lm_SnmpGetInteger(const char* host, int32_t* value, const char* oid);
// text and oid are 256-byte buffers; the answer's OID replaces oid (empty without an answer).
int Lm_SnmpGetNextText(const char* host, char* text, char* oid);

// The community name: the machine-wide setting, or the built-in default when none is set.
void Lm_SnmpReadCommunity(char* out, size_t size);

void Lm_SnmpInitExchange(LmSnmpExchange* x, const char* host, const char* oid, uint32_t kind);
// 1 when at least one datagram was accepted; error and detail tell what went wrong.
int Lm_SnmpRequest(LmSnmpExchange* x, uint32_t pduKind);
bool Lm_SnmpBuildRequest(LmSnmpExchange* x, uint32_t pduKind);
bool Lm_SnmpOpenSocket(LmSnmpExchange* x);
void Lm_SnmpCloseSocket(LmSnmpExchange* x);
bool Lm_SnmpSendDatagram(LmSnmpExchange* x);
// The length of the datagram received into x->receive and its source; 0 when none (error says
// why: 0 means the socket became readable and the caller tries again).
int Lm_SnmpReceiveDatagram(LmSnmpExchange* x, uint32_t* fromAddress, uint16_t* fromPort);
void Lm_SnmpReceiveAnswers(LmSnmpExchange* x);

// Arcs of an OID text split at '.', ',', blank and tab; at most `capacity`. -1 when a part is
// not a decimal number of 32 bits.
int Lm_SplitOidText(const char* text, uint32_t* arcs, size_t capacity);
// The arcs joined by '.' into out (size bytes); the text's length.
size_t Lm_OidToText(const uint32_t* arcs, size_t count, char* out, size_t size);

}  // namespace lm

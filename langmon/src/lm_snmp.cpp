// The SNMP client's exchange: one socket, one request, the answers awaited with fixed waits.
// A unicast answer counts only when it comes from the printer asked, carries this request's
// random id and the community sent, and names the object asked (Get) or one after it
// (GetNext): anything else on the port, a late answer to an earlier request included, is
// ignored. Only a broadcast collects from any responder.
#include "lm_snmp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "lm_monitor.h"

namespace lm {

// Asks a printer for one object and blocks the calling thread until its value is back or the waits
// run out. Each public Get or GetNext goes through Call, which puts host, OID and kind into a
// heap-held LmSnmpExchange and runs Lm_SnmpRequest on it. That binds the socket entries, opens the
// socket, builds and sends the request, receives and closes, in that order, with the steps passing
// their results on through the exchange. TakeAnswer holds each decoded datagram against what was
// stored there and fills an answer slot; Call copies slot 0 out.
struct LmSnmpSocketApi {
    HMODULE module;
    LPFN_WSAGETLASTERROR lastError;
    LPFN_SOCKET socket;
    LPFN_SETSOCKOPT setsockopt;
    LPFN_IOCTLSOCKET ioctlsocket;
    LPFN_SENDTO sendto;
    LPFN_RECVFROM recvfrom;
    LPFN_SELECT select;
    LPFN_CLOSESOCKET closesocket;
    LPFN_INET_ADDR inetAddr;
    LPFN_GETHOSTBYNAME gethostbyname;
};

namespace {

// Counts waits that ran out: with the default of 1000 ms, a send or one awaited datagram is given
// up after about 2 seconds.
constexpr int kMaxWaits = 2;
constexpr uint32_t kSnmpErrorStatusNone = 0;
constexpr char16_t kSettingsKey[] = u"SOFTWARE\\Quoratek\\Quillsentinel-AP\\Language Monitor";
constexpr char16_t kCommunityValue[] = u"SnmpCommunity";

template <typename F>
bool Look(HMODULE module, const char* name, F* entry) {
    *entry = reinterpret_cast<F>(GetProcAddress(module, name));
    return *entry != nullptr;
}

// The socket library's entries, bound for one exchange; false when a needed one is missing.
bool BindApi(LmSnmpSocketApi* api) {
    *api = {};
    // The load adds a reference that Lm_SnmpRequest gives back with FreeLibrary after the
    // exchange; the entries are usable just that long.
    api->module = LoadLibraryExA("wsock32", nullptr, 0);
    if (!api->module) return false;
    HMODULE m = api->module;
    bool ok = Look(m, "WSAGetLastError", &api->lastError) && Look(m, "socket", &api->socket) &&
              Look(m, "setsockopt", &api->setsockopt) &&
              Look(m, "ioctlsocket", &api->ioctlsocket) && Look(m, "sendto", &api->sendto) &&
              Look(m, "recvfrom", &api->recvfrom) && Look(m, "select", &api->select) &&
              Look(m, "closesocket", &api->closesocket) && Look(m, "inet_addr", &api->inetAddr) &&
              Look(m, "gethostbyname", &api->gethostbyname);
    if (!ok) {
        FreeLibrary(api->module);
        api->module = nullptr;
    }
    return ok;
}

int32_t NewRequestId() {
    // Positive and never 0, so that no zero-filled or stale datagram matches by chance.
    std::random_device source;
    uint32_t id = 0;
    // The mask clears the sign bit and leaves 31 random bits; a draw of 0 is thrown away and drawn
    // again.
    while (id == 0)
        id = source() & 0x7FFFFFFFu;
    return static_cast<int32_t>(id);
}

bool IsBroadcast(const LmSnmpExchange* x) {
    // An empty host counts too, because Lm_SnmpInitExchange has replaced it with this text.
    return strcmp(x->host, kSnmpBroadcastHost) == 0;
}

void AddressText(uint32_t networkOrder, char* out, size_t size) {
    const auto* b = reinterpret_cast<const uint8_t*>(&networkOrder);
    snprintf(out, size, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

// Built byte by byte, high byte first, whatever the machine's own order: 0x01020304 is stored as
// 01 02 03 04.
uint32_t ToNetworkOrder(uint32_t hostOrder) {
    uint32_t out = 0;
    auto* b = reinterpret_cast<uint8_t*>(&out);
    b[0] = static_cast<uint8_t>(hostOrder >> 24);
    b[1] = static_cast<uint8_t>(hostOrder >> 16);
    b[2] = static_cast<uint8_t>(hostOrder >> 8);
    b[3] = static_cast<uint8_t>(hostOrder);
    return out;
}

// Port 161 is 0x00A1 and is stored as 00 A1, the form recvfrom reports too, so TakeAnswer can
// compare ports directly.
uint16_t PortToNetworkOrder(uint16_t port) {
    uint16_t out = 0;
    auto* b = reinterpret_cast<uint8_t*>(&out);
    b[0] = static_cast<uint8_t>(port >> 8);
    b[1] = static_cast<uint8_t>(port);
    return out;
}

// Lexical order of OIDs: a prefix comes before what it prefixes.
int CompareArcs(const uint32_t* a, size_t an, const uint32_t* b, size_t bn) {
    // The first differing arc decides by number, not as text, so 1.3.10 comes after 1.3.9. Length
    // decides when the shared part is equal.
    for (size_t i = 0; i < an && i < bn; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return an == bn ? 0 : an < bn ? -1 : 1;
}

// 0 ready, 1 waited the whole wait, -1 select failed.
int WaitFor(LmSnmpExchange* x, bool write) {
    FD_SET set{};
    set.fd_count = 1;
    set.fd_array[0] = x->socket;
    uint32_t ms = Lm_SnmpHooks().waitMs.load();
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    TIMEVAL wait{static_cast<LONG>(ms / 1000), static_cast<LONG>(ms % 1000 * 1000)};
    int n = x->api->select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &wait);
    if (n < 0) return -1;
    return n == 0 ? 1 : 0;
}

// Whether a decoded message answers this exchange, and the answer it gives.
bool TakeAnswer(LmSnmpExchange* x, LmSnmpMessage* m, uint32_t from, uint16_t fromPort) {
    if (m->version != kSnmpVersion1 || m->pdu.type != SNMP_PDU_RESPONSE) return false;
    if (m->pdu.requestId != x->requestId) return false;
    if (strcmp(m->community, x->community) != 0) return false;
    if (!IsBroadcast(x) && (from != x->address || fromPort != PortToNetworkOrder(x->port)))
        return false;
    // The slot is filled before the last checks. A false return leaves answerCount as it was, so
    // the next datagram overwrites the slot. The index stays in range because
    // Lm_SnmpReceiveAnswers stops at kSnmpMaxAnswers.
    LmSnmpAnswer& a = x->answers[x->answerCount];
    memset(&a, 0, sizeof a);
    AddressText(from, a.responder, sizeof a.responder);
    // An agent's refusal (no such object, the end of its tables) is an answer with no value.
    if (static_cast<uint32_t>(m->pdu.errorStatus) != kSnmpErrorStatusNone) return true;
    if (m->pdu.bindingCount == 0) return false;
    const LmSnmpVarBind& b = m->pdu.bindings[0];
    size_t arcs = b.oidLength / 4;
    int order = CompareArcs(b.arcs, arcs, x->requestArcs, x->requestArcCount);
    if (x->requestPdu == SNMP_REQUEST_GET ? order != 0 : order <= 0) return false;
    Lm_OidToText(b.arcs, arcs, a.oid, sizeof a.oid);
    // A value of another type than the kind asked still counts as an answer, with empty text or 0.
    // Text is cut to 255 bytes and ended by the memset above; an IP address is copied as its raw
    // bytes, not as dotted text.
    if (x->kind == SNMP_KIND_TEXT) {
        if (b.type == BER_OCTET_STRING || b.type == BER_IP_ADDRESS || b.type == BER_OPAQUE)
            memcpy(a.text, b.value, std::min<size_t>(b.valueLength, kSnmpTextSize - 1));
    } else if (b.type == BER_INTEGER || b.type == BER_COUNTER || b.type == BER_GAUGE ||
               b.type == BER_TIME_TICKS) {
        // Unsigned types keep their 32 bits in a signed field: a gauge of 3000000000 arrives as
        // -1294967296.
        a.integer = b.integer;
    }
    return true;
}

// The exchange for one call, in the monitor's heap (it is too large for a poll thread's
// stack).
struct ExchangeBlock {
    // Null when memory ran out, which Call tests before use. The 64 answer slots alone take 64 x
    // 772 = 49408 bytes.
    LmSnmpExchange* x;
    ExchangeBlock() : x(static_cast<LmSnmpExchange*>(Lm_Alloc(sizeof(LmSnmpExchange)))) {}
    ~ExchangeBlock() { Lm_FreeBlock(x); }
    ExchangeBlock(const ExchangeBlock&) = delete;
    ExchangeBlock& operator=(const ExchangeBlock&) = delete;
};

void CopyText(char* out, const char* text) {
    size_t n = strnlen(text, kSnmpTextSize - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

}  // namespace

LmSnmpHooks& Lm_SnmpHooks() {
    // Created at the first call and shared by all threads; the members are atomic, so a value can
    // change while an exchange reads it.
    static LmSnmpHooks hooks;
    return hooks;
}

void Lm_SnmpReadCommunity(char* out, size_t size) {
    // Read each time: an administrator's change applies to the next request. The name is never
    // logged.
    snprintf(out, size, "%s", kSnmpDefaultCommunity);
    // The default is already in out, so every early return below leaves it in force.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    // The last element is held back from the query and stays zero, since registry text may be
    // stored without a terminator.
    WCHAR wide[kSnmpMaxCommunity + 1] = {};
    DWORD bytes = sizeof wide - sizeof(WCHAR);
    DWORD type = 0;
    LONG read = RegQueryValueExW(key, kCommunityValue, nullptr, &type,
                                 reinterpret_cast<BYTE*>(wide), &bytes);
    RegCloseKey(key);
    // A name longer than an answer may carry back could never be matched: the default stands.
    if (read != ERROR_SUCCESS || type != REG_SZ || wide[0] == 0) return;
    // One character can become several ANSI bytes, so the limit is checked again on the converted
    // length. n counts the terminator: 1 means empty text, 0 a failed conversion.
    char narrow[kSnmpMaxCommunity * 3 + 1] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    if (n <= 1 || static_cast<size_t>(n - 1) > kSnmpMaxCommunity) return;
    snprintf(out, size, "%s", narrow);
}

// Empty text gives 0 arcs. Reading stops once capacity is reached, and what follows is neither
// counted nor checked.
int Lm_SplitOidText(const char* text, uint32_t* arcs, size_t capacity) {
    size_t count = 0;
    const char* p = text;
    for (;;) {
        // A run of separators counts as one, at the start too: .1.3..6 gives 1, 3, 6.
        while (*p == '.' || *p == ',' || *p == ' ' || *p == '\t')
            ++p;
        if (!*p || count == capacity) break;
        uint64_t v = 0;
        const char* start = p;
        while (*p >= '0' && *p <= '9') {
            // Because the limit is tested after each digit, v is at most 0xFFFFFFFF before the
            // next one and cannot overflow 64 bits. 4294967295 passes, 4294967296 gives -1.
            v = v * 10 + static_cast<uint32_t>(*p - '0');
            if (v > 0xFFFFFFFFu) return -1;
            ++p;
        }
        if (p == start || (*p && !strchr(".,\t ", *p))) return -1;
        arcs[count++] = static_cast<uint32_t>(v);
    }
    return static_cast<int>(count);
}

size_t Lm_OidToText(const uint32_t* arcs, size_t count, char* out, size_t size) {
    if (size == 0) return 0;
    size_t used = 0;
    out[0] = 0;
    for (size_t i = 0; i < count; ++i) {
        char part[16];
        int n = snprintf(part, sizeof part, i ? ".%u" : "%u", arcs[i]);
        // An arc goes in whole or not at all: with size 6, the arcs 1, 3, 6, 1 give 1.3.6, as a
        // further .1 would leave no room for the terminator.
        if (used + static_cast<size_t>(n) >= size) break;
        memcpy(out + used, part, static_cast<size_t>(n) + 1);
        used += static_cast<size_t>(n);
    }
    return used;
}

// Sets the inputs only. waits and answerCount are reset neither here nor in Lm_SnmpRequest, so a
// block used before would go on counting from its old answers; Call takes a new block for each
// request.
void Lm_SnmpInitExchange(LmSnmpExchange* x, const char* host, const char* oid, uint32_t kind) {
    CopyText(x->oid, oid);
    x->kind = kind;
    CopyText(x->host, host && *host ? host : kSnmpBroadcastHost);
    x->port = Lm_SnmpHooks().port.load();
}

bool Lm_SnmpBuildRequest(LmSnmpExchange* x, uint32_t pduKind) {
    int arcs = Lm_SplitOidText(x->oid, x->requestArcs, kSnmpMaxArcs);
    if (arcs < 0) return false;
    x->requestArcCount = static_cast<uint32_t>(arcs);
    // The PDU kind, id, arcs and community stay in the exchange because TakeAnswer compares each
    // answer with them.
    x->requestPdu = pduKind;
    x->requestId = NewRequestId();
    Lm_SnmpReadCommunity(x->community, sizeof x->community);

    auto* m = static_cast<LmSnmpMessage*>(Lm_Alloc(sizeof(LmSnmpMessage)));
    if (!m) return false;
    m->version = kSnmpVersion1;
    m->communityLength = static_cast<uint32_t>(strlen(x->community));
    memcpy(m->community, x->community, m->communityLength);
    m->pdu.type = pduKind == SNMP_REQUEST_GET ? SNMP_PDU_GET : SNMP_PDU_GET_NEXT;
    m->pdu.requestId = x->requestId;
    m->pdu.bindingCount = 1;
    LmSnmpVarBind& b = m->pdu.bindings[0];
    b.oidLength = static_cast<uint16_t>(4 * arcs);
    memcpy(b.arcs, x->requestArcs, sizeof(uint32_t) * static_cast<size_t>(arcs));
    if (x->kind == SNMP_KIND_TEXT) {
        // The printers answer a text object asked with zeros as long as its name.
        b.type = BER_OCTET_STRING;
        b.valueLength = static_cast<uint16_t>(strlen(x->oid));
    } else {
        b.type = BER_INTEGER;
    }
    BerWriter w{x->request, kSnmpMaxRequest, 0, true};
    bool ok = Ber_EncodeMessage(w, *m);
    Lm_FreeBlock(m);
    x->requestLength = ok ? static_cast<uint32_t>(w.used) : 0;
    return ok;
}

// The address is resolved before the socket is made, so an unknown host leaves nothing to close.
bool Lm_SnmpOpenSocket(LmSnmpExchange* x) {
    const LmSnmpSocketApi* api = x->api;
    if (IsBroadcast(x)) {
        x->address = ToNetworkOrder(Lm_SnmpHooks().broadcastAddress.load());
    } else {
        ULONG a = api->inetAddr(x->host);
        // inet_addr gives INADDR_NONE for a host name, but also for the broadcast address, which
        // is why that one is handled apart.
        if (a == INADDR_NONE) {
            hostent* h = api->gethostbyname(x->host);
            if (!h || h->h_addrtype != AF_INET || h->h_length != 4 || !h->h_addr_list ||
                !h->h_addr_list[0]) {
                x->error = SNMP_ERROR_HOST;
                return false;
            }
            // The host entry belongs to the socket library and a later call may overwrite it, so
            // the address is copied at once.
            memcpy(&a, h->h_addr_list[0], 4);
        }
        x->address = static_cast<uint32_t>(a);
    }
    x->socket = api->socket(AF_INET, SOCK_DGRAM, 0);
    if (x->socket == INVALID_SOCKET) {
        x->error = SNMP_ERROR_SOCKET;
        x->detail = static_cast<uint32_t>(api->lastError());
        return false;
    }
    // On a non-blocking socket sendto and recvfrom return at once with WSAEWOULDBLOCK, which
    // leaves the waiting to WaitFor. Windows refuses a send to the broadcast address unless
    // SO_BROADCAST is set.
    ULONG nonBlocking = 1;
    BOOL on = TRUE;
    if (api->ioctlsocket(x->socket, FIONBIO, &nonBlocking) == SOCKET_ERROR ||
        api->setsockopt(x->socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                        sizeof on) == SOCKET_ERROR) {
        x->error = SNMP_ERROR_SOCKET;
        // Read before closesocket, which can replace the last error.
        x->detail = static_cast<uint32_t>(api->lastError());
        api->closesocket(x->socket);
        x->socket = INVALID_SOCKET;
        return false;
    }
    return true;
}

// Does nothing on a socket already closed. It needs x->api, so it has to run before Lm_SnmpRequest
// clears that.
void Lm_SnmpCloseSocket(LmSnmpExchange* x) {
    if (x->socket == INVALID_SOCKET) return;
    ULONG blocking = 0;
    x->api->ioctlsocket(x->socket, FIONBIO, &blocking);
    x->api->closesocket(x->socket);
    x->socket = INVALID_SOCKET;
}

bool Lm_SnmpSendDatagram(LmSnmpExchange* x) {
    SOCKADDR_IN to{};
    to.sin_family = AF_INET;
    to.sin_port = PortToNetworkOrder(x->port);
    to.sin_addr.S_un.S_addr = x->address;
    x->detail = SNMP_DETAIL_SEND;
    int waits = 0;
    for (;;) {
        int n = x->api->sendto(x->socket, reinterpret_cast<const char*>(x->request),
                               static_cast<int>(x->requestLength), 0,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n == static_cast<int>(x->requestLength)) return true;
        if (n != SOCKET_ERROR || x->api->lastError() != WSAEWOULDBLOCK) {
            x->error = SNMP_ERROR_IO;
            return false;
        }
        // A socket that stays busy gets three tries with two full waits between them. A wait that
        // ends with the socket ready adds 0 and is not counted.
        if (waits == kMaxWaits) {
            x->error = SNMP_ERROR_TIMEOUT;
            return false;
        }
        int w = WaitFor(x, true);
        if (w < 0) {
            x->error = SNMP_ERROR_IO;
            return false;
        }
        waits += w;
    }
}

// Returns once the socket becomes readable without reading it, so one datagram can take two calls.
// The count of idle waits is therefore kept in the exchange, not in a local.
int Lm_SnmpReceiveDatagram(LmSnmpExchange* x, uint32_t* fromAddress, uint16_t* fromPort) {
    x->detail = SNMP_DETAIL_RECEIVE;
    for (;;) {
        SOCKADDR_IN from{};
        int fromLength = sizeof from;
        int n = x->api->recvfrom(x->socket, reinterpret_cast<char*>(x->receive),
                                 static_cast<int>(kSnmpReceiveSize), 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n > 0) {
            // Any datagram starts the waiting afresh, even one that TakeAnswer then refuses; the
            // caller's attempt limit ends a stream of such traffic.
            x->waits = 0;
            x->error = SNMP_ERROR_NONE;
            *fromAddress = from.sin_addr.S_un.S_addr;
            *fromPort = from.sin_port;
            return n;
        }
        // An empty datagram, or one longer than the receive buffer, ends up here; the caller drops
        // it and tries again.
        if (n == 0 || x->api->lastError() != WSAEWOULDBLOCK) {
            x->error = SNMP_ERROR_IO;
            return 0;
        }
        if (x->waits == kMaxWaits) {
            x->error = SNMP_ERROR_TIMEOUT;
            return 0;
        }
        int w = WaitFor(x, false);
        if (w < 0) {
            x->error = SNMP_ERROR_IO;
            return 0;
        }
        if (w == 0) {
            x->error = SNMP_ERROR_NONE;
            return 0;
        }
        ++x->waits;
    }
}

void Lm_SnmpReceiveAnswers(LmSnmpExchange* x) {
    auto* m = static_cast<LmSnmpMessage*>(Lm_Alloc(sizeof(LmSnmpMessage)));
    if (!m) return;
    for (int attempt = 0; attempt < kSnmpReceiveAttempts; ++attempt) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        int n = Lm_SnmpReceiveDatagram(x, &from, &fromPort);
        if (n <= 0) {
            if (x->error == SNMP_ERROR_TIMEOUT) break;
            continue;
        }
        // The decoder writes just the fields it meets, so leftovers of an earlier datagram are
        // cleared first.
        memset(m, 0, sizeof *m);
        if (!Ber_DecodeMessage(x->receive, static_cast<size_t>(n), m)) continue;
        if (!TakeAnswer(x, m, from, fromPort)) continue;
        ++x->answerCount;
        // A named host is done after one answer; a broadcast goes on until the slots are full, the
        // attempts are used up or the waits run out. A device that answers twice takes two slots.
        if (x->answerCount == kSnmpMaxAnswers || !IsBroadcast(x)) break;
    }
    Lm_FreeBlock(m);
    // Sorting makes slot 0, the one Call hands over, independent of which device answered first.
    // The order is that of characters, so an address ending in .10 comes before one ending in .9.
    if (x->answerCount > 1)
        std::sort(x->answers, x->answers + x->answerCount,
                  [](const LmSnmpAnswer& a, const LmSnmpAnswer& b) {
                      return strcmp(a.responder, b.responder) < 0;
                  });
}

int Lm_SnmpRequest(LmSnmpExchange* x, uint32_t pduKind) {
    LmSnmpSocketApi api{};
    // Set first, because a zeroed handle would pass for an open socket in Lm_SnmpCloseSocket.
    x->socket = INVALID_SOCKET;
    if (!BindApi(&api)) {
        x->error = SNMP_ERROR_SOCKET;
        return 0;
    }
    x->api = &api;
    int result = 0;
    if (Lm_SnmpOpenSocket(x)) {
        if (!Lm_SnmpBuildRequest(x, pduKind) || !Lm_SnmpSendDatagram(x)) {
            // Any failure to build or send is reported as SNMP_ERROR_SEND, in place of the timeout
            // or I/O code the send step stored.
            x->error = SNMP_ERROR_SEND;
            x->detail = SNMP_DETAIL_SEND;
        } else {
            Lm_SnmpReceiveAnswers(x);
        }
        Lm_SnmpCloseSocket(x);
        // Whatever went wrong on the way, only an accepted datagram is an answer.
        result = x->answerCount > 0 ? 1 : 0;
    }
    // The table lives on this call's stack, so the exchange must not keep a pointer to it.
    x->api = nullptr;
    FreeLibrary(api.module);
    return result;
}

namespace {

// One call: the exchange, the request, and answer 0 copied out (empty without an answer).
int Call(const char* host, const char* oid, uint32_t kind, uint32_t pduKind, char* text,
         int32_t* integer, char* answerOid) {
    ExchangeBlock block;
    LmSnmpExchange* x = block.x;
    // Without a block the caller's buffers stay as they were.
    if (!x) return 0;
    Lm_SnmpInitExchange(x, host, oid, kind);
    int result = Lm_SnmpRequest(x, pduKind);
    const LmSnmpAnswer& a = x->answers[0];
    // The full 256 bytes are copied whatever the length of the value, so the caller's buffers must
    // be that large.
    if (text) memcpy(text, a.text, kSnmpTextSize);
    if (integer) *integer = a.integer;
    if (answerOid) memcpy(answerOid, a.oid, kSnmpTextSize);
    return result;
}

}  // namespace

int Lm_SnmpGetDeviceId(const char* host, char* text) {
    if (!host || !text) return 0;
    return Call(host, kOidDeviceId, SNMP_KIND_TEXT, SNMP_REQUEST_GET, text, nullptr, nullptr);
}

int Lm_SnmpGetText(const char* host, char* text, const char* oid) {
    if (!host || !text || !oid) return 0;
    return Call(host, oid, SNMP_KIND_TEXT, SNMP_REQUEST_GET, text, nullptr, nullptr);
}

int Lm_SnmpGetInteger(const char* host, int32_t* value, const char* oid) {
    if (!host || !value || !oid) return 0;
    return Call(host, oid, SNMP_KIND_INTEGER, SNMP_REQUEST_GET, nullptr, value, nullptr);
}

// Feeding the returned oid back in walks a table. An agent's refusal at the end gives 1 with an
// empty oid, so a walk has to test the oid as well as the result.
int Lm_SnmpGetNextText(const char* host, char* text, char* oid) {
    if (!host || !text || !oid) return 0;
    char asked[kSnmpTextSize];
    CopyText(asked, oid);
    return Call(host, asked, SNMP_KIND_TEXT, SNMP_REQUEST_GET_NEXT, text, nullptr, oid);
}

}  // namespace lm

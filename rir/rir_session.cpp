// The RIR entries: each checks its pointers, then dispatches to the session's finder, option
// object or information collector. No exception leaves an entry: the helpers report by result.
#include <cstdio>
#include <cstring>
#include <new>

#include "pmc_datagram_socket.h"
#include "psw_device_option.h"
#include "rir.h"
#include "rir_address.h"
#include "rir_device_info.h"
#include "rir_finder.h"
#include "rir_flavour.h"

using NPmcResult::ECode;

namespace {

// The limited broadcast address, used when the caller of RIRFindDeviceSNMP names none.
constexpr char kBroadcast[] = "255.255.255.255";

// A community as the caller set it: `set` false means the client's default applies, while an
// explicit empty text is used as given.
struct Community {
    char text[NRir::kCommunitySize] = {};
    bool set = false;
};

// What a RIRHandle points to. The session owns its three objects: the finder exists from RIRInit
// until RIRUnInit, so entries use it without a test, while the option object and the collector
// stay NULL until RIRInitDevice makes them and have to be tested.
class RIRSession {
  public:
    RIRSession() = default;
    RIRSession(const RIRSession&) = delete;
    RIRSession& operator=(const RIRSession&) = delete;
    virtual ~RIRSession() {
        // The option object is released through its own destroy(), which needs the NULL test;
        // delete accepts NULL, so the other two need none.
        if (m_option) m_option->destroy();
        delete m_finder;
        delete m_collector;
    }

    IPSWDeviceOption* m_option = nullptr;
    RIRDeviceFinder* m_finder = nullptr;
    // Goes to the finder at the next search the caller addresses; m_optionCommunity is kept apart
    // from it and goes to the device that RIRInitDevice selects.
    Community m_discovery;
    Community m_optionCommunity;
    RIRDeviceInfo* m_collector = nullptr;
};

// A plain cast that cannot tell a stale handle from a live one; the entries test for NULL before
// they use the result.
RIRSession* Session(RIRHandle handle) {
    return static_cast<RIRSession*>(handle);
}

// The text must leave room for its terminator, and one that does not fit leaves the earlier
// community as it was. Nothing here turns `set` off again: RIRCommandString refuses a NULL value,
// so a community once set lasts as long as the session.
ECode SetCommunity(Community* community, const char* value) {
    if (std::strlen(value) >= sizeof community->text) return NPmcResult::kInvalidArgument;
    std::strcpy(community->text, value);
    community->set = true;
    return NPmcResult::kSuccess;
}

// The session's collector, or NULL with the entry's answer in *code: -2 for a NULL handle or
// out-pointer, -8 without a collector (vqpsw never creates one; a library whose record collects
// device information does at each device selection).
RIRDeviceInfo* Collector(RIRHandle handle, const void* out, int* code) {
    *code = !handle || !out ? NPmcResult::kInvalidArgument : NPmcResult::kEmpty;
    // The code set above matters only when this returns NULL; with a collector at hand the entry
    // returns the collector's own result instead.
    return handle && out ? Session(handle)->m_collector : nullptr;
}

}  // namespace

extern "C" {

// `*out` is written only on success, so after a failure the caller has no handle to release. The
// two allocations fail with different codes, which tells a missing session from a missing finder.
__attribute__((visibility("default"))) int RIRInit(RIRHandle* out) {
    if (!out) return NPmcResult::kInvalidArgument;
    auto* session = new (std::nothrow) RIRSession;
    if (!session) return NRir::kSessionAllocationFailed;
    session->m_finder = new (std::nothrow) RIRDeviceFinder;
    if (!session->m_finder) {
        delete session;
        return NPmcResult::kOutOfMemory;
    }
    *out = session;
    return NPmcResult::kSuccess;
}

// Releases the finder with its found devices, the option object and the collector together, so the
// handle must not be used afterwards. A NULL handle does nothing.
__attribute__((visibility("default"))) void RIRUnInit(RIRHandle handle) {
    delete Session(handle);
}

// Only stores the text: the option community takes effect at the next RIRInitDevice and the
// discovery one at the next RIRFindDeviceSNMP, so a device already selected keeps what it was
// given. A command other than these two answers kNotSupported.
__attribute__((visibility("default"))) int RIRCommandString(RIRHandle handle, const char* command,
                                                            const char* value) {
    if (!handle || !command || !value) return NPmcResult::kInvalidArgument;
    if (std::strcmp(command, NRir::kCmdSetCommunityGetOption) == 0)
        return SetCommunity(&Session(handle)->m_optionCommunity, value);
    if (std::strcmp(command, NRir::kCmdSetCommunityFind) == 0)
        return SetCommunity(&Session(handle)->m_discovery, value);
    return NPmcResult::kNotSupported;
}

// No integer command is carried out: a NULL handle or a zero value is an invalid argument, and
// anything else is not supported.
__attribute__((visibility("default"))) int RIRCommandInteger(RIRHandle handle, const char*,
                                                             LONG value) {
    if (!handle || value == 0) return NPmcResult::kInvalidArgument;
    return NPmcResult::kNotSupported;
}

__attribute__((visibility("default"))) int RIRFindDeviceSNMP(RIRHandle handle, const char* address,
                                                             int protocol, ULONG time_out,
                                                             ULONG retries, int* found) {
    // The checks down to the address test return before the finder is touched, so the devices of
    // an earlier search can still be read after such a refusal.
    if (!handle || !found) return NPmcResult::kInvalidArgument;
    RIRSession* session = Session(handle);
    const bool chosenHere = !address;
    // Without an address the caller's protocol is overridden as well, since the address put in its
    // place is an IP one.
    if (chosenHere) {
        address = kBroadcast;
        protocol = IPmcNetworkAddress::kIp;
    } else if (protocol != IPmcNetworkAddress::kIp && protocol != IPmcNetworkAddress::kIpx) {
        return NPmcResult::kNotSupported;
    }
    // The address must be written in the form of the stated protocol; an IPX address passed with
    // kIp is refused here.
    if (NRir::ClassifyAddress(address) != protocol) return NPmcResult::kInvalidArgument;
    // A broadcast the caller did not address reaches every host of the network: a community the
    // caller set goes only where the caller sent it.
    ECode code = session->m_finder->set_community(
        session->m_discovery.set && !chosenHere ? session->m_discovery.text : nullptr);
    if (code != NPmcResult::kSuccess) return code;
    // From here on the earlier results are gone, whether or not the new search succeeds.
    code = session->m_finder->start(static_cast<IPmcNetworkAddress::EProtocol>(protocol), address,
                                    static_cast<int>(time_out), static_cast<int>(retries), 0);
    if (code != NPmcResult::kSuccess) return code;
    return session->m_finder->search(NRir::kSupportedModels, found);
}

// Filters outlast a search and apply to each later one until RIRFindClearFilter. Success means
// that the pointers were present, not that the finder kept the filter.
__attribute__((visibility("default"))) int RIRFindAddFilter(RIRHandle handle, const char* filter) {
    if (!handle || !filter) return NPmcResult::kInvalidArgument;
    Session(handle)->m_finder->add_filter(filter);
    return NPmcResult::kSuccess;
}

// Affects the next search only; devices already found stay in the list.
__attribute__((visibility("default"))) void RIRFindClearFilter(RIRHandle handle) {
    if (handle) Session(handle)->m_finder->clear_filters();
}

// Rewinds the list without a new broadcast, so RIRGetDeviceNext starts again at its first device.
__attribute__((visibility("default"))) void RIRFindResetPosition(RIRHandle handle) {
    if (handle) Session(handle)->m_finder->reset_position();
}

// Meant to be called until it returns 0: with two devices found, the results are 1, 1, 0. A
// missing pointer also gives 0, so the end of the list and a bad call look alike.
__attribute__((visibility("default"))) SHORT RIRGetDeviceNext(RIRHandle handle, char* address,
                                                              char* model_name, char* reserved,
                                                              char* sys_object_id) {
    if (!handle || !address || !model_name || !reserved || !sys_object_id) return 0;
    return Session(handle)->m_finder->next(address, model_name, reserved, sys_object_id) ? 1 : 0;
}

__attribute__((visibility("default"))) int RIRInitDevice(RIRHandle handle, const char* address,
                                                         int protocol, ULONG time_out,
                                                         ULONG retries) {
    if (!handle || !address) return NPmcResult::kInvalidArgument;
    if (NRir::ClassifyAddress(address) != protocol) return NPmcResult::kInvalidArgument;
    RIRSession* session = Session(handle);
    // The new object is made before the old one is destroyed, so when memory runs out the session
    // keeps the device it had.
    auto* option = new (std::nothrow) CPSWTolvaneAPOption;
    if (!option) return NPmcResult::kOutOfMemory;
    if (session->m_option) session->m_option->destroy();
    // The session owns the object from here on, so the returns below need no clean-up of their
    // own.
    session->m_option = option;
    // Has to come before Init below, which is given no community of its own.
    if (session->m_optionCommunity.set) option->SetCommunityStr(session->m_optionCommunity.text);
    if (NRir::flavour::Current().collectsDeviceInfo) {
        auto* collector = new (std::nothrow) RIRDeviceInfo;
        if (!collector) return NPmcResult::kOutOfMemory;
        // The old collector goes together with the tables it had read, and the new one starts with
        // empty ones, so rows have to be counted again after each device selection.
        delete session->m_collector;
        session->m_collector = collector;
        // NULL stands for no community set, which keeps that case apart from an explicitly empty
        // text.
        collector->set_target(
            protocol, address, time_out, retries,
            session->m_optionCommunity.set ? session->m_optionCommunity.text : nullptr);
    }
    return option->Init(static_cast<IPmcNetworkAddress::EProtocol>(protocol), address, time_out,
                        retries, 0);
}

// Has three outcomes: kInvalidHandle16 for a NULL handle, 1 for a supported identifier and 0
// otherwise. A caller that tests only for non-zero would take a bad handle for a supported model.
__attribute__((visibility("default"))) SHORT RIRIsSupportedOID(RIRHandle handle, const char* oid) {
    if (!handle) return NRir::kInvalidHandle16;
    IPSWDeviceOption* option = Session(handle)->m_option;
    // Fails closed: no device, no identifier, or an empty one is no supported model.
    if (!option || !oid || !*oid) return 0;
    return option->is_supported_OID(oid) ? 1 : 0;
}

// Passes on the option object's own result; kEmpty means that no device has been selected with
// RIRInitDevice.
__attribute__((visibility("default"))) int RIRRefreshOptions(RIRHandle handle) {
    if (!handle) return NPmcResult::kInvalidArgument;
    IPSWDeviceOption* option = Session(handle)->m_option;
    return option ? option->refresh_options() : NPmcResult::kEmpty;
}

// The unnamed SHORT is ignored and index 0 is asked for instead. The value is read into a bool
// first, so `*out` becomes exactly 1 or 0, and only on success.
__attribute__((visibility("default"))) int RIRGetOptionValueBoolean(RIRHandle handle,
                                                                    const char* name, SHORT,
                                                                    SHORT* out) {
    if (!handle || !name || !out) return NPmcResult::kInvalidArgument;
    IPSWDeviceOption* option = Session(handle)->m_option;
    if (!option) return NPmcResult::kEmpty;
    bool value = false;
    const ECode code = option->get_option(name, &value, 0);
    if (code == NPmcResult::kSuccess) *out = value ? 1 : 0;
    return code;
}

__attribute__((visibility("default"))) int RIRGetOptionValueInteger(RIRHandle handle,
                                                                    const char* name, SHORT index,
                                                                    LONG* out) {
    if (!handle || !name || !out) return NPmcResult::kInvalidArgument;
    IPSWDeviceOption* option = Session(handle)->m_option;
    // The type of `out` picks the get_option overload, LONG here and ULONG in the unsigned entry,
    // so changing a parameter type changes which overload is called.
    return option ? option->get_option(name, out, index) : NPmcResult::kEmpty;
}

__attribute__((visibility("default"))) int RIRGetOptionValueUInteger(RIRHandle handle,
                                                                     const char* name, SHORT index,
                                                                     ULONG* out) {
    if (!handle || !name || !out) return NPmcResult::kInvalidArgument;
    IPSWDeviceOption* option = Session(handle)->m_option;
    return option ? option->get_option(name, out, index) : NPmcResult::kEmpty;
}

// The caller's buffer must hold kOptionTextSize bytes, because no size is passed in. Longer text
// is cut to fit with its terminator, a NULL text becomes an empty one, and on failure the buffer
// is left alone.
__attribute__((visibility("default"))) int RIRGetOptionValueString(RIRHandle handle,
                                                                   const char* name, SHORT index,
                                                                   char* out) {
    if (!handle || !name || !out) return NPmcResult::kInvalidArgument;
    IPSWDeviceOption* option = Session(handle)->m_option;
    if (!option) return NPmcResult::kEmpty;
    const char* text = nullptr;
    const ECode code = option->get_option(name, &text, index);
    if (code == NPmcResult::kSuccess)
        std::snprintf(out, NRir::kOptionTextSize, "%s", text ? text : "");
    return code;
}

// Finds out by trying: it creates a datagram socket of the wanted kind and destroys it at once. It
// needs no session, and a protocol other than IP or IPX gives 0.
__attribute__((visibility("default"))) SHORT RIRTransportAvailable(int protocol) {
    NPmcNetAddress::EProtocol kind;
    if (protocol == IPmcNetworkAddress::kIp)
        kind = NPmcNetAddress::kUdpIp;
    else if (protocol == IPmcNetworkAddress::kIpx)
        kind = NPmcNetAddress::kIpx;
    else
        return 0;
    IPmcDataGramSocket* socket = nullptr;
    if (pmc_create_data_gram_socket(kind, &socket) != NPmcResult::kSuccess || !socket) return 0;
    socket->destroy();
    return 1;
}

// Builds one information entry. The parameter list must name its handle `handle`, because the body
// uses that name; `out` is the pointer tested for NULL, and `call` is run on the collector only
// when there is one.
#define VQ_RIR_INFO(name, params, out, call)                      \
    __attribute__((visibility("default"))) int name params {      \
        int code = 0;                                             \
        RIRDeviceInfo* collector = Collector(handle, out, &code); \
        return collector ? collector->call : code;                \
    }

// Count entries come before record entries: the record getters are const in RIRDeviceInfo and can
// only hand out rows that an earlier count left in the table.
VQ_RIR_INFO(RIRGetNumberOfStorageInfo, (RIRHandle handle, int* count), count, count_storage(count))
VQ_RIR_INFO(RIRGetStorageInfo, (RIRHandle handle, int index, RIRStorageInfo* record), record,
            get_storage(index, record))
VQ_RIR_INFO(RIRGetNumberOfDeviceInfo, (RIRHandle handle, int* count), count, count_devices(count))
VQ_RIR_INFO(RIRGetDeviceInfo, (RIRHandle handle, int index, RIRDeviceInfoRecord* record), record,
            get_device(index, record))
VQ_RIR_INFO(RIRGetPrinterInfo, (RIRHandle handle, int* out), out, get_printer(out))
VQ_RIR_INFO(RIRGetNumberOfInputTrayInfo, (RIRHandle handle, int* count), count,
            count_input_trays(count))
VQ_RIR_INFO(RIRGetInputTrayInfo, (RIRHandle handle, int index, RIRInputTrayInfo* record), record,
            get_input_tray(index, record))
VQ_RIR_INFO(RIRGetNumberOfOutputTrayInfo, (RIRHandle handle, int* count), count,
            count_output_trays(count))
VQ_RIR_INFO(RIRGetOutputTrayInfo, (RIRHandle handle, int index, RIROutputTrayInfo* record), record,
            get_output_tray(index, record))
VQ_RIR_INFO(RIRGetNumberOfTonerInfo, (RIRHandle handle, int* count), count, count_toners(count))
VQ_RIR_INFO(RIRGetTonerInfo, (RIRHandle handle, int index, RIRTonerInfo* record), record,
            get_toner(index, record))
VQ_RIR_INFO(RIRGetNumberOfAlertInfo, (RIRHandle handle, int* count), count, count_alerts(count))
VQ_RIR_INFO(RIRGetAlertInfo, (RIRHandle handle, int index, RIRAlertInfo* record), record,
            get_alert(index, record))

__attribute__((visibility("default"))) int RIRGetNumberOfJobInfo(RIRHandle handle, int kind,
                                                                 int* count) {
    // Written out by hand for this extra check, which comes first: a kind out of range is an
    // invalid argument even in a session without a collector.
    if (kind < NRir::kAllJobs || kind > NRir::kHeldJobs) return NPmcResult::kInvalidArgument;
    int code = 0;
    RIRDeviceInfo* collector = Collector(handle, count, &code);
    return collector ? collector->count_jobs(kind, count) : code;
}
// Takes no kind, since the collector has a single job table for all of them.
VQ_RIR_INFO(RIRGetJobInfo, (RIRHandle handle, int index, RIRJobInfo* record), record,
            get_job(index, record))
__attribute__((visibility("default"))) int RIRGetCharSet(RIRHandle handle, int kind, int* out) {
    // As with the job count, the range of `kind` is settled before the handle and the collector
    // are looked at.
    if (kind < NRir::kPrinterMibCharSet || kind > NRir::kPrivateCharSet)
        return NPmcResult::kInvalidArgument;
    int code = 0;
    RIRDeviceInfo* collector = Collector(handle, out, &code);
    return collector ? collector->get_char_set(kind, out) : code;
}

#undef VQ_RIR_INFO

}  // extern "C"

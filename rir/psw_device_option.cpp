// The option cache and its refresh. Each refresh step opens its own GetData client of the stored
// target, reads its objects, logs the failed call to "RIR" and lets the client go on every path.
// All clients of one refresh spend from one budget of requests and time.
#include "psw_device_option.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pmc_owned.h"
#include "rir_hooks.h"
#include "rir_log.h"
#include "rir_vocabulary.h"
#include "rir_walk.h"

using NPmcResult::ECode;
namespace O = NPswOption;

namespace {

// Cuts the text to N - 1 characters and always ends it with a zero, so a field is printable
// whatever its source; a null text becomes an empty one.
template <unsigned N>
void CopyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

// One known medium: its code and two sides in micrometres. shortSide must not exceed longSide,
// because the lookup sorts the measured sides before it compares them.
struct MediumSize {
    LONG code;
    LONG shortSide;
    LONG longSide;
};

// The order matters: the lookup takes the first row that fits both sides. 104775 by 241300 lies
// within the tolerance of both 10017 and 5, and answers 10017 because that row comes first.
constexpr MediumSize kMediumSizes[] = {
    {1, 215900, 279400},     {2, 215900, 355600},     {3, 254000, 330200},
    {4, 228600, 304800},     {10017, 104800, 241300}, {5, 104775, 241300},
    {6, 177800, 228600},     {7, 228600, 279400},     {8, 254000, 355600},
    {10, 152400, 228600},    {11, 254000, 381000},    {12, 98400, 190500},
    {15, 431800, 558800},    {16, 558800, 863600},    {17, 863600, 1117600},
    {21, 841000, 1189000},   {22, 594000, 841000},    {23, 420000, 594000},
    {24, 297000, 420000},    {25, 210000, 297000},    {26, 148000, 210000},
    {27, 105000, 148000},    {28, 74000, 105000},     {29, 52000, 74000},
    {30, 37000, 52000},      {31, 26000, 37000},      {41, 1000000, 1414000},
    {42, 707000, 1000000},   {43, 500000, 707000},    {44, 353000, 500000},
    {45, 250000, 353000},    {46, 176000, 250000},    {47, 125000, 176000},
    {48, 88000, 125000},     {49, 62000, 88000},      {50, 44000, 62000},
    {51, 31000, 44000},      {61, 917000, 1297000},   {62, 648000, 917000},
    {63, 458000, 648000},    {64, 324000, 458000},    {65, 229000, 324000},
    {66, 162000, 229000},    {67, 114000, 162000},    {68, 81000, 114000},
    {69, 57000, 81000},      {70, 110000, 220000},    {81, 1030000, 1456000},
    {82, 728000, 1030000},   {83, 515000, 728000},    {84, 364000, 515000},
    {85, 257000, 364000},    {86, 182000, 257000},    {87, 128000, 182000},
    {88, 91000, 128000},     {89, 64000, 91000},      {90, 45000, 64000},
    {91, 32000, 45000},      {10001, 279400, 431800}, {10002, 215900, 330200},
    {10003, 100000, 148000}, {10005, 267000, 388000}, {10006, 194000, 267000},
    {10007, 140000, 215900}, {10008, 203200, 254000}, {10009, 304800, 457200},
    {10010, 304800, 482600}, {10011, 320000, 457200}, {10012, 320000, 450000},
    {10013, 120000, 235000}, {10014, 184200, 266700}, {10015, 270000, 390000},
    {10016, 195000, 270000}, {10018, 223000, 297000}, {10019, 226000, 310000},
    {10020, 328000, 453000}, {10021, 148000, 200000}, {10022, 320000, 487700},
    {10023, 330200, 457200}, {10024, 330200, 482600}, {10025, 215000, 351000},
};
// Pins the number of rows, so one dropped or added by accident breaks the build; a deliberate
// change has to alter the number too.
static_assert(sizeof kMediumSizes / sizeof kMediumSizes[0] == 81);

// Two millimetres either way, in the table's micrometres, applied to each side on its own.
constexpr LONG kSizeTolerance = 2000;
// hrStorageFixedDisk and hrStorageRamDisk, in the dotted form without a leading dot.
// refresh_storage_info compares them as whole strings, so another spelling of the same identifier
// would not match.
constexpr char kFixedDisk[] = "1.3.6.1.2.1.25.2.1.4";
constexpr char kRamDisk[] = "1.3.6.1.2.1.25.2.1.8";
// sysObjectID without its instance; is_supported_device asks for the zero instance to be appended.
constexpr char kSysObjectId[] = "1.3.6.1.2.1.1.2";
// Each entry stands for itself and for what lies below it: is_supported_device accepts an equal
// identifier or one that continues after a dot.
constexpr const char* kSupportedPrefixes[] = {"1.3.6.1.4.1.32473.1.11.93.1.27.34.1",
                                              "1.3.6.1.4.1.32473.1.11.93.1.27.35.1"};

using Row = NRir::WalkRow;

// Walks `columns` from the first and hands each row to `use`.
ECode Walk(IPmcGetData* client, std::initializer_list<const char*> columns,
           const std::function<void(Row&)>& use) {
    return NRir::WalkColumns(client, std::vector<std::string>(columns.begin(), columns.end()), use);
}

// Logs its own failure, so a refresh step need only hand the code back. Pass true for a bare
// scalar such as sysName, whose instance is 0, and false when the text is to be used as written.
ECode AddScalar(IPmcGetData* client, const char* oid, bool append_zero) {
    ECode code = client->add_oid_string(oid, append_zero);
    if (code != NPmcResult::kSuccess) NRir::LogFailure("pGetData->add_oid_string()");
    return code;
}

// Passes the code through unchanged, which lets a step log and return its last read in one
// expression.
ECode Logged(ECode code) {
    if (code != NPmcResult::kSuccess) NRir::LogFailure("pGetData->get_data()");
    return code;
}

bool IsUnderPrefix(const char* text, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    if (length == 0 || std::strncmp(text, prefix, length) != 0) return false;
    return text[length] == '\0' || text[length] == '.';
}

}  // namespace

// Empties the cached answers only. The target comes from Init, and the options stay empty until
// refresh_options has run.
CPSWDevCommOption::CPSWDevCommOption() {
    initialize_data();
}
CPSWDevCommOption::~CPSWDevCommOption() = default;

// The object frees itself, so it must have been created with new and must not be touched after
// this call.
void CPSWDevCommOption::destroy() {
    delete this;
}

// Even a null text counts as set: later clients are then given an empty community instead of being
// left with their own default. For CPSWTolvaneAPOption this has to be called before Init, which
// already queries the printer.
void CPSWDevCommOption::SetCommunityStr(const char* community) {
    CopyText(m_community, community);
    m_communitySet = true;
}

// Stores the target for later clients and sends nothing itself.
ECode CPSWDevCommOption::Init(IPmcNetworkAddress::EProtocol protocol, const char* address,
                              ULONG time_out, ULONG retries, ULONG max_size) {
    // Address and protocol are stored before the check, so a refused protocol still replaces them,
    // while port, times and size keep their earlier values.
    CopyText(m_address, address);
    m_protocol = protocol;
    if (protocol != IPmcNetworkAddress::kIp && protocol != IPmcNetworkAddress::kIpx)
        return NPmcResult::kInvalidArgument;
    // The port is derived from the protocol, hence only once the protocol is known to be IP or
    // IPX.
    m_port = NRir::SnmpPort(protocol);
    m_timeOut = time_out;
    m_retries = retries;
    m_maxSize = max_size;
    return NPmcResult::kSuccess;
}

// Clears what a refresh reads and leaves target and community alone, so that refresh_options can
// start from it each time. The counts must return to zero because the table steps append at them,
// and the flags because the steps only ever turn them on.
void CPSWDevCommOption::initialize_data() {
    m_romVersion[0] = m_sysName[0] = m_netWareName[0] = '\0';
    std::memset(m_flags, 0, sizeof m_flags);
    m_memorySize = m_unused = 0;
    std::memset(m_version, 0, sizeof m_version);
    m_deviceCount = m_inputCount = m_outputCount = 0;
    std::memset(m_devices, 0, sizeof m_devices);
    std::memset(m_inputs, 0, sizeof m_inputs);
    std::memset(m_outputs, 0, sizeof m_outputs);
}

// Searches the stored rows only, so a device the printer listed after the table was full is not
// found here, even where it set a flag.
bool CPSWDevCommOption::has_device_index(int index) const {
    for (LONG i = 0; i < m_deviceCount; ++i)
        if (m_devices[i].index == index) return true;
    return false;
}

// Works on m_romVersion, so the device table must have been read first. "Printer Controller
// v2.14.3 - Processor" gives 2, 14 and 3. The numbers go through locals, so a text that does not
// fit leaves m_version as it was.
ECode CPSWDevCommOption::parse_version_value() {
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(m_romVersion, "Printer Controller v%d.%d.%d - Processor", &major, &minor,
                    &patch) != 3) {
        NRir::LogFailure("invalid PrinterROMVersion format");
        return NPmcResult::kFailed;
    }
    m_version[0] = major;
    m_version[1] = minor;
    m_version[2] = patch;
    return NPmcResult::kSuccess;
}

// Hands out a ready client that the caller owns, or null with the reason in *code. Until the final
// release() the client belongs to PmcOwned, so a failed init frees it.
IPmcGetData* CPSWDevCommOption::open_client(ECode* code) const {
    PmcOwned<IPmcGetData> client(pmc_create_get_data(code));
    if (!client) {
        NRir::LogFailure("pmc_create_get_data()");
        return nullptr;
    }
    // Left uncalled when no community was given, so the client keeps its default.
    if (m_communitySet) client->set_community(m_community);
    // During refresh_options this is the one budget shared by its steps; once the refresh has
    // returned the pointer is null again.
    client->set_budget(m_budget);
    *code = client->init(m_address, static_cast<IPmcNetworkAddress::EProtocol>(m_protocol),
                         static_cast<USHORT>(m_port), static_cast<int>(m_timeOut),
                         static_cast<int>(m_retries), m_maxSize);
    if (*code != NPmcResult::kSuccess) {
        NRir::LogFailure("pGetData->init()");
        return nullptr;
    }
    // Ownership passes to the caller, which wraps the pointer in a PmcOwned of its own.
    return client.release();
}

ECode CPSWDevCommOption::refresh_paper_size_group_setting() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    if ((code = AddScalar(client.get(), "1.3.6.1.4.1.32473.8.53.13.2.1.6.1.1.1", false)) != 0 ||
        (code = AddScalar(client.get(), "1.3.6.1.4.1.32473.8.53.13.2.1.6.1.1.2", false)) != 0)
        return code;
    LONG values[2] = {};
    return Logged(client->get_data(values, 2));
}

// Reads sysName straight into its cache field; the size passed along bounds what may be written.
ECode CPSWDevCommOption::refresh_system_attributes() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    if ((code = AddScalar(client.get(), "1.3.6.1.2.1.1.5", true)) != 0) return code;
    return Logged(client->get_data(m_sysName, sizeof m_sysName));
}

// Reads hrDeviceIndex, hrDeviceDescr and hrDeviceStatus in one walk, and besides the rows
// themselves derives the ROM version and two running flags from them.
ECode CPSWDevCommOption::refresh_hrdevice_table() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    return Walk(client.get(),
                {"1.3.6.1.2.1.25.3.2.1.1", "1.3.6.1.2.1.25.3.2.1.3", "1.3.6.1.2.1.25.3.2.1.5"},
                [this](Row& row) {
                    O::DeviceRow device = {};
                    // Each read takes the row's next column, so these three must stay in the order
                    // of the column list above.
                    device.index = row.Long();
                    row.Text(device.description);
                    device.status = row.Long();
                    // The ROM version and the flags are taken before the table's limit is tested,
                    // so a device that no longer fits in m_devices still counts for them.
                    if (device.index == NRir::kRomVersionDevice)
                        CopyText(m_romVersion, device.description);
                    if (device.index == NRir::kDevice105 && device.status == NRir::kDeviceRunning)
                        m_flags[O::kDevice105Running] = true;
                    if (device.index == NRir::kDevice108 && device.status == NRir::kDeviceRunning)
                        m_flags[O::kDevice108Running] = true;
                    // Rows past kMaxDevices are dropped without an error, and the walk goes on.
                    if (m_deviceCount < static_cast<LONG>(O::kMaxDevices))
                        m_devices[m_deviceCount++] = device;
                });
}

// Turns each prtInput row into a tray record: raw columns are copied, while medium size,
// direction, sheet capacity and fill percentage are derived from them.
ECode CPSWDevCommOption::refresh_input_tray_table() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    // Numbers the trays from 1 in the order of the walk; the printer's own index column is not
    // read. A stored tray's number is therefore its get_option index plus 1.
    LONG number = 0;
    return Walk(client.get(),
                {"1.3.6.1.2.1.43.8.2.1.2", "1.3.6.1.2.1.43.8.2.1.3", "1.3.6.1.2.1.43.8.2.1.6",
                 "1.3.6.1.2.1.43.8.2.1.7", "1.3.6.1.2.1.43.8.2.1.8", "1.3.6.1.2.1.43.8.2.1.9",
                 "1.3.6.1.2.1.43.8.2.1.10", "1.3.6.1.2.1.43.8.2.1.13", "1.3.6.1.2.1.43.8.2.1.15",
                 "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21"},
                [this, &number](Row& row) {
                    O::InputTrayRow tray = {};
                    tray.number = ++number;
                    // The reads down to the media type follow the column list one for one. Moving
                    // one, or adding a column without its read, shifts the values after it into
                    // the wrong fields.
                    tray.type = row.Long();
                    // Unit, capacity and level stay in locals because they only feed the two
                    // conversions below.
                    const LONG unit = row.Long();
                    tray.feed_chosen = row.Long();
                    tray.cross_feed_chosen = row.Long();
                    const LONG capacityUnit = row.Long();
                    const LONG maximum = row.Long();
                    const LONG current = row.Long();
                    row.Text(tray.name);
                    row.Text(tray.model);
                    // The description alone is taken as UTF-8 and changed to the OEM code page, by
                    // way of UTF-16 since Windows has no direct conversion. Name, model and media
                    // type keep the text as the row gives it.
                    char utf8[O::kTextSize];
                    row.Text(utf8);
                    row.Text(tray.media_type);
                    WCHAR wide[O::kTextSize];
                    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, O::kTextSize);
                    // The order of the test matters: the second conversion reads `wide` only if
                    // the first one filled it. If either fails, for instance because the result
                    // does not fit, the description becomes empty and the tray is still kept.
                    if (n <= 0 || WideCharToMultiByte(CP_OEMCP, 0, wide, -1, tray.description,
                                                      O::kTextSize, nullptr, nullptr) <= 0)
                        tray.description[0] = '\0';
                    tray.description[O::kTextSize - 1] = '\0';
                    // Set before the limit is tested, so a manual feeder beyond kMaxTrays is still
                    // reported.
                    if (tray.type == NRir::kSheetFeedManual) m_flags[O::kManualFeedTray] = true;
                    // The defaults have to be in place before the call, which writes nothing for
                    // an unknown unit, a negative side or a size that is not in the table.
                    tray.medium_size = O::kNoMediumSize;
                    tray.direction = O::kNoDirection;
                    MediaDimensionToMediumSize(unit, tray.feed_chosen, tray.cross_feed_chosen,
                                               &tray.medium_size, &tray.direction);
                    // Likewise, -1 stands for unknown and survives when the capacity is not
                    // counted in sheets.
                    tray.max_sheets = tray.level_percent = -1;
                    ConvertMediumLevel(capacityUnit, maximum, current, &tray.max_sheets,
                                       &tray.level_percent);
                    // Trays past kMaxTrays are dropped, which keeps m_inputCount a valid bound for
                    // get_option.
                    if (m_inputCount < static_cast<LONG>(O::kMaxTrays))
                        m_inputs[m_inputCount++] = tray;
                });
}

// Keeps type and offset stacking of each output tray; one tray with stacking switched on is enough
// to set the flag for the printer.
ECode CPSWDevCommOption::refresh_output_tray_table() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    LONG number = 0;
    return Walk(client.get(),
                {"1.3.6.1.2.1.43.9.2.1.2", "1.3.6.1.2.1.43.9.2.1.7", "1.3.6.1.2.1.43.9.2.1.24"},
                [this, &number](Row& row) {
                    O::OutputTrayRow tray = {};
                    tray.number = ++number;
                    tray.type = row.Long();
                    // Steps over the name column so that the next read gets
                    // prtOutputOffsetStacking.
                    row.Next();
                    tray.offset_stacking = row.Long();
                    if (tray.offset_stacking == NRir::kOffsetStackingOn)
                        m_flags[O::kOffsetStacking] = true;
                    if (m_outputCount < static_cast<LONG>(O::kMaxTrays))
                        m_outputs[m_outputCount++] = tray;
                });
}

// hrMemorySize counts in kilobytes. It is stored that way, and get_option derives the megabytes
// from it.
ECode CPSWDevCommOption::refresh_memory_size() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    if ((code = AddScalar(client.get(), "1.3.6.1.2.1.25.2.2", true)) != 0) return code;
    return Logged(client->get_data(&m_memorySize));
}

// Looks only for the presence of two storage types. A single matching row sets a flag and later
// rows cannot clear it.
ECode CPSWDevCommOption::refresh_storage_info() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    return Walk(client.get(), {"1.3.6.1.2.1.25.2.3.1.1", "1.3.6.1.2.1.25.2.3.1.2"},
                [this](Row& row) {
                    // Steps over hrStorageIndex, which is walked as the first column but not used.
                    row.Next();
                    char type[O::kTextSize];
                    row.Text(type);
                    // A whole-string comparison, so an identifier that merely begins with the
                    // fixed disk's, such as one ending in 40 where 4 is wanted, does not match.
                    if (std::strcmp(type, kFixedDisk) == 0) m_flags[O::kFixedDisk] = true;
                    if (std::strcmp(type, kRamDisk) == 0) m_flags[O::kRamDisk] = true;
                });
}

// Takes the printer to have a duplex module as soon as one media path binds on the long or the
// short edge.
ECode CPSWDevCommOption::refresh_prt_media_table() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    return Walk(client.get(), {"1.3.6.1.2.1.43.13.4.1.9"}, [this](Row& row) {
        const LONG type = row.Long();
        if (type == NRir::kLongEdgeDuplex || type == NRir::kShortEdgeDuplex)
            m_flags[O::kDuplexModule] = true;
    });
}

// The object is asked for exactly as written, without an appended zero. Whether a failure here
// matters is decided by refresh_options, not by this step.
ECode CPSWDevCommOption::refresh_netware_attributes() {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    if ((code = AddScalar(client.get(), "1.3.6.1.4.1.32473.8.51.10.2.1.7.2.19159104", false)) != 0)
        return code;
    return Logged(client->get_data(m_netWareName, sizeof m_netWareName));
}

// Empties the cache and fills it again step by step. After an error the cache holds what the
// earlier steps read and blanks for the rest, not the values from before the call.
ECode CPSWDevCommOption::refresh_options() {
    initialize_data();
    NPmcGetData::Budget budget{O::kMaxRefreshRequests, GetTickCount(), O::kMaxRefreshMs};
    // The budget lives in this frame: the steps' clients borrow it until the refresh returns.
    struct Lent {
        // Refers to m_budget itself, so the destructor resets it on every return. Otherwise a
        // client opened later would borrow a budget from a frame that is gone.
        NPmcGetData::Budget*& held;
        ~Lent() { held = nullptr; }
    } lent{m_budget};
    m_budget = &budget;
    using Step = ECode (CPSWDevCommOption::*)();
    // These steps must succeed. The NetWare name stays out of the list because its failure is
    // judged differently.
    constexpr Step kSteps[] = {
        &CPSWDevCommOption::refresh_system_attributes,
        &CPSWDevCommOption::refresh_hrdevice_table,
        &CPSWDevCommOption::refresh_input_tray_table,
        &CPSWDevCommOption::refresh_output_tray_table,
        &CPSWDevCommOption::refresh_memory_size,
        &CPSWDevCommOption::refresh_storage_info,
        &CPSWDevCommOption::refresh_prt_media_table,
    };
    // The first failure ends the refresh, so an unreachable printer costs one step's waiting and
    // not that of all seven.
    for (Step step : kSteps) {
        const ECode code = (this->*step)();
        if (code != NPmcResult::kSuccess) return code;
    }
    // The NetWare name is a private object that IP printers need not serve: without it an IP
    // printer keeps the options read above and stays selectable, its NetWare name empty.
    const ECode code = refresh_netware_attributes();
    // A spent budget is no missing object: the refresh answers its time-out.
    const bool spent = budget.requests == 0 || GetTickCount() - budget.start >= budget.length_ms;
    // An IP printer is forgiven any failure except a time-out with the budget used up. A time-out
    // with requests and time to spare still counts as a missing name, and on IPX every failure is
    // returned.
    if (code != NPmcResult::kSuccess && m_protocol == IPmcNetworkAddress::kIp &&
        !(code == NPmcResult::kTimeout && spent)) {
        // Cleared again so that the name is empty whatever the failed read left in the field.
        m_netWareName[0] = '\0';
        return NPmcResult::kSuccess;
    }
    return code;
}

// Finds the medium by its sides in either orientation and reads the direction from which side is
// fed first. Feed 210000 and cross feed 297000 sort to the row of code 25 and give direction 2;
// swapped, they give code 25 and direction 3. Equal sides give 3.
void CPSWDevCommOption::MediaDimensionToMediumSize(LONG unit, LONG feed, LONG cross_feed,
                                                   LONG* size, LONG* direction) {
    // The table is in micrometres, so other units cannot be compared with it. Negative sides are
    // the Printer MIB's marks for other or unknown, not lengths.
    if (unit != NRir::kMicrometres || feed < 0 || cross_feed < 0) return;
    const LONG shorter = feed < cross_feed ? feed : cross_feed;
    const LONG longer = feed < cross_feed ? cross_feed : feed;
    for (const MediumSize& row : kMediumSizes) {
        // Both limits are inclusive: for a short side of 210000, 208000 and 212000 still fit and
        // 212001 does not. Both sides have to fit in the same row.
        if (shorter >= row.shortSide - kSizeTolerance &&
            shorter <= row.shortSide + kSizeTolerance && longer >= row.longSide - kSizeTolerance &&
            longer <= row.longSide + kSizeTolerance) {
            *size = row.code;
            *direction = feed >= cross_feed ? 3 : 2;
            return;
        }
    }
}

// Fills both results only for a capacity counted in sheets. A level of 250 with a maximum of 500
// gives 25050 / 500 = 50 in integer division. A negative level, or a maximum of zero or less,
// gives -1 percent while the maximum is passed on as it came; requiring a positive maximum also
// prevents a division by zero.
void CPSWDevCommOption::ConvertMediumLevel(LONG unit, LONG maximum, LONG current, LONG* sheets,
                                           LONG* percent) {
    if (unit != NRir::kSheets) return;
    *sheets = maximum;
    // In 64 bits: a device's current level times 100 can pass the 32-bit range.
    *percent = current >= 0 && maximum > 0
                   ? static_cast<LONG>((static_cast<std::int64_t>(current) * 100 + 50) / maximum)
                   : -1;
}

namespace {

// The long options of one tray row.
LONG O::InputTrayRow::*RowLong(const char* name) {
    // Ties an option name to a member of the row, so that one lookup serves every tray. Adding an
    // option of this kind takes one more entry.
    struct Entry {
        const char* name;
        LONG O::InputTrayRow::*field;
    };
    static constexpr Entry kEntries[] = {
        {"InputTrayIndex", &O::InputTrayRow::number},
        {"InputTrayType", &O::InputTrayRow::type},
        {"InputTrayMediaSize", &O::InputTrayRow::medium_size},
        {"InputTrayMediaDirection", &O::InputTrayRow::direction},
        {"InputTrayMaxCapacityInSheets", &O::InputTrayRow::max_sheets},
        {"InputTrayCurrentLevelInPercent", &O::InputTrayRow::level_percent},
        {"InputTrayMediaDimFeedDirChosen", &O::InputTrayRow::feed_chosen},
        {"InputTrayMediaDimXFeedDirChosen", &O::InputTrayRow::cross_feed_chosen},
    };
    for (const Entry& entry : kEntries)
        if (std::strcmp(entry.name, name) == 0) return entry.field;
    // Null tells get_option that the name is not a tray option, which it reports before it looks
    // at the index.
    return nullptr;
}

}  // namespace

// The pointer handed out leads into this object. It must not be freed, its text changes with the
// next refresh_options, and it ends with the object. The index counts from 0 and matters only for
// the tray options.
ECode CPSWDevCommOption::get_option(const char* name, const char** text, int index) {
    if (!name || !text) return NPmcResult::kInvalidArgument;
    // The comma expression stores the pointer first and returns the code after it.
    if (std::strcmp(name, "PrinterRomVersion") == 0)
        return *text = m_romVersion, NPmcResult::kSuccess;
    if (std::strcmp(name, "SysName") == 0) return *text = m_sysName, NPmcResult::kSuccess;
    if (std::strcmp(name, "NetWareSAPUnitName") == 0)
        return *text = m_netWareName, NPmcResult::kSuccess;
    struct Entry {
        const char* name;
        int which;
    };
    // `which` is the position in `texts` below, so the two lists must be kept in the same order.
    static constexpr Entry kRows[] = {{"InputTrayName", 0},
                                      {"InputTrayModelName", 1},
                                      {"InputTrayDescription", 2},
                                      {"InputTrayMediaType", 3}};
    for (const Entry& entry : kRows) {
        if (std::strcmp(entry.name, name) != 0) continue;
        // Tested only after the name has matched, so an unknown name answers kNotSupported
        // whatever its index. Before a refresh the count is 0 and each index is out of range.
        if (index < 0 || index >= m_inputCount) return NPmcResult::kRowOutOfRange;
        const O::InputTrayRow& row = m_inputs[index];
        const char* texts[] = {row.name, row.model, row.description, row.media_type};
        *text = texts[entry.which];
        return NPmcResult::kSuccess;
    }
    return NPmcResult::kNotSupported;
}

// No option is offered in this type: with valid pointers each name answers kNotSupported.
ECode CPSWDevCommOption::get_option(const char* name, ULONG* value, int) {
    if (!name || !value) return NPmcResult::kInvalidArgument;
    return NPmcResult::kNotSupported;
}

// Printer-wide names ignore the index; the others are looked up as members of one tray row.
ECode CPSWDevCommOption::get_option(const char* name, LONG* value, int index) {
    if (!name || !value) return NPmcResult::kInvalidArgument;
    if (std::strcmp(name, "MemorySizeInKByte") == 0)
        return *value = m_memorySize, NPmcResult::kSuccess;
    // Integer division drops the remainder: 65535 kilobytes answer 63.
    if (std::strcmp(name, "MemorySizeInMByte") == 0)
        return *value = m_memorySize / 1024, NPmcResult::kSuccess;
    // The number of trays stored, so at most kMaxTrays, and the upper bound for the index of the
    // tray options.
    if (std::strcmp(name, "NumberOfInputTray") == 0)
        return *value = m_inputCount, NPmcResult::kSuccess;
    LONG O::InputTrayRow::*field = RowLong(name);
    if (!field) return NPmcResult::kNotSupported;
    if (index < 0 || index >= m_inputCount) return NPmcResult::kRowOutOfRange;
    *value = m_inputs[index].*field;
    return NPmcResult::kSuccess;
}

// Answers from flags that concern the whole printer, so the index is ignored. Before a refresh
// they are false, which a caller cannot tell from an absent feature.
ECode CPSWDevCommOption::get_option(const char* name, bool* value, int) {
    if (!name || !value) return NPmcResult::kInvalidArgument;
    struct Entry {
        const char* name;
        unsigned flag;
    };
    static constexpr Entry kFlags[] = {{"HardDisk", O::kFixedDisk},
                                       {"RamDisk", O::kRamDisk},
                                       {"DuplexModule", O::kDuplexModule},
                                       {"InTrayMSI", O::kManualFeedTray}};
    for (const Entry& entry : kFlags) {
        if (std::strcmp(entry.name, name) != 0) continue;
        *value = m_flags[entry.flag];
        return NPmcResult::kSuccess;
    }
    return NPmcResult::kNotSupported;
}

CPSWTolvaneAPOption::CPSWTolvaneAPOption() = default;
CPSWTolvaneAPOption::~CPSWTolvaneAPOption() = default;

// Unlike the base method this one queries the printer, so it can take as long as the time-out and
// retries allow. The target has to be stored first, since the check opens its client from it.
ECode CPSWTolvaneAPOption::Init(IPmcNetworkAddress::EProtocol protocol, const char* address,
                                ULONG time_out, ULONG retries, ULONG max_size) {
    const ECode code = CPSWDevCommOption::Init(protocol, address, time_out, retries, max_size);
    return code != NPmcResult::kSuccess ? code : is_supported_device();
}

// Reads the device's sysObjectID and keeps it for is_supported_OID. A failed read returns its own
// code; kInvalidArgument here means that the printer answered but is of another kind.
ECode CPSWTolvaneAPOption::is_supported_device() {
    // Cleared first, so that after a failure is_supported_OID matches nothing instead of an
    // earlier printer's identifier.
    m_sysObjectId[0] = '\0';
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    if ((code = AddScalar(client.get(), kSysObjectId, true)) != 0) return code;
    code = Logged(client->get_data(m_sysObjectId, sizeof m_sysObjectId));
    if (code != NPmcResult::kSuccess) return code;
    for (const char* prefix : kSupportedPrefixes)
        if (IsUnderPrefix(m_sysObjectId, prefix)) return NPmcResult::kSuccess;
    return NPmcResult::kInvalidArgument;
}

// Fails closed: no identifier, an empty one, or one that stops inside a sub-identifier of the
// device's sysObjectID is not supported.
bool CPSWTolvaneAPOption::is_supported_OID(const char* oid) {
    return oid && IsUnderPrefix(m_sysObjectId, oid);
}

// This and the overloads below add no options of their own; names, indexes and results are those
// of the base class.
ECode CPSWTolvaneAPOption::get_option(const char* name, const char** text, int index) {
    if (!name || !text) return NPmcResult::kInvalidArgument;
    return CPSWDevCommOption::get_option(name, text, index);
}

ECode CPSWTolvaneAPOption::get_option(const char* name, ULONG* value, int index) {
    return CPSWDevCommOption::get_option(name, value, index);
}

ECode CPSWTolvaneAPOption::get_option(const char* name, LONG* value, int index) {
    if (!name || !value) return NPmcResult::kInvalidArgument;
    return CPSWDevCommOption::get_option(name, value, index);
}

ECode CPSWTolvaneAPOption::get_option(const char* name, bool* value, int index) {
    if (!name || !value) return NPmcResult::kInvalidArgument;
    return CPSWDevCommOption::get_option(name, value, index);
}

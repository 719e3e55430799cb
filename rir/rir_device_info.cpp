// Every read opens its own GetData client, logs the failed call to "RIR" and lets the client go
// on every path. Texts are cut to their record fields; type identifiers become numbers only by
// an exact match in their table.
#include "rir_device_info.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "pmc_owned.h"
#include "rir_hooks.h"
#include "rir_log.h"
#include "rir_walk.h"

using NPmcResult::ECode;

namespace {

using Row = NRir::WalkRow;

// The code of an identifier that is `base` followed by one of `codes`, else 0.
std::int32_t TypeCode(const std::string& oid, const char* base,
                      std::initializer_list<std::pair<int, int>> ranges) {
    // Builds each candidate and compares whole strings, so an identifier ending in 10 is not taken
    // for 1. Both ends of a range are included. 0 can stand for unknown because the ranges in use
    // start at 1 or higher.
    for (const auto& [first, last] : ranges)
        for (int code = first; code <= last; ++code)
            if (oid == std::string(base) + "." + std::to_string(code)) return code;
    return 0;
}

// Knows the Host Resources storage types 1 to 8; a later one such as flash memory, 9, gives 0.
std::int32_t StorageType(const std::string& oid) {
    return TypeCode(oid, "1.3.6.1.2.1.25.2.1", {{1, 8}});
}

// Tries the standard types first, then the private ones. The private numbers start at 101, so a
// single field holds both without a clash.
std::int32_t DeviceType(const std::string& oid) {
    const std::int32_t code = TypeCode(oid, "1.3.6.1.2.1.25.3.1", {{1, 6}, {10, 21}});
    return code ? code
                : TypeCode(oid, "1.3.6.1.4.1.32473.8.52.2", {{101, 109}, {151, 154}, {201, 207}});
}

// A state outside 1 to 12 becomes 0, and the job is still listed.
std::int32_t JobState(const std::string& oid) {
    return TypeCode(oid, "1.3.6.1.4.1.32473.8.58.2", {{1, 12}});
}

// A DateAndTime value: two-byte year, then month, day, hour, minute and second; what the value
// lacks stays 0.
void ReadTime(const IPmcAsnValue* value, std::uint16_t (&time)[6]) {
    // The year comes high byte first: 7 and 208 give 7 * 256 + 208 = 2000. From there on byte i
    // goes to time[i - 1], so the month is time[1] and the second, byte 6, is time[5]. A missing
    // value, or one without octets, changes nothing.
    unsigned length = 0;
    const unsigned char* bytes = value ? value->get_octets(&length, nullptr) : nullptr;
    if (!bytes) return;
    if (length >= 2) time[0] = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    for (unsigned i = 2; i < 7 && i < length; ++i)
        time[i - 1] = bytes[i];
}

// The two numbers of a job row's instance, "<device>.<job>".
bool JobIndexes(const std::string& instance, long* device, long* job) {
    // %n records how many characters were read and is not part of sscanf's count. "12.345" reads 6
    // of 6 and passes; "12.345.1" also reads 6, but of 8, and is refused.
    int used = 0;
    return std::sscanf(instance.c_str(), "%ld.%ld%n", device, job, &used) == 2 &&
           static_cast<std::size_t>(used) == instance.size();
}

constexpr const char* kJobTable = "1.3.6.1.4.1.32473.8.59.6.1.1";
constexpr const char* kJobTimeTable = "1.3.6.1.4.1.32473.8.59.16.1.1";
// count_jobs completes this with device, job and a text number from 1 to 3.
constexpr const char* kJobText = "1.3.6.1.4.1.32473.8.51.5.1.1.4";
// Per kind: the table and column answering the current localization by device, and the
// character-set column indexed by device and localization.
struct Localization {
    const char* table;
    int column;
    const char* charSet;
};
// Indexed by ECharSetKind, so the Printer MIB entry has to stay first and the private one second.
constexpr Localization kLocalizations[NRir::kCharSetKinds] = {
    {"1.3.6.1.2.1.43.5.1.1", 2, "1.3.6.1.2.1.43.7.1.1.4"},
    {"1.3.6.1.4.1.32473.8.51.3.1.1", 1, "1.3.6.1.4.1.32473.8.51.4.1.1.7"}};

}  // namespace

// Stores the target and sends nothing; it has to come before the reads. A null community leaves
// the client's default in force, whereas an empty one is passed on as given.
void RIRDeviceInfo::set_target(int protocol, const char* address, unsigned long time_out,
                               unsigned long retries, const char* community) {
    m_protocol = protocol;
    std::snprintf(m_address, sizeof m_address, "%s", address ? address : "");
    m_timeOut = time_out;
    m_retries = retries;
    m_communitySet = community != nullptr;
    std::snprintf(m_community, sizeof m_community, "%s", community ? community : "");
}

// Returns a client that the caller owns, or null with the reason in *code. Each read opens its
// own, so a change made by set_target takes effect with the next read.
IPmcGetData* RIRDeviceInfo::open_client(ECode* code) const {
    PmcOwned<IPmcGetData> client(pmc_create_get_data(code));
    if (!client) {
        NRir::LogFailure("pmc_create_get_data()");
        return nullptr;
    }
    if (m_communitySet) client->set_community(m_community);
    *code = client->init(m_address, static_cast<IPmcNetworkAddress::EProtocol>(m_protocol),
                         NRir::SnmpPort(m_protocol), static_cast<int>(m_timeOut),
                         static_cast<int>(m_retries), 0);
    if (*code != NPmcResult::kSuccess) {
        NRir::LogFailure("pGetData->init()");
        return nullptr;
    }
    return client.release();
}

namespace {

// Walks `table`'s `columns` and hands each row to `use`.
ECode Walk(IPmcGetData* client, const std::string& table, std::initializer_list<int> columns,
           const std::function<void(Row&)>& use) {
    std::vector<std::string> names;
    for (int column : columns)
        names.push_back(table + "." + std::to_string(column));
    return NRir::WalkColumns(client, names, use);
}

}  // namespace

// Copies a row from the last count. `read` keeps a table that was never counted apart from one
// counted and found empty, though both answer kRowOutOfRange. The index starts at 0.
template <typename Record>
int RIRDeviceInfo::Get(const Table<Record>& table, int index, Record* record) {
    if (!record) return NPmcResult::kInvalidArgument;
    if (!table.read || index < 0 || index >= static_cast<int>(table.rows.size()))
        return NPmcResult::kRowOutOfRange;
    *record = table.rows[static_cast<std::size_t>(index)];
    return NPmcResult::kSuccess;
}

// Generates the count methods. The old rows go first, so a failed open leaves an empty table. If a
// walk breaks off, the rows it delivered stay and *count reports them beside the error code.
// `body` is an expression that uses the macro's `client`; its commas are allowed because they
// stand inside Walk's parentheses. count must not be null.
#define VQ_RIR_COUNT(method, table, body)                 \
    int RIRDeviceInfo::method(int* count) {               \
        table.rows.clear();                               \
        table.read = true;                                \
        ECode code = NPmcResult::kSuccess;                \
        PmcOwned<IPmcGetData> client(open_client(&code)); \
        if (client) code = body;                          \
        *count = static_cast<int>(table.rows.size());     \
        return code;                                      \
    }

// The columns are listed in the order the record is filled, not in ascending order. The same goes
// for the walks below, so a list and its reads must be changed together.
VQ_RIR_COUNT(count_storage, m_storage,
             Walk(client.get(), "1.3.6.1.2.1.25.2.3.1", {2, 4, 5, 3}, [this](Row& row) {
                 RIRStorageInfo r = {};
                 r.type = StorageType(row.Text());
                 r.allocation_units = row.Long();
                 // hrStorageSize counts allocation units: 2048 units of 1024 bytes are 2 MB.
                 r.size = row.Long();
                 row.Text(r.description);
                 m_storage.rows.push_back(r);
             }))

VQ_RIR_COUNT(count_devices, m_devices,
             Walk(client.get(), "1.3.6.1.2.1.25.3.2.1", {2, 5, 3}, [this](Row& row) {
                 RIRDeviceInfoRecord r = {};
                 r.type = DeviceType(row.Text());
                 r.status = row.Long();
                 row.Text(r.description);
                 m_devices.rows.push_back(r);
             }))

VQ_RIR_COUNT(count_input_trays, m_inputs,
             Walk(client.get(), "1.3.6.1.2.1.43.8.2.1",
                  {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 21, 22}, [this](Row& row) {
                      RIRInputTrayInfo r = {};
                      // The ten pointers match columns 2 to 11 in turn, and the five texts after
                      // them match columns 12, 13, 18, 21 and 22.
                      std::int32_t* numbers[] = {&r.type,          &r.dimension_unit,
                                                 &r.declared_feed, &r.declared_cross_feed,
                                                 &r.chosen_feed,   &r.chosen_cross_feed,
                                                 &r.capacity_unit, &r.max_capacity,
                                                 &r.current_level, &r.status};
                      for (std::int32_t* number : numbers)
                          *number = row.Long();
                      row.Text(r.media_name);
                      row.Text(r.name);
                      row.Text(r.description);
                      row.Text(r.media_type);
                      row.Text(r.media_color);
                      m_inputs.rows.push_back(r);
                  }))

VQ_RIR_COUNT(count_output_trays, m_outputs,
             Walk(client.get(), "1.3.6.1.2.1.43.9.2.1", {2, 6, 7, 12}, [this](Row& row) {
                 RIROutputTrayInfo r = {};
                 r.type = row.Long();
                 r.status = row.Long();
                 row.Text(r.name);
                 row.Text(r.description);
                 m_outputs.rows.push_back(r);
             }))

VQ_RIR_COUNT(count_toners, m_toners,
             Walk(client.get(), "1.3.6.1.2.1.43.11.1.1", {5, 7, 8, 9, 6}, [this](Row& row) {
                 RIRTonerInfo r = {};
                 const std::int32_t type = row.Long();
                 r.unit = row.Long();
                 r.max_capacity = row.Long();
                 r.level = row.Long();
                 row.Text(r.description);
                 // The type decides only after the row has been read. Other supplies are dropped,
                 // so the index for get_toner counts toners and not rows of the printer's table.
                 if (type == NRir::kTonerSupply) m_toners.rows.push_back(r);
             }))

VQ_RIR_COUNT(count_alerts, m_alerts,
             Walk(client.get(), "1.3.6.1.2.1.43.18.1.1", {2, 4, 5, 6, 7, 8}, [this](Row& row) {
                 RIRAlertInfo r = {};
                 r.severity = row.Long();
                 r.group = row.Long();
                 r.group_index = row.Long();
                 r.location = row.Long();
                 r.code = row.Long();
                 row.Text(r.description);
                 m_alerts.rows.push_back(r);
             }))

#undef VQ_RIR_COUNT

ECode RIRDeviceInfo::read_text(const char* oid, char* field, unsigned size) const {
    // Reads one object, named with its full instance, into a fixed field; size must be at least 1.
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    code = client->add_oid_string(oid, false);
    if (code != NPmcResult::kSuccess) {
        NRir::LogFailure("pGetData->add_oid_string()");
        return code;
    }
    // Zeroing before the read and setting the last byte after it leave a terminated text, whether
    // the read fails or fills the field.
    std::memset(field, 0, size);
    code = client->get_data(field, size);
    field[size - 1] = '\0';
    if (code != NPmcResult::kSuccess) NRir::LogFailure("pGetData->get_data()");
    return code;
}

// Works in three passes: list the jobs and filter them by kind, join their times, then fetch three
// texts for each job.
int RIRDeviceInfo::count_jobs(int kind, int* count) {
    // Tried again on each call as long as the cached value is 0. The result is ignored on purpose.
    if (m_charSets[NRir::kPrivateCharSet] == 0) {
        // The texts are kept as the printer sends them; a printer without the private
        // localization objects still lists its jobs.
        std::int32_t charSet = 0;
        get_char_set(NRir::kPrivateCharSet, &charSet);
    }
    // Emptied before the first request, so an error in the first two passes leaves no jobs and a
    // count of 0.
    m_jobs.rows.clear();
    m_jobs.read = true;
    *count = 0;

    // Keeps the row's instance beside the record, because both the times and the texts are found
    // through it.
    struct Job {
        std::string instance;
        RIRJobInfo record;
    };
    std::vector<Job> jobs;
    ECode code = NPmcResult::kSuccess;
    {
        // The block ends the client's life before the next pass opens its own.
        PmcOwned<IPmcGetData> client(open_client(&code));
        if (!client) return code;
        const std::string column = std::string(kJobTable) + ".4";
        code = Walk(client.get(), kJobTable, {4, 9, 5, 6}, [&](Row& row) {
            Job job{};
            job.record.state = JobState(row.Text());
            job.record.selector = row.Long();
            job.record.values[0] = row.Unsigned();
            job.record.values[1] = row.Unsigned();
            job.instance = row.Instance(column);
            // For kJobsNotHeld the left side is true, so selector 3 is kept and 17 dropped; for
            // kHeldJobs it is false and the result is reversed. A kind outside the three acts like
            // kHeldJobs.
            if (kind == NRir::kAllJobs ||
                (kind == NRir::kJobsNotHeld) == (job.record.selector != NRir::kHeldSelector))
                jobs.push_back(job);
        });
        if (code != NPmcResult::kSuccess) return code;
    }
    {
        // Times are joined to their job by the row's instance: a job without a time row keeps
        // zero times.
        PmcOwned<IPmcGetData> client(open_client(&code));
        if (!client) return code;
        const std::string column = std::string(kJobTimeTable) + ".5";
        code = Walk(client.get(), kJobTimeTable, {5, 6, 4, 7}, [&](Row& row) {
            // The submission time is read before the match is known; the other three columns
            // follow in the order 6, 4, 7, of which the first two are used.
            const IPmcAsnValue* submitted = row.Next();
            const std::string instance = row.Instance(column);
            for (Job& job : jobs) {
                // A job without an instance never takes part, since two empty instances would
                // otherwise match each other.
                if (job.instance.empty() || job.instance != instance) continue;
                ReadTime(submitted, job.record.times[0]);
                ReadTime(row.Next(), job.record.times[1]);
                ReadTime(row.Next(), job.record.times[2]);
                break;
            }
        });
        if (code != NPmcResult::kSuccess) return code;
    }
    for (Job& job : jobs) {
        long device = 0, index = 0;
        // A job whose instance is not two numbers is still listed, with its texts left empty.
        if (JobIndexes(job.instance, &device, &index)) {
            // One client and one request for each text, so the cost of this pass grows with three
            // times the number of jobs.
            for (long text = 0; text < 3; ++text) {
                char oid[128];
                std::snprintf(oid, sizeof oid, "%s.%ld.%ld.%ld", kJobText, device, index, text + 1);
                code = read_text(oid, job.record.texts[text], sizeof job.record.texts[text]);
                if (code != NPmcResult::kSuccess) break;
            }
        }
        // The job whose text failed is left out, but those before it stay and are counted, so an
        // error code can come with a count above 0.
        if (code != NPmcResult::kSuccess) break;
        m_jobs.rows.push_back(job.record);
    }
    *count = static_cast<int>(m_jobs.rows.size());
    return code;
}

int RIRDeviceInfo::get_job(int index, RIRJobInfo* record) const {
    return Get(m_jobs, index, record);
}

// Finds the current localization by device, then reads the character set at that pair: device 1
// with localization 2 asks for the column followed by ".1.2". kind must be a valid ECharSetKind,
// since it indexes the table unchecked.
int RIRDeviceInfo::get_char_set(int kind, int* out) {
    const Localization& source = kLocalizations[kind];
    long device = 0, localization = 0;
    bool found = false;
    ECode code = NPmcResult::kSuccess;
    {
        PmcOwned<IPmcGetData> client(open_client(&code));
        if (!client) return code;
        const std::string column = std::string(source.table) + "." + std::to_string(source.column);
        code = Walk(client.get(), source.table, {source.column}, [&](Row& row) {
            // The walk cannot be stopped from here, so rows after the first usable one are passed
            // over.
            if (found) return;
            localization = row.Long();
            const std::string instance = row.Instance(column);
            int used = 0;
            // Only an instance that is a single number names a device; with more behind it the row
            // is not used and the next one is tried.
            found = std::sscanf(instance.c_str(), "%ld%n", &device, &used) == 1 &&
                    static_cast<std::size_t>(used) == instance.size();
        });
        if (code != NPmcResult::kSuccess) return code;
    }
    // The walk succeeded but gave no usable row. This is an answer of its own and is not logged.
    if (!found) return NPmcResult::kNoSuchElement;
    char oid[128];
    std::snprintf(oid, sizeof oid, "%s.%ld.%ld", source.charSet, device, localization);
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    code = client->add_oid_string(oid, false);
    if (code != NPmcResult::kSuccess) {
        NRir::LogFailure("pGetData->add_oid_string()");
        return code;
    }
    LONG value = 0;
    code = client->get_data(&value);
    if (code != NPmcResult::kSuccess) {
        NRir::LogFailure("pGetData->get_data()");
        return code;
    }
    // Cached only after a complete read, so a failure keeps the earlier value and leaves *out
    // alone. count_jobs looks at the private entry to decide whether to ask again.
    m_charSets[kind] = static_cast<std::int32_t>(value);
    *out = m_charSets[kind];
    return NPmcResult::kSuccess;
}

// The getters answer from the rows of the matching count and send no request.
int RIRDeviceInfo::get_storage(int index, RIRStorageInfo* record) const {
    return Get(m_storage, index, record);
}
int RIRDeviceInfo::get_device(int index, RIRDeviceInfoRecord* record) const {
    return Get(m_devices, index, record);
}
int RIRDeviceInfo::get_input_tray(int index, RIRInputTrayInfo* record) const {
    return Get(m_inputs, index, record);
}
int RIRDeviceInfo::get_output_tray(int index, RIROutputTrayInfo* record) const {
    return Get(m_outputs, index, record);
}
int RIRDeviceInfo::get_toner(int index, RIRTonerInfo* record) const {
    return Get(m_toners, index, record);
}
int RIRDeviceInfo::get_alert(int index, RIRAlertInfo* record) const {
    return Get(m_alerts, index, record);
}

// Fills out[0] with hrPrinterStatus and out[1] with the detected error bits, so out needs room for
// two numbers. It is written only on success; with several rows the last one stands, with none
// both are 0.
int RIRDeviceInfo::get_printer(int* out) {
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    std::int32_t status = 0, errors = 0;
    code = Walk(client.get(), "1.3.6.1.2.1.25.3.5.1", {1, 2}, [&](Row& row) {
        status = row.Long();
        const IPmcAsnValue* value = row.Next();
        unsigned length = 0;
        const unsigned char* bytes = value ? value->get_octets(&length, nullptr) : nullptr;
        errors = 0;
        // Copies at most four octets in the order received. On little-endian Windows the first
        // becomes the low byte: 0x40 0x80 reads as 0x8040. Clearing errors first makes the missing
        // octets of a short value zero.
        if (bytes) std::memcpy(&errors, bytes, length < 4 ? length : 4);
    });
    if (code != NPmcResult::kSuccess) return code;
    out[0] = status;
    out[1] = errors;
    return NPmcResult::kSuccess;
}

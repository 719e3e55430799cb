// Every read opens its own GetData client, logs the failed call to "RIR" and lets the client go
// on every path. Texts are cut to their record fields; type identifiers become numbers only by
// an exact match in their table.
#include "rir_device_info.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "pmc_log.h"
#include "rir_seams.h"

using NPmcResult::ECode;

namespace {

template <typename T>
struct Destroyer {
    void operator()(T* object) const {
        if (object) object->destroy();
    }
};
template <typename T>
using Owned = std::unique_ptr<T, Destroyer<T>>;

void LogFailure(const char* call) {
    pmc_log_write("RIR", NPmcLogging::kError, "%s", call);
}

// One walked row, its values in column order.
class Row {
  public:
    explicit Row(IPmcPdu* pdu) : m_pdu(pdu) {}
    const IPmcAsnValue* Next() {
        IPmcAsnObjectID* oid = nullptr;
        IPmcAsnValue* value = nullptr;
        m_pdu->detach_first_var_bind(&oid, &value);
        if (oid) oid->destroy();
        m_value.reset(value);
        return value;
    }
    std::int32_t Long() {
        const IPmcAsnValue* value = Next();
        return value ? value->get_long(nullptr) : 0;
    }
    std::string Text() {
        const IPmcAsnValue* value = Next();
        if (!value) return {};
        Owned<IPmcBuffer> text(value->to_text(static_cast<ECode*>(nullptr)));
        return text ? std::string(text->data(), text->size()) : std::string();
    }
    template <unsigned N>
    void Text(char (&field)[N]) {
        std::snprintf(field, N, "%s", Text().c_str());
    }

  private:
    IPmcPdu* m_pdu;
    Owned<IPmcAsnValue> m_value;
};

// The code of an identifier that is `base` followed by one of `codes`, else 0.
std::int32_t TypeCode(const std::string& oid, const char* base,
                      std::initializer_list<std::pair<int, int>> ranges) {
    for (const auto& [first, last] : ranges)
        for (int code = first; code <= last; ++code)
            if (oid == std::string(base) + "." + std::to_string(code)) return code;
    return 0;
}

std::int32_t StorageType(const std::string& oid) {
    return TypeCode(oid, "1.3.6.1.2.1.25.2.1", {{1, 8}});
}

std::int32_t DeviceType(const std::string& oid) {
    const std::int32_t code = TypeCode(oid, "1.3.6.1.2.1.25.3.1", {{1, 6}, {10, 21}});
    return code ? code
                : TypeCode(oid, "1.3.6.1.4.1.32473.8.52.2", {{101, 109}, {151, 154}, {201, 207}});
}

}  // namespace

void RIRDeviceInfo::set_target(int protocol, const char* address, unsigned long time_out,
                               unsigned long retries, const char* community) {
    m_protocol = protocol;
    std::snprintf(m_address, sizeof m_address, "%s", address ? address : "");
    m_timeOut = time_out;
    m_retries = retries;
    m_communitySet = community != nullptr;
    std::snprintf(m_community, sizeof m_community, "%s", community ? community : "");
}

IPmcGetData* RIRDeviceInfo::open_client(ECode* code) const {
    Owned<IPmcGetData> client(pmc_create_get_data(code));
    if (!client) {
        LogFailure("pmc_create_get_data()");
        return nullptr;
    }
    if (m_communitySet) client->set_community(m_community);
    *code = client->init(m_address, static_cast<IPmcNetworkAddress::EProtocol>(m_protocol),
                         NRir::SnmpPort(m_protocol), static_cast<int>(m_timeOut),
                         static_cast<int>(m_retries), 0);
    if (*code != NPmcResult::kSuccess) {
        LogFailure("pGetData->init()");
        return nullptr;
    }
    return client.release();
}

namespace {

// Walks `table`'s `columns` and hands each row to `use`.
ECode Walk(IPmcGetData* client, const std::string& table, std::initializer_list<int> columns,
           const std::function<void(Row&)>& use) {
    const std::string root = table + "." + std::to_string(*columns.begin());
    for (int column : columns) {
        const ECode code =
            client->add_oid_string((table + "." + std::to_string(column)).c_str(), false);
        if (code != NPmcResult::kSuccess) {
            LogFailure("pGetData->add_oid_string()");
            return code;
        }
    }
    ECode code = NPmcResult::kSuccess;
    Owned<IPmcPduList> rows(pms_create_pdu_list(&code));
    if (!rows) return code;
    code = client->get_data(rows.get(), root.c_str());
    if (code != NPmcResult::kSuccess) {
        LogFailure("pGetData->get_data()");
        return code;
    }
    Owned<IPmcListIterator> it(rows->create_iterator(&code));
    if (!it) return code;
    for (IPmcPdu* pdu = rows->get_item(it.get()); pdu; pdu = rows->get_item(rows->next(it.get()))) {
        Row row(pdu);
        use(row);
    }
    return NPmcResult::kSuccess;
}

}  // namespace

template <typename Record>
int RIRDeviceInfo::Get(const Table<Record>& table, int index, Record* record) {
    if (!record) return NPmcResult::kInvalidArgument;
    if (!table.read || index < 0 || index >= static_cast<int>(table.rows.size()))
        return NPmcResult::kRowOutOfRange;
    *record = table.rows[static_cast<std::size_t>(index)];
    return NPmcResult::kSuccess;
}

#define VQ_RIR_COUNT(method, table, body)              \
    int RIRDeviceInfo::method(int* count) {            \
        table.rows.clear();                            \
        table.read = true;                             \
        ECode code = NPmcResult::kSuccess;             \
        Owned<IPmcGetData> client(open_client(&code)); \
        if (client) code = body;                       \
        *count = static_cast<int>(table.rows.size());  \
        return code;                                   \
    }

VQ_RIR_COUNT(count_storage, m_storage,
             Walk(client.get(), "1.3.6.1.2.1.25.2.3.1", {2, 4, 5, 3}, [this](Row& row) {
                 RIRStorageInfo r = {};
                 r.type = StorageType(row.Text());
                 r.allocation_units = row.Long();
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
                 if (type == 3) m_toners.rows.push_back(r);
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

int RIRDeviceInfo::get_printer(int* out) {
    ECode code = NPmcResult::kSuccess;
    Owned<IPmcGetData> client(open_client(&code));
    if (!client) return code;
    std::int32_t status = 0, errors = 0;
    code = Walk(client.get(), "1.3.6.1.2.1.25.3.5.1", {1, 2}, [&](Row& row) {
        status = row.Long();
        const IPmcAsnValue* value = row.Next();
        unsigned length = 0;
        const unsigned char* bytes = value ? value->get_octets(&length, nullptr) : nullptr;
        errors = 0;
        if (bytes) std::memcpy(&errors, bytes, length < 4 ? length : 4);
    });
    if (code != NPmcResult::kSuccess) return code;
    out[0] = status;
    out[1] = errors;
    return NPmcResult::kSuccess;
}

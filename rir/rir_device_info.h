// The device-information collector: the Host Resources, Printer MIB and private job tables a RIR
// library with a collector answers through its information entries, one record per row, read afresh
// by each count entry and handed out by the record entries.
#pragma once

#include <vector>

#include "pmc_get_data.h"
#include "rir.h"

class RIRDeviceInfo {
  public:
    RIRDeviceInfo() = default;
    virtual ~RIRDeviceInfo() = default;
    RIRDeviceInfo(const RIRDeviceInfo&) = delete;
    RIRDeviceInfo& operator=(const RIRDeviceInfo&) = delete;

    // The target of every read; the community only when one was set.
    void set_target(int protocol, const char* address, unsigned long time_out,
                    unsigned long retries, const char* community);

    int count_storage(int* count);
    int get_storage(int index, RIRStorageInfo* record) const;
    int count_devices(int* count);
    int get_device(int index, RIRDeviceInfoRecord* record) const;
    int get_printer(int* out);
    int count_input_trays(int* count);
    int get_input_tray(int index, RIRInputTrayInfo* record) const;
    int count_output_trays(int* count);
    int get_output_tray(int index, RIROutputTrayInfo* record) const;
    int count_toners(int* count);
    int get_toner(int index, RIRTonerInfo* record) const;
    int count_alerts(int* count);
    int get_alert(int index, RIRAlertInfo* record) const;
    int count_jobs(int kind, int* count);
    int get_job(int index, RIRJobInfo* record) const;
    int get_char_set(int kind, int* out);

  private:
    template <typename Record>
    struct Table {
        bool read = false;
        std::vector<Record> rows;
    };
    template <typename Record>
    static int Get(const Table<Record>& table, int index, Record* record);
    IPmcGetData* open_client(NPmcResult::ECode* code) const;
    NPmcResult::ECode read_text(const char* oid, char* field, unsigned size) const;

    int m_protocol = IPmcNetworkAddress::kIp;
    char m_address[64] = {};
    unsigned long m_timeOut = 0;
    unsigned long m_retries = 0;
    char m_community[NRir::kCommunitySize] = {};
    bool m_communitySet = false;
    Table<RIRStorageInfo> m_storage;
    Table<RIRDeviceInfoRecord> m_devices;
    Table<RIRInputTrayInfo> m_inputs;
    Table<RIROutputTrayInfo> m_outputs;
    Table<RIRTonerInfo> m_toners;
    Table<RIRAlertInfo> m_alerts;
    Table<RIRJobInfo> m_jobs;
    std::int32_t m_charSets[NRir::kCharSetKinds] = {};
};

// The device option classes: a printer's SNMP target and a cache of its installed options, read
// from the Printer MIB, the Host Resources MIB and the maker's private objects. Every text a
// device answers is cut to its field.
#pragma once

#include "pmc_get_data.h"

namespace NPswOption {

constexpr unsigned kAddressSize = 64;
constexpr unsigned kShortTextSize = 64;
constexpr unsigned kTextSize = 256;
constexpr unsigned kFlagCount = 13;
constexpr unsigned kMaxDevices = 50;
constexpr unsigned kMaxTrays = 20;
constexpr LONG kNoMediumSize = 10000;
constexpr LONG kNoDirection = 1;
constexpr char kLogSession[] = "RIR";
// What one refresh may spend before it answers -203, as a request that timed out, so that an
// agent whose tables never end (or whose answers come late) cannot hold it for minutes. A
// refresh of the sample model takes about 20 requests, and filling the whole cache (kMaxDevices
// device rows, kMaxTrays rows of each tray table, a storage and a media-path table, the
// scalars) about 130; on a LAN a refresh takes well under a second, and the time allows every
// request of the sample model's refresh a lost first try at a 3-second time-out.
constexpr unsigned kMaxRefreshRequests = 256;
constexpr DWORD kMaxRefreshMs = 60000;

// The cache's flags, by their place.
enum EFlag : unsigned {
    kDuplexModule = 0,
    kManualFeedTray = 2,
    kOffsetStacking = 3,
    kDevice105Running = 5,
    kDevice108Running = 6,
    kFixedDisk = 11,
    kRamDisk = 12,
};

struct DeviceRow {
    LONG index;
    LONG status;
    char description[kShortTextSize];
};

struct InputTrayRow {
    LONG number;
    LONG type;
    LONG medium_size;
    LONG direction;
    LONG max_sheets;
    LONG level_percent;
    LONG feed_chosen;
    LONG cross_feed_chosen;
    char name[kShortTextSize];
    char model[kShortTextSize];
    char description[kTextSize];
    char media_type[kTextSize];
};

struct OutputTrayRow {
    LONG number;
    LONG type;
    LONG offset_stacking;
};

}  // namespace NPswOption

class __attribute__((visibility("default"))) IPSWDeviceOption {
  public:
    virtual void destroy() = 0;
    virtual void SetCommunityStr(const char* community) = 0;
    virtual NPmcResult::ECode refresh_options() = 0;
    virtual NPmcResult::ECode Init(IPmcNetworkAddress::EProtocol protocol, const char* address,
                                   ULONG time_out, ULONG retries, ULONG max_size) = 0;
    virtual bool is_supported_OID(const char* oid) = 0;
    // The text stays valid until the next refresh or the object's end.
    virtual NPmcResult::ECode get_option(const char* name, const char** text, int index) = 0;
    virtual NPmcResult::ECode get_option(const char* name, ULONG* value, int index) = 0;
    virtual NPmcResult::ECode get_option(const char* name, LONG* value, int index) = 0;
    virtual NPmcResult::ECode get_option(const char* name, bool* value, int index) = 0;

  protected:
    ~IPSWDeviceOption() = default;
};

class __attribute__((visibility("default"))) CPSWDevCommOption : public IPSWDeviceOption {
  public:
    CPSWDevCommOption();
    CPSWDevCommOption(const CPSWDevCommOption&) = default;
    CPSWDevCommOption& operator=(const CPSWDevCommOption&) = default;
    virtual ~CPSWDevCommOption();

    void destroy() override;
    void SetCommunityStr(const char* community) override;
    NPmcResult::ECode refresh_options() override;
    NPmcResult::ECode Init(IPmcNetworkAddress::EProtocol protocol, const char* address,
                           ULONG time_out, ULONG retries, ULONG max_size) override;
    NPmcResult::ECode get_option(const char* name, const char** text, int index) override;
    NPmcResult::ECode get_option(const char* name, ULONG* value, int index) override;
    NPmcResult::ECode get_option(const char* name, LONG* value, int index) override;
    NPmcResult::ECode get_option(const char* name, bool* value, int index) override;

    // The medium size code and direction of a tray's chosen dimensions; the outputs keep the
    // caller's defaults unless the unit is micrometres and a table row matches.
    static void MediaDimensionToMediumSize(LONG unit, LONG feed, LONG cross_feed, LONG* size,
                                           LONG* direction);
    // Sheets and percent of a tray whose capacity unit is sheets; else both stay.
    static void ConvertMediumLevel(LONG unit, LONG maximum, LONG current, LONG* sheets,
                                   LONG* percent);

  protected:
    void initialize_data();
    bool has_device_index(int index) const;
    NPmcResult::ECode parse_version_value();
    NPmcResult::ECode refresh_paper_size_group_setting();
    NPmcResult::ECode refresh_system_attributes();
    NPmcResult::ECode refresh_hrdevice_table();
    NPmcResult::ECode refresh_input_tray_table();
    NPmcResult::ECode refresh_output_tray_table();
    NPmcResult::ECode refresh_memory_size();
    NPmcResult::ECode refresh_storage_info();
    NPmcResult::ECode refresh_prt_media_table();
    NPmcResult::ECode refresh_netware_attributes();
    // A GetData client of this object's target, or NULL with the failure logged and in *code.
    IPmcGetData* open_client(NPmcResult::ECode* code) const;

    int m_protocol = 0;
    char m_address[NPswOption::kAddressSize] = {};
    int m_port = 0;
    ULONG m_timeOut = 0;
    ULONG m_retries = 0;
    ULONG m_maxSize = 0;
    char m_community[NPswOption::kTextSize] = {};
    bool m_communitySet = false;
    char m_romVersion[NPswOption::kShortTextSize];
    char m_sysName[NPswOption::kTextSize];
    char m_netWareName[NPswOption::kTextSize];
    bool m_flags[NPswOption::kFlagCount];
    LONG m_memorySize;
    LONG m_unused;
    LONG m_version[3];
    LONG m_deviceCount;
    NPswOption::DeviceRow m_devices[NPswOption::kMaxDevices];
    LONG m_inputCount;
    NPswOption::InputTrayRow m_inputs[NPswOption::kMaxTrays];
    LONG m_outputCount;
    NPswOption::OutputTrayRow m_outputs[NPswOption::kMaxTrays];
    // The running refresh's budget, lent to each client it opens; NULL outside a refresh.
    NPmcGetData::Budget* m_budget = nullptr;
};

class __attribute__((visibility("default"))) CPSWTolvaneAPOption : public CPSWDevCommOption {
  public:
    CPSWTolvaneAPOption();
    CPSWTolvaneAPOption(const CPSWTolvaneAPOption&) = default;
    CPSWTolvaneAPOption& operator=(const CPSWTolvaneAPOption&) = default;
    ~CPSWTolvaneAPOption() override;

    NPmcResult::ECode Init(IPmcNetworkAddress::EProtocol protocol, const char* address,
                           ULONG time_out, ULONG retries, ULONG max_size) override;
    bool is_supported_OID(const char* oid) override;
    NPmcResult::ECode get_option(const char* name, const char** text, int index) override;
    NPmcResult::ECode get_option(const char* name, ULONG* value, int index) override;
    NPmcResult::ECode get_option(const char* name, LONG* value, int index) override;
    NPmcResult::ECode get_option(const char* name, bool* value, int index) override;

  private:
    NPmcResult::ECode is_supported_device();

    char m_sysObjectId[NPswOption::kTextSize] = {};
};

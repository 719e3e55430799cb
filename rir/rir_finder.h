// The device finder: one SNMP broadcast of sysObjectID, the answers of supported models that pass
// the caller's filters kept as found devices, handed out one by one.
#pragma once

#include <memory>

#include "pmc_get_data.h"
#include "rir.h"

namespace NRir {

constexpr unsigned kFilterCount = 50;
constexpr unsigned kFilterSize = 64;
constexpr char kSysObjectIdOid[] = "1.3.6.1.2.1.1.2";

struct SupportedModel {
    const char* prefix;
    const char* name;
};

// The supported-model table, ended by a row of NULLs.
extern const SupportedModel kSupportedModels[];

// Whether `oid` is `prefix` or lies below it; an empty or missing prefix matches nothing.
bool IsUnderOid(const char* oid, const char* prefix);

struct FoundDevice {
    char sys_object_id[kSysObjectIdSize];
    char model_name[kModelNameSize];
    char address[kAddressSize];
    FoundDevice* next;
};

}  // namespace NRir

class RIRDeviceFinder {
  public:
    RIRDeviceFinder();
    virtual ~RIRDeviceFinder();
    RIRDeviceFinder(const RIRDeviceFinder&) = delete;
    RIRDeviceFinder& operator=(const RIRDeviceFinder&) = delete;

    // NULL forgets the community, so the client's default applies; a text of 256 characters or
    // more is refused.
    NPmcResult::ECode set_community(const char* community);
    void add_filter(const char* filter);
    void clear_filters();
    NPmcResult::ECode start(IPmcNetworkAddress::EProtocol protocol, const char* address,
                            int time_out, int retries, unsigned max_size);
    NPmcResult::ECode search(const NRir::SupportedModel* models, int* found);
    void reset_position();
    bool next(char* address, char* model_name, char* reserved, char* sys_object_id);

  private:
    struct ListHead {
        int count;
        int position;
        NRir::FoundDevice* first;
    };
    void discard();

    IPmcFindDeviceSnmp* m_client = nullptr;
    ListHead* m_list = nullptr;
    char m_filters[NRir::kFilterCount][NRir::kFilterSize] = {};
    const NRir::SupportedModel* m_models = nullptr;
    char m_community[NRir::kCommunitySize] = {};
    bool m_communitySet = false;
};

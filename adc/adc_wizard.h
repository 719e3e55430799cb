// The printer-search wizard: page 3002 chooses between a broadcast search and a typed address
// (with the search details of dialog 3101 and the SNMP community), page 3003 lists the printers
// a search found, page 3004 takes an IP or IPX address. Finishing reads the chosen printer.
#pragma once

#include "adc_device.h"
#include "adc_dialog.h"

namespace adc {

// Control and page ids of the wizard's templates.
enum AdcWizardId : int {
    kIconWizard = 2001,
    kIdTitle = 2103,
    kPageMethod = 3002,
    kPageSelect = 3003,
    kPageAddress = 3004,
    kDialogSearchDetails = 3101,
    kIdSearchDetails = 3201,
    kIdBroadcast = 3202,
    kIdSpecifyAddress = 3203,
    kIdTcpIp = 3204,
    kIdIpx = 3205,
    kIdSpecifyBroadcast = 3206,
    kIdIpFirst = 3301,
    kIdIpxNetwork = 3305,
    kIdIpxNode = 3306,
    kIdCommunityHint = 3307,
    kIdCommunityLabel = 3308,
    kIdCommunity = 3309,
    kIdPrinterList = 3401,
};

class AdcIpAddressGroup : public AdcControlGroup {
  public:
    explicit AdcIpAddressGroup(int firstId) : AdcControlGroup(firstId) {}
    void Init(HWND window, const char* address);
    void Enable(bool enable) override;
    void OnChange(int id, int notification) override;
    bool GetValue(char* out, size_t capacity) override;
    bool SetValue(const char* text) override;
    bool Owns(int id) const { return id >= firstId_ && id < firstId_ + 4; }

  private:
    char remembered_[4][4] = {};
};

class AdcIpxAddressGroup : public AdcControlGroup {
  public:
    explicit AdcIpxAddressGroup(int firstId) : AdcControlGroup(firstId) {}
    void Init(HWND window);
    void Enable(bool enable) override;
    void OnChange(int id, int notification) override;
    bool GetValue(char* out, size_t capacity) override;
    bool Owns(int id) const { return id == firstId_ || id == firstId_ + 1; }

  private:
    char remembered_[2][32] = {};
};

class AdcCommunityField : public AdcControlGroup {
  public:
    AdcCommunityField() : AdcControlGroup(kIdCommunity) {}
    void Init(HWND window, bool shown, const char* community);
    void OnChange(int id, int notification) override;
    // True when the field's text may be sent as a community; else the field is restored.
    bool Check(char* out, size_t capacity);

  private:
    char restore_[kCommunityMax + 1] = {};
};

// Answers the property sheet's result (negative when the wizard could not run).
INT_PTR RunSearchWizard(AdcDevice& device, HWND parent);

// The community rule: printable single-byte characters only, at most 32.
bool CommunityAcceptable(const char* text);

}  // namespace adc

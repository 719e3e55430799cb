// The search wizard's pages and their control groups. The address fields check what is typed
// as it is typed (a refused change puts the last good text back), so the values a page reads
// are always complete numbers or hexadecimal digits.
#include "adc_wizard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adc_workers.h"
#include "win/codepage.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_windows.h"

namespace adc {
namespace {

// The IPX form, eight network digits, a colon and twelve node digits, is the same text that
// AdcIpxAddressGroup::GetValue builds, so broadcast and typed addresses look alike to whatever
// receives them.
constexpr char kBroadcastIp[] = "255.255.255.255";
constexpr char kBroadcastIpx[] = "00000000:FFFFFFFFFFFF";
constexpr int kTitlePoints = 9;
constexpr int kListTabStop = 60;
constexpr size_t kIpxNetworkDigits = 8;
constexpr size_t kIpxNodeDigits = 12;
constexpr size_t kLineChars = 256;

// Reads a control's text in the ANSI code page. A conversion that fails, also because `out` is too
// small, gives an empty string instead of a cut one, so an 8-byte buffer takes at most seven bytes
// of text. `capacity` must be at least 1.
void ReadAnsi(HWND window, int id, char* out, size_t capacity) {
    WCHAR wide[kLineChars + 1] = {};
    GetDlgItemTextW(window, id, wide, static_cast<int>(kLineChars));
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, out, static_cast<int>(capacity), nullptr,
                            nullptr) <= 0)
        out[0] = '\0';
    out[capacity - 1] = '\0';
}

// Setting the text of a single-line edit can raise EN_UPDATE again, so a group's OnChange may be
// re-entered from here. Text that cannot be converted empties the control.
void WriteAnsi(HWND window, int id, const char* text) {
    WCHAR wide[kLineChars + 1] = {};
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, static_cast<int>(kLineChars)) <= 0)
        wide[0] = 0;
    SetDlgItemTextW(window, id, wide);
}

// The style is added to the bits already there, so whatever the dialog template gave the control
// is kept.
void AddStyle(HWND control, LONG_PTR style) {
    SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | style);
}

void EnableItem(HWND window, int id, bool enable) {
    if (HWND control = GetDlgItem(window, id)) EnableWindow(control, enable);
}

// Puts `remembered` back into a field whose new text was refused, the caret where it was.
void Refuse(HWND window, int id, const char* remembered) {
    HWND edit = GetDlgItem(window, id);
    DWORD start = 0;
    // The caret has to be read before the old text is written back, because setting the text
    // resets the selection.
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    WriteAnsi(window, id, remembered);
    // One step back makes up for the refused character. With "25" in the field, typing 9 gives
    // "259" with the caret at 3; the field returns to "25" with the caret at 2. A caret at 0 stays
    // there.
    const DWORD caret = start > 0 ? start - 1 : 0;
    SendMessageW(edit, EM_SETSEL, caret, caret);
    MessageBeep(MB_OK);
}

// Empty text passes, so a field can be cleared while it is being edited. Callers that need a value
// test for emptiness or for an exact length themselves. Letters count only when `base` is 16.
bool AllDigits(const char* text, int base) {
    for (; *text; ++text) {
        const char c = *text;
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit && !(base == 16 && hex)) return false;
    }
    return true;
}

// "a.b.c.d" with four decimal parts in 0..255; anything else is no address.
bool ParseIp(const char* text, int parts[4]) {
    int count = 0;
    const char* p = text;
    while (count < 4) {
        if (*p < '0' || *p > '9') return false;
        int value = 0;
        int digits = 0;
        // Up to four digits are taken so that an overlong part is noticed: "1234" leaves the loop
        // with digits == 4 and is refused below. The limit also keeps `value` at 9999 or less, so
        // it cannot overflow. Leading zeros are allowed, and "010" is read as decimal 10.
        while (*p >= '0' && *p <= '9' && digits < 4)
            value = value * 10 + (*p++ - '0'), ++digits;
        if (digits > 3 || value > 255) return false;
        parts[count++] = value;
        // A dot is required and consumed only after the first three parts. After the fourth, the
        // final test demands the end of the text, so "10.0.0.1." or a trailing space makes the
        // whole address invalid.
        if (count < 4 && *p++ != '.') return false;
    }
    return *p == '\0';
}

}  // namespace

// Accepts single-byte characters only, and an empty community passes. The upper range depends on
// the system's code page: under 1252 no byte there is a lead byte and all of it is accepted, while
// under 936 those bytes start double-byte characters and are refused.
bool CommunityAcceptable(const char* text) {
    for (size_t index = 0; index <= kCommunityMax && text[index]; ++index) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
        // would never match the upper range.
        const auto c = static_cast<unsigned char>(text[index]);
        const bool printable = (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
        if (!printable || IsDBCSLeadByte(c)) return false;
    }
    return std::strlen(text) <= kCommunityMax;
}

// SetWindow comes first because SetValue writes through window_. The remembered texts are emptied
// before SetValue, so an address that does not parse, such as "", leaves them empty and the
// controls as they were.
void AdcIpAddressGroup::Init(HWND window, const char* address) {
    SetWindow(window);
    for (int field = 0; field < 4; ++field) {
        HWND edit = GetDlgItem(window, firstId_ + field);
        AddStyle(edit, ES_NUMBER);
        SendMessageW(edit, EM_LIMITTEXT, 3, 0);
        EnableWindow(edit, TRUE);
        remembered_[field][0] = '\0';
    }
    SetValue(address);
}

void AdcIpAddressGroup::Enable(bool enable) {
    for (int field = 0; field < 4; ++field)
        EnableItem(window_, firstId_ + field, enable);
}

void AdcIpAddressGroup::OnChange(int id, int notification) {
    // EN_UPDATE arrives before the edit draws its new text, so a refused character is put right
    // before it is seen. "255" is accepted and remembered; "256" brings back "25". An emptied
    // field is accepted too, and GetValue later reports it as incomplete.
    if (notification != EN_UPDATE || !Owns(id)) return;
    char text[8] = {};
    ReadAnsi(window_, id, text, sizeof(text));
    char* remembered = remembered_[id - firstId_];
    const bool accepted = AllDigits(text, 10) && std::strlen(text) <= 3 && std::atoi(text) < 256;
    if (accepted) {
        CopyText(remembered, sizeof(remembered_[0]), text);
        return;
    }
    Refuse(window_, id, remembered);
}

// Fails if one of the four fields is empty, and then leaves `out` untouched, which the details
// dialog relies on to keep its earlier address. The 0..255 range is not tested again here;
// OnChange keeps it. Numbers are written without leading zeros, so "007" becomes 7.
bool AdcIpAddressGroup::GetValue(char* out, size_t capacity) {
    int parts[4];
    for (int field = 0; field < 4; ++field) {
        char text[8] = {};
        ReadAnsi(window_, firstId_ + field, text, sizeof(text));
        if (!text[0] || !AllDigits(text, 10)) return false;
        parts[field] = std::atoi(text);
    }
    std::snprintf(out, capacity, "%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return true;
}

bool AdcIpAddressGroup::SetValue(const char* text) {
    int parts[4];
    // The whole text is parsed before the first field is written, so a bad or NULL address never
    // leaves the group half filled.
    if (!text || !ParseIp(text, parts)) return false;
    for (int field = 0; field < 4; ++field) {
        char number[4];
        std::snprintf(number, sizeof(number), "%d", parts[field]);
        WriteAnsi(window_, firstId_ + field, number);
        // Remembered as the last good text, so that a refused keystroke right after this goes back
        // to the number just set.
        CopyText(remembered_[field], sizeof(remembered_[field]), number);
    }
    return true;
}

void AdcIpxAddressGroup::Init(HWND window) {
    SetWindow(window);
    // The limits equal the exact lengths GetValue asks for, so a field that is typed full has the
    // right length.
    constexpr size_t kLimits[] = {kIpxNetworkDigits, kIpxNodeDigits};
    for (int field = 0; field < 2; ++field) {
        HWND edit = GetDlgItem(window, firstId_ + field);
        AddStyle(edit, ES_UPPERCASE);
        SendMessageW(edit, EM_LIMITTEXT, kLimits[field], 0);
        EnableWindow(edit, TRUE);
        remembered_[field][0] = '\0';
    }
}

void AdcIpxAddressGroup::Enable(bool enable) {
    EnableItem(window_, firstId_, enable);
    EnableItem(window_, firstId_ + 1, enable);
}

void AdcIpxAddressGroup::OnChange(int id, int notification) {
    if (notification != EN_UPDATE || !Owns(id)) return;
    char text[sizeof(remembered_[0])] = {};
    ReadAnsi(window_, id, text, sizeof(text));
    char* remembered = remembered_[id - firstId_];
    // Only the characters are judged here, since a field is short while it is being typed. "00A"
    // is accepted now and fails in GetValue if it is still that short.
    if (AllDigits(text, 16)) {
        CopyText(remembered, sizeof(remembered_[0]), text);
        return;
    }
    Refuse(window_, id, remembered);
}

// Both parts must have their full length; nothing is padded with zeros. Network 1 has to be
// entered as "00000001", and "1" makes the address incomplete.
bool AdcIpxAddressGroup::GetValue(char* out, size_t capacity) {
    char network[32] = {};
    char node[32] = {};
    ReadAnsi(window_, firstId_, network, sizeof(network));
    ReadAnsi(window_, firstId_ + 1, node, sizeof(node));
    if (std::strlen(network) != kIpxNetworkDigits || std::strlen(node) != kIpxNodeDigits ||
        !AllDigits(network, 16) || !AllDigits(node, 16))
        return false;
    std::snprintf(out, capacity, "%s:%s", network, node);
    return true;
}

// The community is shown masked and also kept in restore_, which Check puts back after
// unacceptable input. When the field is not shown, its label and hint are hidden with it and
// restore_ is not set here.
void AdcCommunityField::Init(HWND window, bool shown, const char* community) {
    SetWindow(window);
    HWND edit = GetDlgItem(window, kIdCommunity);
    SendMessageW(edit, EM_LIMITTEXT, kCommunityMax, 0);
    SendMessageW(edit, EM_SETPASSWORDCHAR, '*', 0);
    if (shown) {
        WriteAnsi(window, kIdCommunity, community);
        CopyText(restore_, sizeof(restore_), community);
        return;
    }
    for (int id : {kIdCommunityLabel, kIdCommunityHint, kIdCommunity})
        ShowWindow(GetDlgItem(window, id), SW_HIDE);
}

void AdcCommunityField::OnChange(int id, int notification) {
    if (id != kIdCommunity || notification != EN_UPDATE) return;
    HWND edit = GetDlgItem(window_, kIdCommunity);
    // Once the field has been emptied the mask is dropped, so a community typed from scratch is
    // readable. The mask returns when Check restores the earlier one.
    if (GetWindowTextLengthW(edit) == 0) SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
}

// On refusal `out` is left unchanged, the earlier community is put back and the field gets the
// focus; the caller shows the message and keeps the page.
bool AdcCommunityField::Check(char* out, size_t capacity) {
    char text[kLineChars] = {};
    ReadAnsi(window_, kIdCommunity, text, sizeof(text));
    if (CommunityAcceptable(text)) {
        CopyText(out, capacity, text);
        return true;
    }
    HWND edit = GetDlgItem(window_, kIdCommunity);
    WriteAnsi(window_, kIdCommunity, restore_);
    if (restore_[0]) SendMessageW(edit, EM_SETPASSWORDCHAR, '*', 0);
    SetFocus(edit);
    return false;
}

namespace {

// Carries the device and the usable transports to the pages. Both flags must be set before the
// pages are built, because the details dialog and the address page take their default transport
// from them in their constructors.
class AdcSearchWizard : public AdcPropertySheet {
  public:
    AdcSearchWizard(AdcDevice& owner) : AdcPropertySheet(&owner.language), device(owner) {}
    AdcDevice& device;
    bool ipAvailable = false;
    bool ipxAvailable = false;
};

// The public members outlive the dialog's window. Each opening fills the controls from them and
// only OK writes them back, so a cancelled dialog changes nothing and the select page can read the
// settings later.
class AdcSearchDetailsDialog : public AdcDialog {
  public:
    explicit AdcSearchDetailsDialog(AdcSearchWizard& wizard)
        : AdcDialog(kDialogSearchDetails), wizard_(wizard), ipGroup_(kIdIpFirst) {
        transport = wizard.ipAvailable ? kTransportIp : kTransportIpx;
    }

    INT_PTR InitDialog(HWND) override {
        CheckRadioButton(window_, kIdTcpIp, kIdIpx, transport == kTransportIp ? kIdTcpIp : kIdIpx);
        CheckDlgButton(window_, kIdSpecifyBroadcast, specifyBroadcast ? BST_CHECKED : 0);
        ipGroup_.Init(window_, broadcastAddress);
        if (!wizard_.ipAvailable) {
            CheckDlgButton(window_, kIdTcpIp, 0);
            EnableItem(window_, kIdTcpIp, false);
        }
        if (!wizard_.ipxAvailable) {
            CheckDlgButton(window_, kIdIpx, 0);
            EnableItem(window_, kIdIpx, false);
        }
        // Has to follow ipGroup_.Init, which enables all four fields, and the unchecking of
        // unavailable transports, because it works from the state of the buttons.
        FollowChoice();
        return 1;
    }

    INT_PTR Command(int id, HWND control, int notification) override {
        // This is a numeric range, so it depends on the order of the control ids: each id from
        // kIdTcpIp to kIdSpecifyBroadcast is treated as a change of choice.
        if (id >= kIdTcpIp && id <= kIdSpecifyBroadcast) {
            FollowChoice();
            return 1;
        }
        if (ipGroup_.Owns(id)) {
            ipGroup_.OnChange(id, notification);
            return 1;
        }
        if (id == IDOK) {
            // The controls are read before the base class handles OK. An incomplete address does
            // not hold the dialog open; the previous broadcast address simply stays in force.
            transport = IsDlgButtonChecked(window_, kIdTcpIp) ? kTransportIp : kTransportIpx;
            char address[kAddressField] = {};
            if (ipGroup_.GetValue(address, sizeof(address)))
                CopyText(broadcastAddress, sizeof(broadcastAddress), address);
            specifyBroadcast = IsDlgButtonChecked(window_, kIdSpecifyBroadcast) == BST_CHECKED;
        }
        return AdcDialog::Command(id, control, notification);
    }

    int transport;
    bool specifyBroadcast = false;
    char broadcastAddress[31] = "255.255.255.255";

  private:
    void FollowChoice() {
        const bool ip = IsDlgButtonChecked(window_, kIdTcpIp) == BST_CHECKED;
        EnableItem(window_, kIdSpecifyBroadcast, ip);
        ipGroup_.Enable(ip && IsDlgButtonChecked(window_, kIdSpecifyBroadcast) == BST_CHECKED);
    }

    AdcSearchWizard& wizard_;
    AdcIpAddressGroup ipGroup_;
};

// Answers -1 through DWLP_MSGRESULT: the page stays.
INT_PTR Stay(HWND page) {
    // The property sheet reads its answer from DWLP_MSGRESULT, and the 1 returned tells it that
    // the message was handled and the answer counts.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, -1);
    return 1;
}

class AdcMethodPage : public AdcWizardPage {
  public:
    explicit AdcMethodPage(AdcSearchWizard& wizard)
        : AdcWizardPage(&wizard, wizard.Language(), kPageMethod, PagePosition::kFirst, 0,
                        kPageSelect, kIdTitle),
          wizard_(wizard),
          details(wizard) {
        SetTitlePoints(kTitlePoints);
        communityShown_ = wizard.device.communityGiven;
    }

    INT_PTR InitDialog(HWND) override {
        community_.Init(window_, communityShown_, wizard_.device.workingCommunity);
        // Matches the next page given to the base constructor, kPageSelect; the two have to agree,
        // as nextPage_ changes only when a button is clicked.
        CheckDlgButton(window_, kIdBroadcast, BST_CHECKED);
        CheckDlgButton(window_, kIdSpecifyAddress, 0);
        return 1;
    }

    INT_PTR Command(int id, HWND, int notification) override {
        switch (id) {
            case kIdBroadcast:
                nextPage_ = kPageSelect;
                return 1;
            case kIdSpecifyAddress:
                nextPage_ = kPageAddress;
                return 1;
            case kIdSearchDetails:
                details.RunModal(language_, window_);
                return 1;
            case kIdCommunity:
                community_.OnChange(id, notification);
                return 1;
            default:
                return 0;
        }
    }

    INT_PTR Notify(int id, NMHDR* header) override {
        // The community is checked and stored when Next is pressed, before the base class handles
        // the page change, so the page that follows finds the new value in the device. If the
        // field is hidden, workingCommunity is left as it is.
        if (header->code == PSN_WIZNEXT && communityShown_) {
            AdcDevice& device = wizard_.device;
            char community[kCommunityMax + 1] = {};
            if (!community_.Check(community, sizeof(community))) {
                AdcWarning(device.language, window_, kTextInvalidCommunity, MB_ICONWARNING);
                return Stay(window_);
            }
            CopyText(device.workingCommunity, sizeof(device.workingCommunity), community);
        }
        return AdcWizardPage::Notify(id, header);
    }

    AdcSearchWizard& wizard_;
    AdcSearchDetailsDialog details;

  private:
    AdcCommunityField community_;
    bool communityShown_ = false;
};

class AdcSelectPage : public AdcWizardPage {
  public:
    AdcSelectPage(AdcSearchWizard& wizard, AdcMethodPage& method)
        : AdcWizardPage(&wizard, wizard.Language(), kPageSelect, PagePosition::kLast, kPageMethod,
                        0, kIdTitle),
          wizard_(wizard),
          method_(method) {
        SetTitlePoints(kTitlePoints);
    }

    INT_PTR Notify(int id, NMHDR* header) override {
        // The search runs each time the page becomes active, so going back, changing the details
        // and pressing Next searches again with the new settings.
        if (header->code == PSN_SETACTIVE) return Search(id, header);
        if (header->code == PSN_WIZFINISH) return Finish();
        return AdcWizardPage::Notify(id, header);
    }

  private:
    // The list is cleared first because the page can be entered repeatedly. The user's broadcast
    // address is used only for IP with the box checked; otherwise the fixed broadcast address of
    // the chosen transport is taken.
    INT_PTR Search(int id, NMHDR* header) {
        AdcDevice& device = wizard_.device;
        HWND list = GetDlgItem(window_, kIdPrinterList);
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        INT stop = kListTabStop;
        SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
        const AdcSearchDetailsDialog& details = method_.details;
        const char* address =
            details.transport == kTransportIp
                ? (details.specifyBroadcast ? details.broadcastAddress : kBroadcastIp)
                : kBroadcastIpx;
        auto* worker = new AdcSearchWorker(&device, address, details.transport, list);
        if (!worker) {
            AdcError(device.language, window_, kTextNoMemory, MB_ICONERROR, &device.lastResult);
            return GoBack();
        }
        if (!worker->Run(window_)) return GoBack();
        // Preselects the first printer so that Finish can be pressed at once. In an empty list
        // this selects nothing, and Finish then asks for a choice.
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        return AdcWizardPage::Notify(id, header);
    }

    // The failed search's page is left at once for the method page.
    INT_PTR GoBack() {
        // Posted, not sent, because the sheet is still activating this page. Index 0 is the method
        // page only as long as RunSearchWizard adds it first.
        PostMessageW(GetParent(window_), PSM_SETCURSEL, 0, 0);
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
        return 1;
    }

    INT_PTR Finish() {
        AdcDevice& device = wizard_.device;
        HWND list = GetDlgItem(window_, kIdPrinterList);
        const LRESULT line = SendMessageW(list, LB_GETCURSEL, 0, 0);
        const LRESULT transport =
            line >= 0 ? SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0) : 0;
        // No selection gives LB_ERR, which is negative, and a line whose item data is not a
        // positive transport is no printer. The length is tested because LB_GETTEXT copies without
        // a limit: 1024 characters and the terminator just fill `text`.
        if (line < 0 || transport <= 0 ||
            SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0) > 1024) {
            AdcWarning(device.language, window_, kTextSelectPrinter, MB_ICONWARNING);
            return Stay(window_);
        }
        WCHAR text[1025] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
        char address[kLineChars] = {};
        for (size_t index = 0; index + 1 < kLineChars && text[index] && text[index] != u'\t';
             ++index)
            address[index] = static_cast<char>(text[index]);
        if (!RunDetailRetrieval(device, window_, address, static_cast<int>(transport),
                                kTextSelectedPrinterFailed))
            return Stay(window_);
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
        return 1;
    }

    AdcSearchWizard& wizard_;
    AdcMethodPage& method_;
};

class AdcAddressPage : public AdcWizardPage {
  public:
    explicit AdcAddressPage(AdcSearchWizard& wizard)
        : AdcWizardPage(&wizard, wizard.Language(), kPageAddress, PagePosition::kLast, kPageMethod,
                        0, kIdTitle),
          wizard_(wizard),
          ip_(kIdIpFirst),
          ipx_(kIdIpxNetwork) {
        SetTitlePoints(kTitlePoints);
        transport_ = wizard.ipAvailable ? kTransportIp : kTransportIpx;
    }

    INT_PTR InitDialog(HWND) override {
        ip_.Init(window_, "");
        ipx_.Init(window_);
        // Comes after both Init calls, which enable all their fields, so that only the chosen
        // transport's fields stay enabled.
        Choose(transport_);
        return 1;
    }

    INT_PTR Command(int id, HWND, int notification) override {
        if (id == kIdTcpIp || id == kIdIpx) {
            Choose(id == kIdTcpIp ? kTransportIp : kTransportIpx);
            return 1;
        }
        if (ip_.Owns(id)) ip_.OnChange(id, notification);
        if (ipx_.Owns(id)) ipx_.OnChange(id, notification);
        return ip_.Owns(id) || ipx_.Owns(id);
    }

    INT_PTR Notify(int id, NMHDR* header) override {
        if (header->code != PSN_WIZFINISH) return AdcWizardPage::Notify(id, header);
        AdcDevice& device = wizard_.device;
        char address[kAddressField] = {};
        // Only the group of the chosen transport is read, so leftovers in the other one do no
        // harm. The retrieval runs only for a complete address.
        const bool complete = transport_ == kTransportIp ? ip_.GetValue(address, sizeof(address))
                                                         : ipx_.GetValue(address, sizeof(address));
        bool done = false;
        if (!complete)
            AdcWarning(device.language, window_, kTextIncorrectAddress, MB_ICONWARNING);
        else
            done = RunDetailRetrieval(device, window_, address, transport_, kTextAddressFailed);
        if (done) {
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
            return 1;
        }
        HWND sheet = GetParent(window_);
        // Posted so that the sheet handles the Tab only after this notification has returned and
        // the page has stayed.
        PostMessageW(sheet, WM_KEYDOWN, VK_TAB, 0);
        PostMessageW(sheet, WM_KEYUP, VK_TAB, 0);
        return Stay(window_);
    }

  private:
    // A transport that is unavailable can still be the current one, for instance when neither is
    // usable and the constructor falls back to IPX. Its fields are then disabled.
    void Choose(int transport) {
        const bool ip = wizard_.ipAvailable && transport == kTransportIp;
        const bool ipx = wizard_.ipxAvailable && transport == kTransportIpx;
        transport_ = transport;
        EnableItem(window_, kIdTcpIp, wizard_.ipAvailable);
        EnableItem(window_, kIdIpx, wizard_.ipxAvailable);
        CheckRadioButton(window_, kIdTcpIp, kIdIpx, transport == kTransportIp ? kIdTcpIp : kIdIpx);
        ip_.Enable(ip);
        ipx_.Enable(ipx);
    }

    AdcSearchWizard& wizard_;
    AdcIpAddressGroup ip_;
    AdcIpxAddressGroup ipx_;
    int transport_;
};

}  // namespace

// The pages keep references to this local wizard, and the select page also to the method page, so
// none of them may be used after this function returns. Gives 0 when a page cannot be created or
// added.
INT_PTR RunSearchWizard(AdcDevice& device, HWND parent) {
    AdcSearchWizard wizard(device);
    wizard.ipAvailable = device.rir.TransportAvailable(kTransportIp) != 0;
    // In web page mode IPX is ruled out without asking the library.
    wizard.ipxAvailable =
        device.mode != kModeWebPage && device.rir.TransportAvailable(kTransportIpx) != 0;
    auto* method = new AdcMethodPage(wizard);
    // Each step runs only if the one before succeeded, so one test at the end covers a failed
    // allocation as well as a failed AddPage.
    bool added = method && wizard.AddPage(method);
    AdcSelectPage* select = added ? new AdcSelectPage(wizard, *method) : nullptr;
    added = added && select && wizard.AddPage(select);
    AdcAddressPage* address = added ? new AdcAddressPage(wizard) : nullptr;
    added = added && address && wizard.AddPage(address);
    if (!added) {
        AdcError(device.language, parent, kTextNoMemory, MB_ICONERROR, &device.lastResult);
        return 0;
    }
    wizard.SetIcon(kIconWizard);
    return wizard.Run(parent, 0);
}

}  // namespace adc

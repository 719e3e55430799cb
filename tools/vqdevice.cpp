// vqdevice: finds the supported printers that answer on an address and reads the installed
// options of one, through vqpsw's RIR entries, as the driver's device settings read them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pmc_net_address.h"
#include "rir.h"
#include "rir_hooks.h"

namespace {

constexpr const char* kUsage =
    "usage: vqdevice <command> [--port <port>] [--community <text>] [--timeout <ms>]\n"
    "  find [<address>]     printers of the supported models that answer on the address\n"
    "                       (default 127.0.0.1): address, model, sysObjectID\n"
    "  options <address>    the installed options of one printer\n";

constexpr const char* kBooleans[] = {"HardDisk", "RamDisk", "DuplexModule", "InTrayMSI"};
constexpr const char* kLongs[] = {"MemorySizeInKByte", "MemorySizeInMByte", "NumberOfInputTray"};
constexpr const char* kTexts[] = {"PrinterRomVersion", "SysName", "NetWareSAPUnitName"};
constexpr const char* kTrayLongs[] = {"InputTrayIndex",
                                      "InputTrayType",
                                      "InputTrayMediaSize",
                                      "InputTrayMediaDirection",
                                      "InputTrayMaxCapacityInSheets",
                                      "InputTrayCurrentLevelInPercent",
                                      "InputTrayMediaDimFeedDirChosen",
                                      "InputTrayMediaDimXFeedDirChosen"};
constexpr const char* kTrayTexts[] = {"InputTrayName", "InputTrayModelName", "InputTrayDescription",
                                      "InputTrayMediaType"};

struct Options {
    std::string command;
    std::string address;
    std::string community;
    bool communityGiven = false;
    unsigned long timeout = 2000;
};

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Find(RIRHandle handle, const Options& options) {
    if (options.communityGiven)
        RIRCommandString(handle, NRir::kCmdSetCommunityFind, options.community.c_str());
    int found = 0;
    const int code = RIRFindDeviceSNMP(handle, options.address.c_str(), IPmcNetworkAddress::kIp,
                                       options.timeout, 0, &found);
    if (code != 0) {
        std::fprintf(stderr, "vqdevice: search failed (%d)\n", code);
        return 1;
    }
    char address[NRir::kAddressSize], model[NRir::kModelNameSize], reserved[8],
        oid[NRir::kSysObjectIdSize];
    while (RIRGetDeviceNext(handle, address, model, reserved, oid) == 1)
        std::printf("%s\t%s\t%s\n", address, model, oid);
    std::printf("%d printer(s) found\n", found);
    return 0;
}

int ShowOptions(RIRHandle handle, const Options& options) {
    if (options.communityGiven)
        RIRCommandString(handle, NRir::kCmdSetCommunityGetOption, options.community.c_str());
    int code =
        RIRInitDevice(handle, options.address.c_str(), IPmcNetworkAddress::kIp, options.timeout, 1);
    if (code == -2) {
        std::fprintf(stderr, "vqdevice: %s is not a printer of a supported model\n",
                     options.address.c_str());
        return 1;
    }
    if (code != 0 || (code = RIRRefreshOptions(handle)) != 0) {
        std::fprintf(stderr, "vqdevice: %s did not answer (%d)\n", options.address.c_str(), code);
        return 1;
    }
    char text[NRir::kOptionTextSize];
    for (const char* name : kTexts)
        if (RIRGetOptionValueString(handle, name, 0, text) == 0)
            std::printf("%s: %s\n", name, text);
    for (const char* name : kBooleans) {
        SHORT value = 0;
        if (RIRGetOptionValueBoolean(handle, name, 0, &value) == 0)
            std::printf("%s: %s\n", name, value ? "yes" : "no");
    }
    LONG trays = 0;
    for (const char* name : kLongs) {
        LONG value = 0;
        if (RIRGetOptionValueInteger(handle, name, 0, &value) == 0)
            std::printf("%s: %ld\n", name, static_cast<long>(value));
    }
    RIRGetOptionValueInteger(handle, "NumberOfInputTray", 0, &trays);
    for (SHORT tray = 0; tray < trays; ++tray) {
        std::printf("input tray %d:\n", tray);
        for (const char* name : kTrayLongs) {
            LONG value = 0;
            if (RIRGetOptionValueInteger(handle, name, tray, &value) == 0)
                std::printf("  %s: %ld\n", name, static_cast<long>(value));
        }
        for (const char* name : kTrayTexts)
            if (RIRGetOptionValueString(handle, name, tray, text) == 0)
                std::printf("  %s: %s\n", name, text);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            const long port = std::strtol(argv[++i], nullptr, 10);
            if (port <= 0 || port > 65535) return Usage();
            NRir::RirHooks().ipPort = static_cast<std::uint16_t>(port);
        } else if (arg == "--community" && i + 1 < argc) {
            options.community = argv[++i];
            options.communityGiven = true;
        } else if (arg == "--timeout" && i + 1 < argc) {
            options.timeout = std::strtoul(argv[++i], nullptr, 10);
        } else if (options.command.empty()) {
            options.command = arg;
        } else if (options.address.empty()) {
            options.address = arg;
        } else {
            return Usage();
        }
    }
    if (options.command == "find") {
        if (options.address.empty()) options.address = "127.0.0.1";
    } else if (options.command != "options" || options.address.empty()) {
        return Usage();
    }
    RIRHandle handle = nullptr;
    if (RIRInit(&handle) != 0) {
        std::fputs("vqdevice: out of memory\n", stderr);
        return 1;
    }
    const int result =
        options.command == "find" ? Find(handle, options) : ShowOptions(handle, options);
    RIRUnInit(handle);
    return result;
}

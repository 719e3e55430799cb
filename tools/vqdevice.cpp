// vqdevice: finds the supported printers that answer on an address and reads the installed
// options of one, through vqpsw's RIR entries, as the driver's device settings read them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pmc_net_address.h"
#include "rir.h"
#include "rir_hooks.h"
#include "tool_cli.h"

namespace {

// Parses the command line into one command, an address and settings, then opens a single RIR
// handle and hands it to either the search or the options report. Both send the community, if one
// was given, through that handle before their first request, and both print results to stdout and
// failures to stderr. The port takes another way: parsing writes it straight into the shared RIR
// hooks, before the handle exists. The handle is released after either command, whether it
// succeeded or not.
constexpr const char* kUsage =
    "usage: vqdevice <command> [--port <port>] [--community <text>] [--timeout <ms>]\n"
    "  find [<address>]     printers of the supported models that answer on the address\n"
    "                       (default 127.0.0.1): address, model, sysObjectID\n"
    "  options <address>    the installed options of one printer\n"
    "  --port <port>        the SNMP port, 1 to 65535 (default 161)\n"
    "  --community <text>   the SNMP community\n"
    "  --timeout <ms>       how long to wait for answers, 1 to 600000 ms (default 2000)\n"
    "  --help               this text\n";

// The tables are split by value type because each goes to its own RIR getter. A name moved to
// another table would be asked for through the wrong getter.
constexpr const char* kBooleans[] = {"HardDisk", "RamDisk", "DuplexModule", "InTrayMSI"};
constexpr const char* kLongs[] = {"MemorySizeInKByte", "MemorySizeInMByte", "NumberOfInputTray"};
constexpr const char* kTexts[] = {"PrinterRomVersion", "SysName", "NetWareSAPUnitName"};
// Asked once per input tray, with the tray's index; the tables above are asked with index 0.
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

// Ten minutes: longer waits are typing mistakes.
constexpr int64_t kMaxTimeout = 600000;

// The address stays empty until parsing ends, since its default depends on the command.
struct Options {
    std::string command;
    std::string address;
    std::string community;
    // Kept apart from the text so that an explicitly empty community is still sent, while an
    // absent option leaves RIR's own setting alone.
    bool communityGiven = false;
    unsigned long timeout = 2000;
};

int Usage(const std::string& why = std::string()) {
    return tool::Usage(kUsage, why.empty() ? why : "vqdevice: " + why);
}

// A search that finds nothing still returns 0 and prints a count of 0; only a failing search call
// returns 1.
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
    // Each call fills the buffers with the next printer found; any result other than 1 ends the
    // listing.
    while (RIRGetDeviceNext(handle, address, model, reserved, oid) == 1)
        std::printf("%s\t%s\t%s\n", address, model, oid);
    std::printf("%d printer(s) found\n", found);
    return 0;
}

int ShowOptions(RIRHandle handle, const Options& options) {
    // The option reads have a community command of their own, distinct from the one the search
    // uses.
    if (options.communityGiven)
        RIRCommandString(handle, NRir::kCmdSetCommunityGetOption, options.community.c_str());
    int code =
        RIRInitDevice(handle, options.address.c_str(), IPmcNetworkAddress::kIp, options.timeout, 1);
    if (code == -2) {
        std::fprintf(stderr, "vqdevice: %s is not a printer of a supported model\n",
                     options.address.c_str());
        return 1;
    }
    // The refresh runs only if the device opened, and code keeps the result of whichever step
    // failed. If opening gives -1, the refresh is skipped and -1 is printed.
    if (code != 0 || (code = RIRRefreshOptions(handle)) != 0) {
        std::fprintf(stderr, "vqdevice: %s did not answer (%d)\n", options.address.c_str(), code);
        return 1;
    }
    // One buffer serves the device texts and the tray texts. It is printed only after a call that
    // returned 0, so an option that could not be read is left out and does not repeat the previous
    // text.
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
    // If this read fails, trays keeps its 0 and no tray section is printed. Tray indexes start at
    // 0, so a count of 2 asks for trays 0 and 1.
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
    if (tool::AsksForHelp(argc, argv)) return tool::Help(kUsage);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool valued = arg == "--port" || arg == "--community" || arg == "--timeout";
        // The next word is taken as the value whatever it looks like: "--community --port" sets
        // the community to "--port".
        if (valued && i + 1 >= argc) return Usage(arg + " takes a value");
        int64_t number = 0;
        if (arg == "--port") {
            // The increment steps onto the value, so the message quotes it: for "--port 70000" it
            // names 70000, and the loop then moves past it.
            if (!tool::ParseNumber(argv[++i], 1, 65535, &number))
                return Usage("--port is a number from 1 to 65535, not " + tool::Quoted(argv[i]));
            NRir::RirHooks().ipPort = static_cast<std::uint16_t>(number);
        } else if (arg == "--community") {
            options.community = argv[++i];
            options.communityGiven = true;
        } else if (arg == "--timeout") {
            if (!tool::ParseNumber(argv[++i], 1, kMaxTimeout, &number))
                return Usage("--timeout is a number of milliseconds from 1 to " +
                             std::to_string(kMaxTimeout) + ", not " + tool::Quoted(argv[i]));
            options.timeout = static_cast<unsigned long>(number);
        } else if (arg.rfind("--", 0) == 0) {
            // Only a double dash marks an option; a word such as "-x" goes on to become the
            // command or the address.
            return Usage("unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else if (options.address.empty()) {
            options.address = arg;
        } else {
            return Usage("one address only: " + tool::Quoted(arg));
        }
    }
    // Checked after the loop because options may come before, between or after the command and
    // address. Only find has a default address.
    if (options.command == "find") {
        if (options.address.empty()) options.address = "127.0.0.1";
    } else if (options.command.empty()) {
        return Usage("no command given");
    } else if (options.command != "options") {
        return Usage("unknown command " + tool::Quoted(options.command));
    } else if (options.address.empty()) {
        return Usage("options: no address given");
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

// The values in which the RIR libraries differ: whether a device-information collector is made
// at each device selection. vqpsw chooses its record at process attach and makes none; a RIR
// library with a collector chooses the other record at its start. Code that runs without either
// start (the tests, the fuzz target, vqpsw's code linked into a test library) works as vqpsw.
#pragma once

namespace NRir::flavour {

struct Record {
    bool collectsDeviceInfo;
};

inline constexpr Record kVqpsw{.collectsDeviceInfo = false};
inline constexpr Record kWithCollector{.collectsDeviceInfo = true};

// The record the library chose at its start; vqpsw's until then.
const Record& Current();
// The library's start, before its first session.
void Choose(const Record& record);

}  // namespace NRir::flavour

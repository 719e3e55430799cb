// The two driver libraries' cores in one test program: each program runs as the interface
// library, and a test of what the libraries do differently runs its cases once with each
// library's record of values, and with the renderer's settings engine where that is what differs.
#pragma once

#include <windows.h>

#include "core/services/flavour.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"

// Both libraries' records, in the order a test runs its cases with them.
inline constexpr const flavour::Record* kBothLibraries[] = {&flavour::kInterface,
                                                            &flavour::kRenderer};

inline const char* LibraryName(const flavour::Record& record) {
    return &record == &flavour::kRenderer ? "vqrender" : "vqprnui";
}

// Runs a scope as the library of `record`: its record chosen and its lock slots made anew, as
// its start makes them; the record in force before comes back, with its slots, at the end.
class AsLibrary {
  public:
    explicit AsLibrary(const flavour::Record& record) : before_(flavour::Current()) {
        Start(record);
    }
    ~AsLibrary() { Start(before_); }
    AsLibrary(const AsLibrary&) = delete;
    AsLibrary& operator=(const AsLibrary&) = delete;

  private:
    static void Start(const flavour::Record& record) {
        Sys_DeleteAllLocks();
        flavour::Choose(record);
        Sys_InitAllLocks();
    }
    const flavour::Record& before_;
};

// The renderer's settings engine before its binding has loaded vqddm, for a scope: every read
// and write answers kDdmFailed. The linked engine serves again at the end.
class UnboundDictionary {
  public:
    UnboundDictionary() { Ddm_UseSettingsEngine(&kEngine); }
    ~UnboundDictionary() { Ddm_UseSettingsEngine(nullptr); }
    UnboundDictionary(const UnboundDictionary&) = delete;
    UnboundDictionary& operator=(const UnboundDictionary&) = delete;

  private:
    static WORD Read(WORD, const void*, const void*, WORD*, LONG*, void*, WORD*) {
        return kDdmFailed;
    }
    static WORD Write(WORD, void*, void*, WORD, LONG, const void*) { return kDdmFailed; }
    static constexpr SettingsEngine kEngine{Read, Write};
};

// What the status-manager stand-in records, shared by the stand-in and the tests that read it
// through its StatusStandIn_ entries.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct StatusUpdate {
    std::u16string printer;
    std::string name;
    std::vector<BYTE> data;
};

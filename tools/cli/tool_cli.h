// What every command-line tool of the tree says the same way, as lpadmin or snmpget do: --help
// answers the usage on standard output with 0, a wrong argument the usage on standard error
// with 2, and a failure names its object and gives the Windows error in words beside its number.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

namespace tool {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// "<words> (error <n>)", the words Windows gives for the code; "error <n>" for a code the
// table does not hold.
std::string ErrorText(DWORD error);

// True when any argument asks for help (--help, -h), which answers before anything else runs.
bool AsksForHelp(int argc, char** argv);
// The usage on standard output; kExitOk.
int Help(const char* usage);
// The usage on standard error, after `why` when given; kExitUsage.
int Usage(const char* usage, const std::string& why = std::string());
// "<tool>: <what>: <words> (error <n>)" on standard error; kExitFailed.
int Fail(const char* tool, const std::string& what, DWORD error);
// "<tool>: <what>" on standard error; kExitFailed.
int Fail(const char* tool, const std::string& what);

// A whole decimal number within [low, high], nothing before or after it; false otherwise.
bool ParseNumber(const char* text, int64_t low, int64_t high, int64_t* value);

// "\"name\"", the way the tools quote a printer, document or file.
std::string Quoted(const std::string& name);

}  // namespace tool

// The tools' shared answers. The texts of the errors are those Windows gives for the codes the
// tools meet: the spooler's, the files', the registry's and the loader's.
#include "tool_cli.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tool {
namespace {

// Gives the command-line tools their printed messages, exit codes and argument checks. Failures
// that carry a system code go through Fail to ErrorText, which looks the code up in a fixed table
// and adds its number. Help that was asked for goes to standard output, while usage errors and
// failures go to standard error, so a tool's normal output stays separate. The printing functions
// return the exit code, so a caller can end with their result. Nothing here keeps state between
// calls.
struct ErrorWords {
    DWORD code;
    const char* words;
};
// Searched from the top, so the first row with a code wins. A code without a row is still
// reported, by its number alone.
constexpr ErrorWords kErrorWords[] = {
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a valid application."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_CAN_NOT_COMPLETE, "Cannot complete this function."},
    {ERROR_FILE_INVALID,
     "The volume for a file has been externally altered so that the opened "
     "file is no longer valid."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_UNKNOWN_PORT, "The specified port is unknown."},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "The printer driver is unknown."},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is invalid."},
    {ERROR_PRINTER_ALREADY_EXISTS, "The printer already exists."},
    {ERROR_INVALID_PRINTER_COMMAND, "The printer command is invalid."},
    {ERROR_INVALID_FORM_NAME, "The specified form name is invalid."},
    {ERROR_INVALID_FORM_SIZE, "The specified form size is invalid."},
    {ERROR_INVALID_PRINTER_STATE, "The state of the printer is invalid."},
    {ERROR_PRINT_CANCELLED, "Your file waiting to be printed was deleted."},
    {ERROR_NOT_CONNECTED, "This network connection does not exist."},
    {ERROR_INVALID_PRINT_MONITOR,
     "The specified print monitor does not have the required "
     "functions."},
    {ERROR_PRINTER_NOT_FOUND, "No printers were found."},
    {ERROR_INVALID_LEVEL, "The system call level is not correct."},
    {ERROR_SPL_NO_STARTDOC, "A StartDocPrinter call was not issued."},
};

}  // namespace

// The number follows the words, so access denied reads "Access is denied. (error 5)". A code
// outside the table, zero included, gives just "error 0" and the like.
std::string ErrorText(DWORD error) {
    char number[32];
    std::snprintf(number, sizeof number, "error %" PRIu32, error);
    for (const ErrorWords& e : kErrorWords) {
        if (e.code == error) return std::string(e.words) + " (" + number + ")";
    }
    return number;
}

// Starts at 1 because argv[0] is the program's name. The match is exact and at any position, so a
// -h given as another option's value counts too.
bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

// The text is written as it stands: percent signs are not interpreted and no newline is added, so
// it must bring its own.
int Help(const char* usage) {
    std::fputs(usage, stdout);
    return kExitOk;
}

// The reason comes before the usage text; an empty one prints no blank line.
int Usage(const char* usage, const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    std::fputs(usage, stderr);
    return kExitUsage;
}

// The code is passed in rather than read here, so the caller must save it before other calls can
// change it.
int Fail(const char* tool, const std::string& what, DWORD error) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, what.c_str(), ErrorText(error).c_str());
    return kExitFailed;
}

// For failures without a system code: the line ends after the caller's words.
int Fail(const char* tool, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", tool, what.c_str());
    return kExitFailed;
}

// Takes a whole decimal number from low to high, both included. Leading spaces and a sign pass, as
// strtoll accepts them. On failure *value is left untouched.
bool ParseNumber(const char* text, int64_t low, int64_t high, int64_t* value) {
    // Empty text must be refused here: strtoll would return 0 with end at the terminator, which
    // looks like a valid zero.
    if (!text || !*text) return false;
    // strtoll sets errno on overflow but never clears it, so an old error would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    // In "12x" end stops at the x, and in "-" at the sign, so both are refused. Overflow returns
    // the nearest limit, which could lie within the range, so errno is checked too.
    if (errno || *end || n < low || n > high) return false;
    *value = n;
    return true;
}

// Quotes make an empty name or outer spaces visible; quotes inside the name are not escaped.
std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace tool

// The event log (one CSV file a day, "<folder>YYYYMMDD.log") and the debug trace
// ("<folder>QTPJMSM4410LM.log"). Lines are appended with one write to a file shared for
// writing; trace entries are serialised by the trace lock. A line longer than its buffer is
// cut, never overflowed, and a field's commas and line ends are replaced so that a port name
// cannot break the CSV.
#include "lm_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "lm_model.h"
#include "lm_monitor.h"

namespace lm {
namespace {

constexpr size_t kEventLineSize = 256;   // with the terminator
constexpr size_t kTraceEntrySize = 512;  // with the terminator
constexpr size_t kWideConversionSize = 1024;
constexpr const char* kEventTypeNames[] = {"Message", "Warning", "Error"};

// Keeps the caller's last error across the file calls of a log.
class LastErrorKeeper {
  public:
    LastErrorKeeper() : error_(GetLastError()) {}
    ~LastErrorKeeper() { SetLastError(error_); }

  private:
    DWORD error_;
};

void AppendToFile(const char* path, const char* bytes, size_t length) {
    WCHAR widePath[kLogFolderSize + 32];
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, static_cast<int>(std::size(widePath))) <=
        0)
        return;
    HANDLE file =
        CreateFileW(widePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

// A field of a CSV line: commas and line ends become spaces.
void AppendField(char* line, size_t* used, size_t capacity, const char* text) {
    for (; text && *text && *used + 1 < capacity; ++text) {
        char c = *text;
        line[(*used)++] = (c == ',' || c == '\r' || c == '\n') ? ' ' : c;
    }
    line[*used] = 0;
}

void AppendRaw(char* line, size_t* used, size_t capacity, const char* text) {
    for (; *text && *used + 1 < capacity; ++text)
        line[(*used)++] = *text;
    line[*used] = 0;
}

bool IsAbsoluteDriveFolder(const char* folder) {
    auto letter = static_cast<unsigned char>(folder[0]);
    bool drive =
        ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z') && folder[1] == ':' && folder[2] == '\\';
    if (!drive) return false;
    // No step may climb out of the folder given.
    for (const char* p = folder; *p; ++p)
        if (p[0] == '.' && p[1] == '.' && (p[-1] == '\\' || p[-1] == '/')) return false;
    return true;
}

}  // namespace

void Lm_SetLogFolder(const char* folder) {
    LmMonitorGlobals& g = Globals();
    g.logFolder[0] = 0;
    g.tracePath[0] = 0;
    size_t n = folder ? strnlen(folder, kLogFolderSize) : 0;
    if (n == 0 || n >= kLogFolderSize || !IsAbsoluteDriveFolder(folder)) return;
    bool slash = folder[n - 1] == '\\';
    if (n + (slash ? 0 : 1) >= kLogFolderSize) return;
    memcpy(g.logFolder, folder, n);
    if (!slash) g.logFolder[n++] = '\\';
    g.logFolder[n] = 0;
    snprintf(g.tracePath, sizeof g.tracePath, "%s%s", g.logFolder, kTraceFileName);
}

int Lm_WriteEventLog(const char* message, const char* source, int type) {
    const LmMonitorGlobals& g = Globals();
    if (!g.debug || !g.logFolder[0] || type < kEventMessage || type > kEventError) return 1;
    LastErrorKeeper keeper;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char path[kLogFolderSize + 16];
    if (snprintf(path, sizeof path, "%s%04d%02d%02d.log", g.logFolder, now.wYear, now.wMonth,
                 now.wDay) >= static_cast<int>(sizeof path))
        return 1;
    char stamp[64];
    snprintf(stamp, sizeof stamp, ",%04u/%02u/%02u,%02u:%02u:%02u,", now.wYear, now.wMonth,
             now.wDay, now.wHour, now.wMinute, now.wSecond);
    // The line end is kept whatever the length: room for it is set aside first.
    char line[kEventLineSize];
    size_t used = 0;
    line[0] = 0;
    AppendRaw(line, &used, sizeof line - 1, kEventTypeNames[type - 1]);
    AppendRaw(line, &used, sizeof line - 1, stamp);
    AppendField(line, &used, sizeof line - 1, source);
    AppendRaw(line, &used, sizeof line - 1, ",");
    AppendField(line, &used, sizeof line - 1, message);
    line[used++] = '\n';
    AppendToFile(path, line, used);
    return 1;
}

void Lm_Trace(const char* format, ...) {
    LmMonitorGlobals& g = Globals();
    if (!g.debug || !g.tracePath[0] || !format || !g.traceLockReady) return;
    LastErrorKeeper keeper;
    EnterCriticalSection(&g.traceLock);
    char work[kTraceEntrySize];
    snprintf(work, sizeof work, "%s", format);
    char message[kTraceEntrySize];
    size_t used = 0;
    message[0] = 0;
    const char* percent = strchr(work, '%');
    if (!percent) {
        AppendRaw(message, &used, sizeof message, work);
    } else {
        work[percent - work] = 0;
        AppendRaw(message, &used, sizeof message, work);
        work[percent - work] = '%';
        va_list args;
        va_start(args, format);
        const char* piece = percent;
        while (piece) {
            // A format cut at the buffer's end may end in a bare "%": no argument is read for it.
            if (piece[1] == 0) break;
            const char* next = strchr(piece + 1, '%');
            char pieceText[kTraceEntrySize];
            size_t length = next ? static_cast<size_t>(next - piece) : strlen(piece);
            memcpy(pieceText, piece, length);
            pieceText[length] = 0;
            char formatted[kWideConversionSize];
            if (piece[1] == 's') {
                wsprintfA(formatted, pieceText, va_arg(args, const char*));
            } else if (piece[1] == 'S') {
                wsprintfA(formatted, pieceText, va_arg(args, LPCWSTR));
            } else {
                wsprintfA(formatted, pieceText, va_arg(args, int));
            }
            AppendRaw(message, &used, sizeof message, formatted);
            piece = next;
        }
        va_end(args);
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    char entry[kTraceEntrySize];
    int n = snprintf(entry, sizeof entry, "\n%4d/%02d/%02d %02d:%02d:%02d%s", now.wYear, now.wMonth,
                     now.wDay, now.wHour, now.wMinute, now.wSecond, message);
    size_t length = n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof entry - 1);
    AppendToFile(g.tracePath, entry, length);
    LeaveCriticalSection(&g.traceLock);
}

}  // namespace lm

// The log's sinks: the standard output and a size-limited file that rotates to ".bak", their
// two factories and the null sinks. The file is reached through the platform's Windows file
// calls, so a log path is a Windows path; each line ends in CR LF as a text-mode write does.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "log/log_objects.h"

using NPmcResult::ECode;
namespace L = NPmcLogging;

namespace pmclog {

ECode AnswerQuery(const char* id, void** out, std::initializer_list<InterfaceEntry> entries) {
    if (!id || !out) return NPmcResult::kInvalidArgument;
    for (const InterfaceEntry& entry : entries) {
        if (std::strcmp(entry.id, id) == 0) {
            *out = entry.object;
            return NPmcResult::kSuccess;
        }
    }
    *out = nullptr;
    return NPmcResult::kNoInterface;
}

bool HoldsWhole(const CPmcString& s, const char* text) {
    return s.size() == std::strlen(text);
}

}  // namespace pmclog

namespace {

// The parts every sink answers alike.
template <typename Interface>
class SinkBase : public Interface {
  public:
    ECode query_interface(const char* id, void** out) const override {
        return const_cast<SinkBase*>(this)->query_interface(id, out);
    }
    ECode query_interface(const char* id, void** out) override {
        IPmcLogSink* sink = this;
        if constexpr (std::is_base_of_v<IPmcLogFileSink, Interface>) {
            IPmcLogFileSink* file = this;
            return pmclog::AnswerQuery(
                id, out, {{L::kIdIdentity, sink}, {L::kIdSink, sink}, {L::kIdFileSink, file}});
        } else {
            return pmclog::AnswerQuery(id, out, {{L::kIdIdentity, sink}, {L::kIdSink, sink}});
        }
    }
    ECode reserved(void*, void*) override { return NPmcResult::kNotSupported; }
};

class NullStandardSink final : public SinkBase<IPmcLogSink> {
  public:
    void destroy() override {}
    const char* get_kind() override { return L::kKindNullStandard; }
    const char* get_name() override { return L::kKindNullStandard; }
    ECode write_line(const char*) override { return NPmcResult::kSuccess; }
};

class NullFileSink final : public SinkBase<IPmcLogFileSink> {
  public:
    void destroy() override {}
    const char* get_kind() override { return L::kKindNullFile; }
    const char* get_name() override { return L::kKindNullFile; }
    ECode write_line(const char*) override { return NPmcResult::kSuccess; }
    bool set_size_limit(unsigned) override { return true; }
    ECode set_path(const char*) override { return NPmcResult::kSuccess; }
};

class CPmcLogStdoutSink final : public SinkBase<IPmcLogSink> {
  public:
    explicit CPmcLogStdoutSink(const char* name) : m_name(name) {}
    void destroy() override { delete this; }
    const char* get_kind() override { return L::kKindStdout; }
    const char* get_name() override { return m_name.c_str(); }
    ECode write_line(const char* line) override {
        std::fputs(line, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return NPmcResult::kSuccess;
    }
    const CPmcString& name() const { return m_name; }

  private:
    CPmcString m_name;
};

std::u16string Wide(const char* text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return std::u16string();
    std::u16string wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.pop_back();  // the terminator counted in length
    return wide;
}

class CPmcLogFileSink final : public SinkBase<IPmcLogFileSink> {
  public:
    explicit CPmcLogFileSink(const char* name) : m_name(name) {}
    ~CPmcLogFileSink() { Close(); }
    void destroy() override { delete this; }
    const char* get_kind() override { return L::kKindFile; }
    const char* get_name() override { return m_name.c_str(); }
    const CPmcString& name() const { return m_name; }

    bool set_size_limit(unsigned bytes) override {
        const CPmcSectionLock hold(m_lock);
        m_limit = bytes;
        return true;
    }

    ECode set_path(const char* path) override {
        if (!path) return NPmcResult::kInvalidArgument;
        const CPmcSectionLock hold(m_lock);
        m_path = path;
        const bool whole = pmclog::HoldsWhole(m_path, path);
        return whole ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    }

    ECode write_line(const char* line) override {
        const CPmcSectionLock hold(m_lock);
        return WriteLocked(line);
    }

  private:
    ECode WriteLocked(const char* line) {
        if (m_file == INVALID_HANDLE_VALUE && !Open(OPEN_ALWAYS)) return NPmcResult::kOpenFailed;
        const size_t length = std::strlen(line);
        const unsigned long long n = length + 2;  // the line end as a text-mode write puts it
        if (m_limit < n) return NPmcResult::kNoSuchElement;
        if (m_limit < m_written + n) {
            if (!Rotate()) return NPmcResult::kOpenFailed;
        }
        DWORD done = 0;
        const bool ok = WriteFile(m_file, line, static_cast<DWORD>(length), &done, nullptr) &&
                        WriteFile(m_file, "\r\n", 2, &done, nullptr);
        if (!ok) return NPmcResult::kOpenFailed;
        m_written += n;
        return NPmcResult::kSuccess;
    }

    // Opens the path, appending (OPEN_ALWAYS) or anew (CREATE_ALWAYS); the count of bytes
    // written starts at the file's length.
    bool Open(DWORD disposition) {
        if (m_path.empty()) return false;
        const std::u16string path = Wide(m_path.c_str());
        m_file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER size{};
        LARGE_INTEGER zero{};
        if (!GetFileSizeEx(m_file, &size) || !SetFilePointerEx(m_file, zero, nullptr, FILE_END)) {
            Close();
            return false;
        }
        m_written = static_cast<unsigned long long>(size.QuadPart);
        return true;
    }

    void Close() {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

    // The full file becomes path.bak and a new one is begun. When the old file cannot be moved
    // aside it is kept as it is, unwritten, and the caller hears of it: a log that cannot be
    // rotated is never cut short.
    bool Rotate() {
        Close();
        const std::u16string path = Wide(m_path.c_str());
        const std::u16string backup = path + u".bak";
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES &&
                !DeleteFileW(backup.c_str()))
                return false;
            if (!MoveFileExW(path.c_str(), backup.c_str(), 0)) return false;
        }
        return Open(CREATE_ALWAYS);
    }

    CPmcString m_name;
    CPmcString m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    unsigned m_limit = L::kDefaultSizeLimit;
    unsigned long long m_written = 0;
    CPmcCriticalSection m_lock;
};

template <typename Sink>
IPmcLogSink* MakeSink(const char* name, IPmcLogSink* null) {
    if (!name) return null;
    auto* sink = new (std::nothrow) Sink(name);
    if (!sink) return null;
    if (!pmclog::HoldsWhole(sink->name(), name)) {
        sink->destroy();
        return null;
    }
    return sink;
}

class StdoutFactory final : public IPmcLogSinkFactory {
  public:
    IPmcLogSink* create(const char* name, IPmcLogSinkOptions*) override {
        return MakeSink<CPmcLogStdoutSink>(name, pmclog::NullStandardSink());
    }
    const char* get_kind() override { return L::kKindStdout; }
};

class FileFactory final : public IPmcLogSinkFactory {
  public:
    IPmcLogSink* create(const char* name, IPmcLogSinkOptions* options) override {
        IPmcLogSink* null = pmclog::NullFileSink();
        IPmcLogSink* sink = MakeSink<CPmcLogFileSink>(name, null);
        if (sink == null || !options) return sink;
        const char* path = options->find("ExtentionName") ? options->get_value() : nullptr;
        auto* file = static_cast<CPmcLogFileSink*>(sink);
        if (!path || file->set_path(path) != NPmcResult::kSuccess) {
            sink->destroy();
            return null;
        }
        return sink;
    }
    const char* get_kind() override { return L::kKindFile; }
};

// Constant-initialised, so they exist before any static initialiser of the library asks.
constinit NullStandardSink g_nullStandard;
constinit NullFileSink g_nullFile;
constinit StdoutFactory g_stdoutFactory;
constinit FileFactory g_fileFactory;

}  // namespace

namespace pmclog {

IPmcLogSink* NullStandardSink() {
    return &g_nullStandard;
}
IPmcLogFileSink* NullFileSink() {
    return &g_nullFile;
}
IPmcLogSink* NullSinkOfKind(const char* kind) {
    if (kind && std::strcmp(kind, L::kKindFile) == 0) return &g_nullFile;
    return &g_nullStandard;
}
IPmcLogSinkFactory* StdoutSinkFactory() {
    return &g_stdoutFactory;
}
IPmcLogSinkFactory* FileSinkFactory() {
    return &g_fileFactory;
}

}  // namespace pmclog

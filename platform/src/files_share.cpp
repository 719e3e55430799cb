// Share modes across processes. Every open of a file that reads, writes or deletes holds
// open-file-description locks on a few bytes far past any data the file can hold: one byte for
// each access it has and one for each access it does not share. Another process's open that asks
// for an access held as not shared, or does not share an access held, is refused. The locks
// belong to the open file description, so they go with its last descriptor, also when the
// process is killed. An open takes its bytes before it looks for a conflicting holder; one that
// meets a holder, and every delete, is judged under an exclusive flock of the file (the gate), so
// two processes that conflict are judged one after the other.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "files_internal.h"
#include "win/errors.h"

namespace plat::files {
namespace {

// Six bytes from kShareBytes on: of each access, one byte held where it is had and one where it
// is not shared. The order (read had, delete not shared, write not shared, read not shared, write
// had, delete had) puts the bytes each common open holds side by side: reading or writing alone
// or both, sharing nothing or reads, each holds one run, taken by one lock.
constexpr off_t kShareBytes = std::numeric_limits<off_t>::max() - 8;

struct AccessKind {
    bool Claim::*access;
    DWORD shareBit;
    int heldByte, notSharedByte;
};
constexpr AccessKind kKinds[] = {
    {&Claim::read, FILE_SHARE_READ, 0, 3},
    {&Claim::write, FILE_SHARE_WRITE, 4, 2},
    {&Claim::remove, FILE_SHARE_DELETE, 5, 1},
};

constexpr size_t kRemoveKind = 2;
static_assert(kKinds[kRemoveKind].shareBit == FILE_SHARE_DELETE);

void EnterGate(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

class Gate {
  public:
    explicit Gate(int fd) : fd_(fd) { EnterGate(fd_); }
    ~Gate() { flock(fd_, LOCK_UN); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

  private:
    int fd_;
};

// A lock record of `type` over `count` bytes from `first`.
struct flock Span(short type, off_t first, off_t count) {
    struct flock span {};
    span.l_type = type;
    span.l_whence = SEEK_SET;
    span.l_start = first;
    span.l_len = count;
    return span;
}

// Whether an open file description other than the one of `fd` holds a byte of [first, first +
// count). A file system without these locks holds nothing.
bool HeldByOthers(int fd, off_t first, off_t count = 1) {
    struct flock probe = Span(F_WRLCK, first, count);
    return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

void Hold(int fd, off_t first, off_t count) {
    struct flock lock = Span(F_RDLCK, first, count);
    fcntl(fd, F_OFD_SETLK, &lock);
}

// The share bytes of a claim, in order: bit i stands for byte kShareBytes + i.
constexpr int kByteCount = 6;

// Takes the bytes of `holds`, each run of neighbouring bytes by one lock.
void HoldAll(int fd, unsigned holds) {
    for (int i = 0; i < kByteCount;) {
        if (!(holds & (1u << i))) {
            ++i;
            continue;
        }
        int end = i;
        while (end < kByteCount && (holds & (1u << end)))
            ++end;
        Hold(fd, kShareBytes + i, end - i);
        i = end;
    }
}

// Lets every share byte of `fd`'s own description go.
void Release(int fd) {
    struct flock lock = Span(F_UNLCK, kShareBytes, kByteCount);
    fcntl(fd, F_OFD_SETLK, &lock);
}

// Whether another description holds a byte of `probes`. Most opens meet no other holder at
// all: one look over the span of the bytes answers for all of them, and only a span with a
// holder is looked at byte by byte.
bool MeetsAHolder(int fd, unsigned probes) {
    if (!probes) return false;
    const int first = __builtin_ctz(probes), last = 31 - __builtin_clz(probes);
    if (!HeldByOthers(fd, kShareBytes + first, last - first + 1)) return false;
    for (int i = first; i <= last; ++i)
        if ((probes & (1u << i)) && HeldByOthers(fd, kShareBytes + i)) return true;
    return false;
}

}  // namespace

bool ClaimAcrossProcesses(int fd, const Claim& claim, DWORD* error) {
    if (!claim.read && !claim.write && !claim.remove) return true;
    unsigned probes = 0, holds = 0;
    for (size_t k = 0; k < std::size(kKinds); ++k) {
        const bool asks = claim.*kKinds[k].access;
        const bool refuses = !(claim.share & kKinds[k].shareBit);
        const unsigned held = 1u << kKinds[k].heldByte;
        const unsigned notShared = 1u << kKinds[k].notSharedByte;
        if (asks) probes |= notShared, holds |= held;
        if (refuses) probes |= held, holds |= notShared;
    }
    // The bytes are taken before the look for another holder: of two opens at once, the one that
    // looks last sees the other's bytes, so no two conflicting opens both get in. Most opens meet
    // no other holder and pass without the gate. One that meets a holder lets its bytes go and is
    // judged again under the gate, where the same order makes it wait its turn behind any other
    // open judged there, so that two opens seeing each other's bytes are not both refused.
    HoldAll(fd, holds);
    if (!MeetsAHolder(fd, probes)) return true;
    Release(fd);
    Gate gate(fd);
    HoldAll(fd, holds);
    if (!MeetsAHolder(fd, probes)) return true;
    Release(fd);
    *error = ERROR_SHARING_VIOLATION;
    return false;
}

RemovalCheck::RemovalCheck(const std::string& host, const FileId& id) {
    fd_ = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    HostInfo info;
    int err = 0;
    // A file this process may not read cannot be judged; only the file the caller named counts.
    if (fd_ >= 0 && (!StatHost(fd_, "", &info, &err) || !info.regular || !(info.id == id))) {
        close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0) EnterGate(fd_);
}

RemovalCheck::RemovalCheck(int fd) : fd_(fd) {
    EnterGate(fd_);
}

RemovalCheck::~RemovalCheck() {
    if (fd_ >= 0) close(fd_);  // also ends the gate
}

bool RemovalCheck::Refused() const {
    return fd_ >= 0 && HeldByOthers(fd_, kShareBytes + kKinds[kRemoveKind].notSharedByte);
}

}  // namespace plat::files

// The global atom table: strings numbered from 0xC000 on, counted per add, compared without
// case. An atom lives until its last add is matched by a delete.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "plat/machine.h"
#include "plat/services.h"
#include "win/atoms.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace plat {
namespace {

// Keeps one table of numbered, reference-counted names behind a single lock. Adding and finding
// both fold the name and search the table by that key, so spellings that fold alike share a
// number. Each exported call holds the lock from its lookup until it is done with the entry, so no
// other thread can delete the entry in between.
constexpr ATOM kFirstAtom = 0xC000;
constexpr size_t kMaxAtomName = 255;

// `name` keeps the spelling of the first add, which GlobalGetAtomNameW returns, and `key` is the
// folded form used for comparing.
struct Entry {
    std::u16string name;
    std::u16string key;
    int references = 0;
};

struct Atoms {
    std::mutex lock;
    std::map<ATOM, Entry> entries;
};

Atoms& A() {
    // Created on first use, so the registrar and other static initialisers can rely on it, and
    // never destroyed.
    static auto* atoms = new Atoms;
    return *atoms;
}

void Reset() {
    std::lock_guard guard(A().lock);
    A().entries.clear();
}

const struct Registrar {
    Registrar() { RegisterReset(Reset); }
} g_registrar;

// The caller must hold the lock. Zero means not found, as no atom has that number.
ATOM FindLocked(const std::u16string& key) {
    for (auto& [atom, entry] : A().entries)
        if (entry.key == key) return atom;
    return 0;
}

}  // namespace

size_t GlobalAtomCount() {
    std::lock_guard guard(A().lock);
    return A().entries.size();
}

}  // namespace plat

using namespace plat;

extern "C" {

ATOM WINAPI GlobalAddAtomW(LPCWSTR name) {
    const auto bounded = name ? BoundedWide(name, kMaxAtomName + 1) : std::nullopt;
    if (!bounded || bounded->empty() || bounded->size() > kMaxAtomName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard guard(A().lock);
    const std::u16string key = FoldedText(*bounded);
    ATOM atom = FindLocked(key);
    if (!atom) {
        atom = kFirstAtom;
        // Takes the lowest free number, so deleted ones are used again: with 0xC000 and 0xC002
        // taken, the next is 0xC001. Stopping at 0xFFFF keeps the 16-bit counter from wrapping to
        // 0.
        while (A().entries.count(atom) && atom != 0xFFFF)
            ++atom;
        if (A().entries.count(atom)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // Starts at zero references because the increment below counts this add too.
        A().entries[atom] = Entry{std::u16string(*bounded), key, 0};
    }
    ++A().entries[atom].references;
    return atom;
}

ATOM WINAPI GlobalFindAtomW(LPCWSTR name) {
    const auto bounded = name ? BoundedWide(name, kMaxAtomName + 1) : std::nullopt;
    if (!bounded) return 0;
    std::lock_guard guard(A().lock);
    ATOM atom = FindLocked(FoldedText(*bounded));
    if (!atom) SetLastError(ERROR_FILE_NOT_FOUND);
    return atom;
}

// Success returns 0 and failure returns the atom itself.
ATOM WINAPI GlobalDeleteAtom(ATOM atom) {
    std::lock_guard guard(A().lock);
    auto it = A().entries.find(atom);
    if (it == A().entries.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    if (--it->second.references == 0) A().entries.erase(it);
    return 0;
}

UINT WINAPI GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size) {
    std::lock_guard guard(A().lock);
    auto it = A().entries.find(atom);
    if (it == A().entries.end() || !buffer || size <= 0) {
        SetLastError(it == A().entries.end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string& name = it->second.name;
    // Leaves room for the terminator and cuts longer names short; a size of 1 yields just the
    // terminator.
    size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    memcpy(buffer, name.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return static_cast<UINT>(n);
}
}

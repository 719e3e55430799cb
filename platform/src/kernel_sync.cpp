// Events, mutexes and semaphores, their names, and the waits on any waitable object. All state
// changes happen under the dispatcher lock, so a wait-all takes its objects in one step. Names
// live in one process-local namespace shared by the three kinds; a name lasts as long as some
// handle or waiter holds its object.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel_dispatch.h"
#include "security_internal.h"

namespace plat {
namespace {

using kernel::DispatchMutex;

struct EventObject : kernel::Waitable {
    bool manualReset = false;
    bool signalled = false;
    bool accessListed = false;  // created with an access list: opens get only what it grants
    DWORD rights = 0;

    bool IsSignalled(DWORD) const override { return signalled; }
    bool Acquire(DWORD) override {
        if (!manualReset) signalled = false;
        return false;
    }
};

struct MutexObject;

// The mutexes a thread owns, so that its exit abandons them: the next waiter then gets
// WAIT_ABANDONED instead of waiting forever for an owner that is gone.
struct OwnedMutexes {
    DWORD thread = 0;
    std::vector<std::weak_ptr<MutexObject>> mutexes;
    ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

struct MutexObject : kernel::Waitable, std::enable_shared_from_this<MutexObject> {
    DWORD owner = 0;
    DWORD recursion = 0;
    bool abandoned = false;

    bool IsSignalled(DWORD thread) const override { return owner == 0 || owner == thread; }
    bool Acquire(DWORD thread) override {
        if (owner == 0) {
            owner = thread;
            t_owned.thread = thread;
            t_owned.mutexes.push_back(weak_from_this());
        }
        ++recursion;
        const bool wasAbandoned = abandoned;
        abandoned = false;
        return wasAbandoned;
    }
};

OwnedMutexes::~OwnedMutexes() {
    std::lock_guard lock(DispatchMutex());
    for (auto& weak : mutexes) {
        if (auto mutex = weak.lock(); mutex && mutex->owner == thread) {
            mutex->owner = 0;
            mutex->recursion = 0;
            mutex->abandoned = true;
        }
    }
    kernel::WakeWaitsLocked();
}

struct SemaphoreObject : kernel::Waitable {
    LONG count = 0;
    LONG maximum = 0;

    bool IsSignalled(DWORD) const override { return count > 0; }
    bool Acquire(DWORD) override {
        --count;
        return false;
    }
};

// Guarded by the dispatcher lock. Entries whose object is gone are swept now and then.
std::unordered_map<std::u16string, std::weak_ptr<kernel::Waitable>> g_names;

// Creates an object of kind T, or opens the live object of that name. Sets the last error
// as CreateEventW and its kin do: ERROR_ALREADY_EXISTS for an opened object, 0 for a new one.
template <class T, class Init>
HANDLE CreateNamed(LPCWSTR name, Init init) {
    std::shared_ptr<T> object;
    bool existed = false;
    if (name) {
        const auto bounded = BoundedWide(name, MAX_PATH);
        if (!bounded) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        std::u16string key(*bounded);
        std::lock_guard lock(DispatchMutex());
        if (auto it = g_names.find(key); it != g_names.end()) {
            if (auto existing = it->second.lock()) {
                object = std::dynamic_pointer_cast<T>(existing);
                if (!object) {  // the name belongs to another kind of object
                    SetLastError(ERROR_INVALID_HANDLE);
                    return nullptr;
                }
                existed = true;
            }
        }
        if (!object) {
            if (g_names.size() >= 64)
                std::erase_if(g_names, [](const auto& entry) { return entry.second.expired(); });
            object = std::make_shared<T>();
            init(*object);
            g_names[std::move(key)] = object;
        }
    } else {
        object = std::make_shared<T>();
        std::lock_guard lock(DispatchMutex());
        init(*object);
    }
    HANDLE handle = InsertHandle(std::move(object));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

template <class T>
std::shared_ptr<T> Lookup(HANDLE handle) {
    auto object = LookupHandleAs<T>(handle);
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

void ResetNames() {
    std::lock_guard lock(DispatchMutex());
    g_names.clear();
}

struct Registrar {
    Registrar() { RegisterReset(&ResetNames); }
} g_registrar;

// The live object of a name; NULL, with the last error set, for no name, a name too long or
// one that names nothing.
std::shared_ptr<kernel::Waitable> FindNamedObject(LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto bounded = BoundedWide(name, MAX_PATH);
    if (!bounded) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::shared_ptr<kernel::Waitable> existing;
    {
        std::lock_guard lock(DispatchMutex());
        if (auto it = g_names.find(std::u16string(*bounded)); it != g_names.end())
            existing = it->second.lock();
    }
    if (!existing) SetLastError(ERROR_FILE_NOT_FOUND);
    return existing;
}

}  // namespace
}  // namespace plat

using namespace plat;

extern "C" {

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                           LPCWSTR name) {
    return CreateNamed<EventObject>(name, [&](EventObject& event) {
        event.manualReset = manualReset != FALSE;
        event.signalled = initialState != FALSE;
        event.accessListed = AccessListRights(attributes, &event.rights);
    });
}

// An event created with an access list opens only for the rights the list grants; the handle
// then may wait on and change the event as any other.
HANDLE WINAPI OpenEventW(DWORD access, BOOL, LPCWSTR name) {
    const std::shared_ptr<kernel::Waitable> existing = FindNamedObject(name);
    if (!existing) return nullptr;
    auto event = std::dynamic_pointer_cast<EventObject>(existing);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (event->accessListed && (access & ~event->rights) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return InsertHandle(std::move(event));
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    const std::shared_ptr<kernel::Waitable> existing = FindNamedObject(name);
    if (!existing) return nullptr;
    auto mutex = std::dynamic_pointer_cast<MutexObject>(existing);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return InsertHandle(std::move(mutex));
}

BOOL WINAPI SetEvent(HANDLE handle) {
    auto event = Lookup<EventObject>(handle);
    if (!event) return FALSE;
    std::lock_guard lock(DispatchMutex());
    event->signalled = true;
    kernel::WakeWaitersOfLocked(*event);
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE handle) {
    auto event = Lookup<EventObject>(handle);
    if (!event) return FALSE;
    std::lock_guard lock(DispatchMutex());
    event->signalled = false;
    return TRUE;
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    const DWORD me = GetCurrentThreadId();
    // An existing mutex is opened as it is: the initial-owner request applies to a new one only.
    return CreateNamed<MutexObject>(name, [&](MutexObject& mutex) {
        if (initialOwner) mutex.Acquire(me);
    });
}

BOOL WINAPI ReleaseMutex(HANDLE handle) {
    auto mutex = Lookup<MutexObject>(handle);
    if (!mutex) return FALSE;
    std::lock_guard lock(DispatchMutex());
    if (mutex->owner == 0 || mutex->owner != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->recursion == 0) {
        mutex->owner = 0;
        std::erase_if(t_owned.mutexes, [&](const auto& weak) {
            auto owned = weak.lock();
            return !owned || owned == mutex;
        });
        kernel::WakeWaitersOfLocked(*mutex);
    }
    return TRUE;
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount,
                               LPCWSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<SemaphoreObject>(name, [&](SemaphoreObject& semaphore) {
        semaphore.count = initialCount;
        semaphore.maximum = maximumCount;
    });
}

BOOL WINAPI ReleaseSemaphore(HANDLE handle, LONG releaseCount, LPLONG previousCount) {
    auto semaphore = Lookup<SemaphoreObject>(handle);
    if (!semaphore) return FALSE;
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(DispatchMutex());
    if (static_cast<LONGLONG>(semaphore->count) + releaseCount > semaphore->maximum) {
        SetLastError(ERROR_TOO_MANY_POSTS);  // the count stays as it was
        return FALSE;
    }
    if (previousCount) *previousCount = semaphore->count;
    semaphore->count += releaseCount;
    kernel::WakeWaitersOfLocked(*semaphore);
    return TRUE;
}

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                    DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The waiter holds its own references: a CloseHandle during the wait cannot free them.
    std::vector<std::shared_ptr<kernel::Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandleAs<kernel::Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
            SetLastError(
                ERROR_INVALID_PARAMETER);  // Windows refuses one object twice in a wait-all
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    if (milliseconds != 0) {
        for (auto& object : objects)
            object->BeforeBlocking();
    }
    const DWORD me = GetCurrentThreadId();
    DWORD result = WAIT_TIMEOUT;
    auto ready = [&] {
        if (waitAll) {
            for (auto& object : objects) {
                if (!object->IsSignalled(me)) return false;
            }
            result = WAIT_OBJECT_0;
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->Acquire(me) && result == WAIT_OBJECT_0)
                    result = WAIT_ABANDONED_0 + i;
            }
            return true;
        }
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->IsSignalled(me)) {
                result = (objects[i]->Acquire(me) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                return true;
            }
        }
        return false;
    };
    std::unique_lock lock(DispatchMutex());
    for (auto& object : objects)
        ++object->waiters;
    const bool satisfied = kernel::WaitLocked(lock, milliseconds, ready);
    for (auto& object : objects)
        --object->waiters;
    return satisfied ? result : WAIT_TIMEOUT;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    if (milliseconds != 0) return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
    // A look at one object that does not wait, the common poll of a change notification, asks
    // it once under the dispatcher lock: nothing can wake or see it in between.
    const auto waitable = LookupHandleAs<kernel::Waitable>(object);
    if (!waitable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const DWORD me = GetCurrentThreadId();
    std::lock_guard lock(DispatchMutex());
    if (!waitable->IsSignalled(me)) return WAIT_TIMEOUT;
    return waitable->Acquire(me) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
}

}  // extern "C"

// Impersonation in the spooler: the layer runs everything under one identity, so stepping out
// and back changes nothing but is recorded, in order, for the tests of who asked what as whom.
#include <mutex>

#include "plat/machine.h"
#include "plat/services.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/spooler_impersonation.h"

namespace plat {
namespace {

struct Record {
    std::mutex lock;
    std::vector<std::string> calls;
};

Record& R() {
    static auto* record = new Record;
    return *record;
}

void Reset() {
    std::lock_guard guard(R().lock);
    R().calls.clear();
}

const struct Registrar {
    Registrar() { RegisterReset(Reset); }
} g_registrar;

// The client's token as the spooler hands it out: only a handle to give back.
struct ClientToken : KernelObject {};

void Add(const char* call) {
    std::lock_guard guard(R().lock);
    R().calls.push_back(call);
}

}  // namespace

std::vector<std::string> ImpersonationCalls() {
    std::lock_guard guard(R().lock);
    return R().calls;
}

}  // namespace plat

extern "C" {

HANDLE WINAPI RevertToPrinterSelf(void) {
    plat::Add("RevertToPrinterSelf");
    return plat::InsertHandle(std::make_shared<plat::ClientToken>());
}

BOOL WINAPI ImpersonatePrinterClient(HANDLE token) {
    plat::Add("ImpersonatePrinterClient");
    if (!plat::LookupHandleAs<plat::ClientToken>(token)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(token);
}
}

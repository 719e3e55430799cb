// The resource-module reference every entry point of vqprnui holds while it runs, so that the
// texts it may load stay loaded and the module is freed when the last running entry returns.
#pragma once

#include "core/services/sys_locks.h"

class ResourceReference {
  public:
    ResourceReference() { Sys_LoadResourceModule(); }
    ~ResourceReference() { Sys_ReleaseResourceModule(); }
    ResourceReference(const ResourceReference&) = delete;
    ResourceReference& operator=(const ResourceReference&) = delete;
};

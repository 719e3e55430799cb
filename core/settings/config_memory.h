// The per-model configuration an open reads (the special settings, the DEVMODE field map and,
// with them, the trace configuration) kept process-wide while the driver folder they come from
// is unchanged, so that the many opens of one call read the files once.
#pragma once

struct ModelHandle;

// The open's configuration step: attaches the special settings and the field map of the model's
// configuration file to the handle and re-reads the trace configuration, from the files or, as
// long as the driver folder has not changed since they were read, from copies of what they gave.
void Mcm_AttachModelConfig(ModelHandle* handle);
// Drops what is kept (tests that count fresh reads).
void Mcm_Forget();
// Configurations attached from what was kept, since the process started.
unsigned long Mcm_Recalled();

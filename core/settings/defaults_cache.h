// The process-wide memory of complete default fills. A fill depends on the model's two files, the
// resource libraries they name, the per-model configuration, the driver's resource texts, a few
// facts of the machine and the printer name; a kept fill is handed out only while every one of
// them is the same again, so it gives what a fresh fill would.
#pragma once

#include <windows.h>

#include "core/services/folder_epoch.h"

struct ModelHandle;

// The fill itself, as Ddm_FillDefaults defines it.
using DefaultsFill = int (*)(ModelHandle* model, void* container, void* printerRecord,
                             const WCHAR* printerName);

// Answers what `fill` answers for these inputs: from the memory where it holds them, else from
// `fill`, whose complete result it then keeps.
int Dfc_Fill(ModelHandle* model, void* container, void* printerRecord, const WCHAR* printerName,
             DefaultsFill fill);
// Within one entry point's call the machine facts, the driver's resource texts, the model's
// resource libraries and the driver folder are looked at once: the call takes them as they were
// at its first look.
class DefaultsCallScope {
  public:
    DefaultsCallScope();
    ~DefaultsCallScope();
    DefaultsCallScope(const DefaultsCallScope&) = delete;
    DefaultsCallScope& operator=(const DefaultsCallScope&) = delete;

  private:
    FolderEpochScope folder_;
};
// Drops every kept fill (tests that count fresh fills).
void Dfc_Forget();
// Fills answered from the memory since the process started.
unsigned long Dfc_Recalled();

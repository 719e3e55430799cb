// The model files kept process-wide: a file that lies in the driver folder is answered from the
// bytes last read of it while the folder is unchanged, as a fresh read would answer it.
#pragma once

#include <windows.h>

#include <memory>

namespace mdl {
class ModelIndex;
}

// Reads a whole file into a block of its own (0, 1, 4 as mdlp::ReadWholeFile answers), from the
// memory where it holds the file, and on success indexes the bytes read into `index`: a file kept
// keeps its index too, so that an open of an unchanged file does not walk it again.
int Mfm_ReadWholeFile(const WCHAR* path, DWORD maxBytes, std::shared_ptr<const BYTE[]>* bytes,
                      DWORD* length, mdl::ModelIndex* index);
// Drops every kept file (tests that count fresh reads).
void Mfm_Forget();
// Reads answered from the memory since the process started.
unsigned long Mfm_Recalled();

/*
 * Accepts only non-null file names that Dpf_AllowedPath approves; null is refused first.
 */
#include "ui/library/doc_prop_file.h"

#include <string>

#include "ddm/shared/driver_data_path.h"

bool Ui_IsOwnDocPropFile(const WCHAR* fileName) {
    std::u16string full;
    return fileName && Dpf_AllowedPath(fileName, &full);
}

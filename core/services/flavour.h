// The values in which the two driver libraries' builds of the core differ. This header is the
// one place that looks at the build flavour; everything else reads these constants.
#pragma once

#include <windows.h>

namespace flavour {

#if defined(VQ_FLAVOUR_PRNUI)
inline constexpr bool kIsRenderer = false;
inline constexpr int kLockSlotCount = 7;
inline constexpr int kSlotModelFile = 0;
inline constexpr int kSlotModule = 1;
inline constexpr int kSlotFirstUse = 3;  // the first use of document properties without a sheet
inline constexpr int kSlotPjlDate = 4;
inline constexpr int kSlotOsVersion = 5;
inline constexpr int kSlotCountry = 6;
inline constexpr UINT kResourceLanguageStringId = 5146;
inline constexpr const WCHAR* kTraceLogName = u"\\DDI_PRNUI_TRACE_LOG.txt";
#elif defined(VQ_FLAVOUR_RENDER)
inline constexpr bool kIsRenderer = true;
inline constexpr int kLockSlotCount = 9;
inline constexpr int kSlotModelFile = 0;
inline constexpr int kSlotModule = 1;
inline constexpr int kSlotTempFileLog = 2;
inline constexpr int kSlotFontSubstitution = 3;
inline constexpr int kSlotBitReversal = 4;
inline constexpr int kSlotDictionary = 5;
inline constexpr int kSlotPjlDate = 6;
inline constexpr int kSlotOsVersion = 7;
inline constexpr int kSlotCountry = 8;
inline constexpr UINT kResourceLanguageStringId = 17;
inline constexpr const WCHAR* kTraceLogName = u"\\DDI_UM_TRACE_LOG.txt";
#else
#error "the core is built as VQ_FLAVOUR_PRNUI or VQ_FLAVOUR_RENDER"
#endif

// Ids of the library's own string table.
inline constexpr UINT kDictionaryFileStringId = 32766;
inline constexpr UINT kResourceModuleStringId = 32767;

}  // namespace flavour

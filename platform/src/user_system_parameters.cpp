// System parameters: the frame metrics of a 96 dpi screen with Windows' default fonts, fixed so
// that dialogs lay out the same on every machine.
#include <algorithm>
#include <cstring>
#include <string>

#include "win/errors.h"
#include "win/gdi.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace {

LOGFONTW Font(const char16_t* face, LONG height) {
    LOGFONTW font = {};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    std::copy(face, face + std::char_traits<char16_t>::length(face), font.lfFaceName);
    return font;
}

}  // namespace

extern "C" BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, PVOID value, UINT) {
    if (action != SPI_GETNONCLIENTMETRICS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* metrics = static_cast<NONCLIENTMETRICSW*>(value);
    // Callers built before the padded border pass the shorter size.
    const UINT size = metrics ? metrics->cbSize : 0;
    constexpr UINT kShortSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    if (!metrics || (size != sizeof(NONCLIENTMETRICSW) && size != kShortSize) || param != size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    NONCLIENTMETRICSW fixed = {};
    fixed.cbSize = size;
    fixed.iBorderWidth = 1;
    fixed.iScrollWidth = 17;
    fixed.iScrollHeight = 17;
    fixed.iCaptionWidth = 22;
    fixed.iCaptionHeight = 22;
    fixed.lfCaptionFont = Font(u"Segoe UI", -12);
    fixed.iSmCaptionWidth = 22;
    fixed.iSmCaptionHeight = 22;
    fixed.lfSmCaptionFont = Font(u"Segoe UI", -12);
    fixed.iMenuWidth = 19;
    fixed.iMenuHeight = 19;
    fixed.lfMenuFont = Font(u"Segoe UI", -12);
    fixed.lfStatusFont = Font(u"Segoe UI", -12);
    fixed.lfMessageFont = Font(u"Segoe UI", -12);
    fixed.iPaddedBorderWidth = 4;
    std::memcpy(metrics, &fixed, size);
    return TRUE;
}

// The Main page's settings summaries in words: the paper summary (the paper and its source, and
// the sources of the cover, back cover and inserted sheets or of the installed-option paper) and
// the layout summary (paper input, output size and layout, the paper pair of booklet-like
// layouts and the finishing), both built from the model's value names and resource strings.
#pragma once

#include <windows.h>

#include <string>

#include "ui/sheet/message_context.h"

inline constexpr int kPaperSummaryControl = 3854;
inline constexpr int kSummaryPieceChars = 127;
inline constexpr int kLayoutSummaryBytes = 510;

// 1 when control 3854 was set; a line that fails leaves the control as it was.
int Pg_SummaryPaperText(MessageContext* context);
// 1 when the layout summary was written into `buffer` (`*remaining` bytes, less each text's).
int Pg_SummaryLayoutText(MessageContext* context, WCHAR* buffer, int* remaining);

// Line kinds 1-5: the paper; the cover, back cover and inserted sheets (404-406); the
// installed-option paper (332).
int Pg_SummaryLine(int kind, MessageContext* context, BYTE* settings, BYTE* printerData,
                   WCHAR** text, int withHeader);
int Pg_SummarySourceDetail(int kind, MessageContext* context, BYTE* settings, WCHAR** text,
                           int maximumChars);
int Pg_SummarySourceParts(LONG source, MessageContext* context, BYTE* settings,
                          std::u16string* first, std::u16string* second);
// Appends `part`, with ", " before it when a part was already appended (`*state` nonzero).
int Pg_SummaryAppendPart(std::u16string* text, const std::u16string& part, int* state);
// 0 when the text does not fit: nothing or less than nothing would remain.
int Pg_SummaryAppend(WCHAR* buffer, const WCHAR* text, int* remaining);

// Stand-ins for the settings summaries the Main page shows, until their own work replaces this
// file: the paper summary leaves its control empty and the layout summary writes nothing.
#include "ui/pages/main_page.h"

int Pg_SummaryPaperText(MessageContext* context) {
    if (!context) return 0;
    SetDlgItemTextW(Sht_GetContextWindow(context), 3854, u"");
    return 1;
}

int Pg_SummaryLayoutText(MessageContext* context, WCHAR* buffer, int* remainingBytes) {
    if (!context || !buffer || !remainingBytes) return 0;
    buffer[0] = 0;
    return 0;
}

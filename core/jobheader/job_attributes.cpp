// Job attributes and fax destination lines of the job header: none are produced yet, and the
// header's bytes are the same as if the model asked for none.
#include "core/jobheader/job_attributes.h"

int Pjl_WriteJobAttributes(PjlWriterState*, PjlOut, const WCHAR*) {
    return 0;
}

int Pjl_WriteFaxDestinations(const PjlJobContext*, ModelFile*, ModelFile*, PjlOut, const WCHAR*) {
    return 0;
}

void Pjl_ReleaseHelperLibrary(PjlWriterState* state) {
    if (state && state->helper) {
        FreeLibrary(state->helper);
        state->helper = nullptr;
    }
}

// A stand-in for the Windows printer-UI library as the host detection reads it: a code module
// that only carries the two sheet titles in its string table. Tests install it as printui.dll.
extern "C" int vq_printui_stand_in() {
    return 0;
}

// The graphics engine as a printer driver meets it: the records GDI and the driver exchange
// (driver enable data, the entry table, GDIINFO, DEVINFO, surfaces and the drawing objects)
// with their Windows layouts, and the engine services the driver calls. The drawing objects
// are built by the engine (plat/gdi_objects.h); the driver only reads their public part.
#pragma once

#include "win/devmode.h"
#include "win/types.h"

typedef ULONG FLONG;
typedef LONG FIX;
typedef ULONG HGLYPH;
typedef ULONG ROP4;
typedef ULONG MIX;
typedef ULONG IDENT;
typedef LONG LDECI4;
typedef float FLOATL;
typedef HANDLE HSURF;
typedef HANDLE HDEV;
typedef HANDLE DHSURF;
typedef HANDLE DHPDEV;
typedef void(WINAPI* PFN)(void);

// Engine versions: the renderer answers the lowest it runs on, GDI passes its own.
#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100

// Positions of the entry points in the engine's dispatch, as DRVFN.iFunc names them.
#define INDEX_DrvEnablePDEV 0
#define INDEX_DrvCompletePDEV 1
#define INDEX_DrvDisablePDEV 2
#define INDEX_DrvEnableSurface 3
#define INDEX_DrvDisableSurface 4
#define INDEX_DrvResetPDEV 7
#define INDEX_DrvRealizeBrush 12
#define INDEX_DrvStrokePath 14
#define INDEX_DrvFillPath 15
#define INDEX_DrvStrokeAndFillPath 16
#define INDEX_DrvBitBlt 18
#define INDEX_DrvCopyBits 19
#define INDEX_DrvStretchBlt 20
#define INDEX_DrvTextOut 23
#define INDEX_DrvEscape 24
#define INDEX_DrvQueryFont 26
#define INDEX_DrvQueryFontTree 27
#define INDEX_DrvQueryFontData 28
#define INDEX_DrvSendPage 32
#define INDEX_DrvStartPage 33
#define INDEX_DrvEndDoc 34
#define INDEX_DrvStartDoc 35
#define INDEX_DrvGetGlyphMode 37
#define INDEX_DrvQueryAdvanceWidths 53
#define INDEX_DrvStretchBltROP 69
#define INDEX_LAST 89

#define DRVQUERY_USERMODE 1
#define HS_DDI_MAX 6

// GDIINFO values.
#define DT_RASPRINTER 2
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_24BPP 6
#define HT_FLAG_HAS_BLACK_DYE 0x00000002

// DEVINFO.flGraphicsCaps.
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_DONTJOURNAL 0x00002000

// Bitmap formats, surface types and the top-down flag of SURFOBJ.fjBitmap.
#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define STYPE_BITMAP 0
#define STYPE_DEVICE 1

// Drawing calls a surface hands to its driver (EngAssociateSurface).
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_TEXTOUT 0x00000008
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_COPYBITS 0x00000400
#define HOOK_STRETCHBLTROP 0x00002000

// Palette modes.
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

// CLIPOBJ.
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_COMPLEX 3
#define TC_RECTANGLES 4
#define TC_PATHOBJ 2
// Rectangle enumeration of a clip (CLIPOBJ_cEnumStart): the kind of record and the order.
#define CT_RECTANGLES 0
#define CD_RIGHTDOWN 0
#define CD_LEFTDOWN 1
#define CD_RIGHTUP 2
#define CD_LEFTUP 3
#define CD_ANY 4

// PATHOBJ.fl and PATHDATA.flags.
#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
#define PD_BEZIERS 0x00000010

// Fill modes of DrvFillPath.
#define FP_ALTERNATEMODE 1
#define FP_WINDINGMODE 2

// LINEATTRS.
#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define JOIN_ROUND 0
#define JOIN_BEVEL 1
#define JOIN_MITER 2
#define ENDCAP_ROUND 0
#define ENDCAP_SQUARE 1
#define ENDCAP_BUTT 2

// XLATEOBJ.flXlate.
#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
// What XLATEOBJ_cGetPalette hands out.
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTBITFIELDS 3
#define XO_SRCBITFIELDS 4

// FONTOBJ.flFontType, STROBJ.flAccel and the glyph modes of DrvGetGlyphMode.
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define SO_HORIZONTAL 0x00000002
#define FO_HGLYPHS 0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ 2

// Font-tree questions of DrvQueryFontTree.
#define QFT_KERNPAIRS 2
#define QFT_GLYPHSET 3

// The raster operation of a plain copy (source into destination), the mix of a plain
// foreground colour, and the stretch mode that drops or repeats pixels.
#define ROP4_SRCCOPY 0xCCCC
#define R2_COPYPEN 13
#define COLORONCOLOR 3

#define QUERYESCSUPPORT 8
#define FD_ERROR 0xFFFFFFFF

typedef struct _POINTFIX {
    FIX x;
    FIX y;
} POINTFIX, *PPOINTFIX;

typedef struct _RECTFX {
    FIX xLeft;
    FIX yTop;
    FIX xRight;
    FIX yBottom;
} RECTFX, *PRECTFX;

typedef struct _DRVFN {
    ULONG iFunc;
    PFN pfn;
} DRVFN, *PDRVFN;

typedef struct tagDRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;

typedef struct _CIECHROMA {
    LDECI4 x;
    LDECI4 y;
    LDECI4 Y;
} CIECHROMA;

typedef struct _COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LDECI4 RedGamma;
    LDECI4 GreenGamma;
    LDECI4 BlueGamma;
    LDECI4 MagentaInCyanDye;
    LDECI4 YellowInCyanDye;
    LDECI4 CyanInMagentaDye;
    LDECI4 YellowInMagentaDye;
    LDECI4 CyanInYellowDye;
    LDECI4 MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;

typedef struct _GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;

typedef struct tagDEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;

typedef struct _SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
} SURFOBJ;

typedef struct _CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
} CLIPOBJ;

typedef struct _ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
} ENUMRECTS;

typedef struct _PATHOBJ {
    FLONG fl;
    ULONG cCurves;
} PATHOBJ;

typedef struct _PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;

typedef struct _BRUSHOBJ {
    ULONG iSolidColor;
    PVOID pvRbrush;
    FLONG flColorType;
} BRUSHOBJ;

typedef struct _XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
} XLATEOBJ;

typedef struct _XFORMOBJ {
    ULONG ulReserved;
} XFORMOBJ;

typedef struct _FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;
    PVOID pvProducer;
} FONTOBJ;

typedef union _GLYPHDEF GLYPHDEF;
typedef struct _GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;

typedef struct _STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
} STROBJ;

typedef union _FLOAT_LONG {
    FLOATL e;
    LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

typedef struct _XFORML {
    FLOATL eM11, eM12, eM21, eM22, eDx, eDy;
} XFORML, *PXFORML;
#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3

typedef struct _LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    FLOATL eMiterLimit;
    ULONG cstyle;
    PFLOAT_LONG pstyle;
    FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

typedef struct _WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
} WCRUN, *PWCRUN;

typedef struct _FD_GLYPHSET {
    ULONG cjThis;
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];
} FD_GLYPHSET, *PFD_GLYPHSET;

typedef struct tagCOLORADJUSTMENT {
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
} COLORADJUSTMENT;

// Font records: the driver describes its device fonts in them and the engine reads them back.
typedef SHORT FWORD;
typedef SHORT FSHORT;
typedef LONG PTRDIFF;

typedef struct tagPANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
} PANOSE;

// Every dp field is a byte offset from the start of the record.
typedef struct _IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
#if defined(__LP64__)
    PVOID Align;
#endif
} IFIMETRICS, *PIFIMETRICS;

// The simulated faces of a font: offsets from the FONTSIM record to its FONTDIFF records.
typedef struct _FONTSIM {
    PTRDIFF dpBold;
    PTRDIFF dpItalic;
    PTRDIFF dpBoldItalic;
} FONTSIM;

typedef struct _FONTDIFF {
    BYTE jReserved1;
    BYTE jReserved2;
    BYTE jReserved3;
    BYTE bWeight;
    USHORT usWinWeight;
    FSHORT fsSelection;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    POINTL ptlCaret;
} FONTDIFF;

typedef struct _FD_KERNINGPAIR {
    WCHAR wcFirst;
    WCHAR wcSecond;
    FWORD fwdKern;
} FD_KERNINGPAIR;

typedef struct _POINTE {
    FLOATL x;
    FLOATL y;
} POINTE;

typedef struct _FD_XFORM {
    FLOATL eXX;
    FLOATL eXY;
    FLOATL eYX;
    FLOATL eYY;
} FD_XFORM;

typedef struct _FD_DEVICEMETRICS {
    FLONG flRealizedType;
    POINTE pteBase;
    POINTE pteSide;
    LONG lD;
    FIX fxMaxAscender;
    FIX fxMaxDescender;
    POINTL ptlUnderline1;
    POINTL ptlStrikeOut;
    POINTL ptlULThickness;
    POINTL ptlSOThickness;
    ULONG cxMax;
    ULONG cyMax;
    ULONG cjGlyphMax;
    FD_XFORM fdxQuantized;
    LONG lNonLinearExtLeading;
    LONG lNonLinearIntLeading;
    LONG lNonLinearMaxCharWidth;
    LONG lNonLinearAvgCharWidth;
    LONG lMinA;
    LONG lMinC;
    LONG lMinD;
    LONG alReserved[1];
} FD_DEVICEMETRICS;

typedef struct _POINTQF {
    LARGE_INTEGER x;
    LARGE_INTEGER y;
} POINTQF;

typedef union _GLYPHDEF {
    struct _GLYPHBITS* pgb;
    PATHOBJ* ppo;
} GLYPHDEF;

typedef struct _GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
} GLYPHDATA;

// IFIMETRICS.flInfo, fsSelection, the font object's simulations and the query modes.
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_CONSTANT_WIDTH 0x00001000
#define FM_INFO_NOT_CONTIGUOUS 0x00002000
#define FM_INFO_RIGHT_HANDED 0x00080000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define QFD_GLYPHANDBITMAP 1
#define QFD_MAXEXTENTS 3
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1
#define XF_LTOL 0
#define XF_INV_LTOL 1
#define XF_LTOFX 2
#define XF_INV_FXTOL 3
#define PAN_FAMILY_SCRIPT 3
#define PAN_FAMILY_DECORATIVE 4
#define PAN_NO_FIT 1
#define PAN_SERIF_NORMAL_SANS 11
#define PAN_PROP_MONOSPACED 9

// Layouts that do not depend on the pointer width.
static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16);
static_assert(sizeof(CIECHROMA) == 12 && sizeof(COLORINFO) == 120);
static_assert(offsetof(COLORINFO, AlignmentWhite) == 72 && offsetof(COLORINFO, RedGamma) == 84);
static_assert(offsetof(COLORINFO, MagentaInYellowDye) == 116);
static_assert(offsetof(GDIINFO, flTextCaps) == 48 && offsetof(GDIINFO, ulAspectXY) == 72);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ciDevice) == 108 && offsetof(GDIINFO, ulDevicePelsDPI) == 228);
static_assert(offsetof(GDIINFO, ulHTPatternSize) == 236 && offsetof(GDIINFO, flHTFlags) == 244);
static_assert(offsetof(GDIINFO, cyHTPat) == 276 && offsetof(GDIINFO, pHTPatA) == 280);
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4 && offsetof(DEVINFO, lfAnsiVarFont) == 96);
static_assert(offsetof(DEVINFO, lfAnsiFixFont) == 188 && offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, iDitherFormat) == 284 && offsetof(DEVINFO, cxDither) == 288);
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, rclBounds) == 4);
static_assert(offsetof(CLIPOBJ, iDComplexity) == 20 && offsetof(CLIPOBJ, fjOptions) == 23);
static_assert(sizeof(PATHOBJ) == 8 && sizeof(XFORMOBJ) == 4);
static_assert(sizeof(ENUMRECTS) == 20 && offsetof(ENUMRECTS, arcl) == 4);
static_assert(offsetof(FONTOBJ, flFontType) == 12 && offsetof(FONTOBJ, iTTUniq) == 16);
static_assert(offsetof(STROBJ, ulCharInc) == 8 && offsetof(STROBJ, rclBkGround) == 12);
static_assert(offsetof(LINEATTRS, elWidth) == 12 && offsetof(LINEATTRS, cstyle) == 20);
static_assert(sizeof(FLOAT_LONG) == 4 && offsetof(WCRUN, cGlyphs) == 2);
static_assert(sizeof(XFORML) == 24);
static_assert(sizeof(COLORADJUSTMENT) == 24 && offsetof(COLORADJUSTMENT, caContrast) == 16);
static_assert(offsetof(FD_GLYPHSET, cRuns) == 12 && offsetof(FD_GLYPHSET, awcrun) == 16);
static_assert(sizeof(PANOSE) == 10 && offsetof(IFIMETRICS, dpFontSim) == 24);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44 && offsetof(IFIMETRICS, flInfo) == 48);
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 &&
              offsetof(IFIMETRICS, chFirstChar) == 108);
static_assert(offsetof(IFIMETRICS, wcFirstChar) == 112 && offsetof(IFIMETRICS, ptlBaseline) == 120);
static_assert(offsetof(IFIMETRICS, rclFontBox) == 144 && offsetof(IFIMETRICS, achVendId) == 160);
static_assert(offsetof(IFIMETRICS, cKerningPairs) == 164 && offsetof(IFIMETRICS, panose) == 172);
static_assert(sizeof(FONTSIM) == 12 && sizeof(FONTDIFF) == 20 &&
              offsetof(FONTDIFF, ptlCaret) == 12);
static_assert(sizeof(FD_KERNINGPAIR) == 6 && sizeof(FD_DEVICEMETRICS) == 124);
static_assert(offsetof(FD_DEVICEMETRICS, fdxQuantized) == 76);
static_assert(offsetof(FD_DEVICEMETRICS, lNonLinearExtLeading) == 92);
#if defined(__LP64__)
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8);
static_assert(sizeof(GDIINFO) == 320 && offsetof(GDIINFO, flShadeBlend) == 304);
static_assert(offsetof(GDIINFO, ulPhysicalPixelGamma) == 312);
static_assert(sizeof(DEVINFO) == 312 && offsetof(DEVINFO, hpalDefault) == 296);
static_assert(offsetof(DEVINFO, flGraphicsCaps2) == 304);
static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, sizlBitmap) == 32);
static_assert(offsetof(SURFOBJ, cjBits) == 40 && offsetof(SURFOBJ, pvBits) == 48);
static_assert(offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iBitmapFormat) == 72);
static_assert(offsetof(SURFOBJ, iType) == 76 && offsetof(SURFOBJ, fjBitmap) == 78);
static_assert(sizeof(PATHDATA) == 16 && offsetof(PATHDATA, pptfx) == 8);
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8);
static_assert(offsetof(BRUSHOBJ, flColorType) == 16);
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, cEntries) == 12);
static_assert(offsetof(XLATEOBJ, pulXlate) == 16);
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, iFile) == 24);
static_assert(offsetof(FONTOBJ, sizLogResPpi) == 32 && offsetof(FONTOBJ, ulStyleSize) == 40);
static_assert(offsetof(FONTOBJ, pvConsumer) == 48 && offsetof(FONTOBJ, pvProducer) == 56);
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, pgdf) == 8);
static_assert(offsetof(GLYPHPOS, ptl) == 16);
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, pgp) == 32);
static_assert(offsetof(STROBJ, pwszOrg) == 40);
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24);
static_assert(offsetof(LINEATTRS, elStyleState) == 32);
static_assert(sizeof(WCRUN) == 16 && offsetof(WCRUN, phg) == 8);
static_assert(sizeof(FD_GLYPHSET) == 32);
static_assert(sizeof(IFIMETRICS) == 192);
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, hg) == 8);
static_assert(offsetof(GLYPHDATA, rclInk) == 32 && offsetof(GLYPHDATA, ptqD) == 48);
#else
static_assert(sizeof(IFIMETRICS) == 184);
static_assert(sizeof(DRVFN) == 8 && sizeof(DRVENABLEDATA) == 12);
static_assert(sizeof(GDIINFO) == 304 && sizeof(DEVINFO) == 300);
static_assert(sizeof(SURFOBJ) == 52 && offsetof(SURFOBJ, lDelta) == 36);
static_assert(sizeof(PATHDATA) == 12 && sizeof(BRUSHOBJ) == 12 && sizeof(XLATEOBJ) == 20);
static_assert(sizeof(FONTOBJ) == 44 && sizeof(GLYPHPOS) == 16 && sizeof(STROBJ) == 36);
static_assert(sizeof(LINEATTRS) == 32 && sizeof(WCRUN) == 8 && sizeof(FD_GLYPHSET) == 24);
#endif

// The graphics DDI entry points as GDI calls them through a driver's DRVFN table.
typedef BOOL(WINAPI* PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef void(WINAPI* PFN_DrvDisableDriver)(void);
typedef BOOL(WINAPI* PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                             PDWORD pcbNeeded);
typedef DHPDEV(WINAPI* PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                          HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                          ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                          LPWSTR pwszDeviceName, HANDLE hDriver);
typedef BOOL(WINAPI* PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef void(WINAPI* PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef void(WINAPI* PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF(WINAPI* PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void(WINAPI* PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL(WINAPI* PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL(WINAPI* PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL(WINAPI* PFN_DrvSendPage)(SURFOBJ* pso);
typedef BOOL(WINAPI* PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef ULONG(WINAPI* PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                     PVOID pvOut);
typedef ULONG(WINAPI* PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ* pfo);
typedef BOOL(WINAPI* PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                    CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                                    POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
typedef BOOL(WINAPI* PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                        CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                        POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                        POINTL* pptlMask, ULONG iMode);
typedef BOOL(WINAPI* PFN_DrvStretchBltROP)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                           CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                           POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                           POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo,
                                           DWORD rop4);
typedef BOOL(WINAPI* PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                      XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
typedef BOOL(WINAPI* PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                     RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                     BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
typedef BOOL(WINAPI* PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                        BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                        MIX mix);
typedef BOOL(WINAPI* PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                      POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
typedef BOOL(WINAPI* PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco,
                                               XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                               LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                               POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
typedef BOOL(WINAPI* PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                          SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
typedef PIFIMETRICS(WINAPI* PFN_DrvQueryFont)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                              ULONG_PTR* pid);
typedef PVOID(WINAPI* PFN_DrvQueryFontTree)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                            ULONG iMode, ULONG_PTR* pid);
typedef LONG(WINAPI* PFN_DrvQueryFontData)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                                           GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
typedef BOOL(WINAPI* PFN_DrvQueryAdvanceWidths)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode,
                                                HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);

extern "C" {

// The glyph set of `cChars` codes from `nFirstChar` in code page `nCodePage` (0: the ANSI code
// page): runs of consecutive Unicode values whose glyph handles are the codes themselves.
// One zero-filled global block, freed by the caller with GlobalFree; null on a bad count.
FD_GLYPHSET* WINAPI EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);

// A palette of `cColors` colours (PAL_INDEXED) or of a colour layout (PAL_RGB, PAL_BGR, or
// PAL_BITFIELDS with its masks).
HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                 FLONG flGreen, FLONG flBlue);
BOOL WINAPI EngDeletePalette(HPALETTE hpal);

// A surface the driver draws itself: `dhsurf` is the driver's own handle of it.
HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Ties a surface to the engine's device and says which drawing calls the driver takes.
BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL WINAPI EngDeleteSurface(HSURF hsurf);
// A bitmap the engine manages: rows of `lWidth` bytes (0: the 32-bit aligned row) over the
// caller's bits or the engine's own (always zero-filled); without BMF_TOPDOWN
// the first scan line is last in memory and the row stride is negative.
HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// The SURFOBJ of a surface or bitmap, valid until EngUnlockSurface; null for an unknown handle.
SURFOBJ* WINAPI EngLockSurface(HSURF hsurf);
void WINAPI EngUnlockSurface(SURFOBJ* pso);
// Fills a rectangle of an engine bitmap with a colour of its format.
BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
// The engine's own blt: the ROP4 over source, mask and solid brush, clipped. On a device
// surface the result reaches the device through its driver's DrvCopyBits.
BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                      BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
// The same with the source rectangle stretched (or shrunk) onto the target, nearest pixel in
// every mode; the mask lies over the source rectangle from `pptlMask`. A rectangle running
// backwards mirrors or flips the source.
BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                             XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                             RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                             BRUSHOBJ* pbo, DWORD rop4);

// Services of the drawing objects GDI hands a driver.
// Restarts the enumeration of a path's pieces.
void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The next piece; TRUE while more follow. The points stay valid while the path lives.
BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
// A new path of a complex clip's outline, freed with EngDeletePath; null when memory is short
// or the clip has no path.
PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
void WINAPI EngDeletePath(PATHOBJ* ppo);
// Starts the enumeration of a clip's region as rectangles (CT_RECTANGLES) in one of the CD_
// orders; answers their count, or 0xFFFFFFFF when it is above a nonzero `cLimit`.
ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                ULONG cLimit);
// The next rectangles, as many as the ENUMRECTS of `cj` bytes holds; TRUE while more follow.
BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// The RGB colour a solid brush was made of; 0xFFFFFFFF for any other brush.
ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);
// The driver's realization of a brush: a block of `cj` bytes that lives as long as the brush.
PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// A source colour (an index or a colour of the source layout) in the destination's layout.
ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// The red, green and blue masks of the source or destination layout (XO_SRCBITFIELDS,
// XO_DESTBITFIELDS): the entries written, at most `cPal`; 0 when the layout is indexed.
ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
// The transform and its kind (GX_).
ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
// Applies the transform (XF_LTOL, XF_LTOFX: to 28.4) or its inverse to `cPoints` points: POINTL
// in, POINTL or POINTFIX out. FALSE for a null object or a transform without inverse.
BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                 PVOID pvOut);
// The font's notional-to-device transform, and the metrics of its TrueType face (null for
// a device font, whose metrics are the driver's).
XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo);
IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo);
// Unicode to the ANSI code page, at most `cjMultiByte` bytes, no terminator added.
void WINAPI EngUnicodeToMultiByteN(LPSTR multiByte, ULONG cjMultiByte, ULONG* written,
                                   const WCHAR* unicode, ULONG cjUnicode);
}

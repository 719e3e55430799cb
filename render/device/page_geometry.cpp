// The document and output papers of a Pdev and the device page built from them. The document
// paper is found from the DEVMODE's fields (form name, paper size in tenths of a millimetre,
// paper code, else the model's default paper); its printable area comes from the model's paper
// record, from the spooler's form when the interface library said forms are in use, or from the
// model's custom paper. Papers are kept in units of 1/18432 inch.
#include "render/device/page_geometry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/spooler_forms.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "render/device/dma_binding.h"
#include "render/device/model_accessors.h"
#include "render/device/pdev.h"
#include "setting_ids.h"

namespace {

// Tested with a plain AND, so either bit alone makes FindDocumentPaper read both lengths.
constexpr DWORD kDmPaperDocumentFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
constexpr WORD kAttributeAlignmentStep = 10;
constexpr LONG kSizeTolerance = 10;  // tenths of a millimetre
constexpr int kFailed = -1;

const PaperRecord* AsPaper(const ModelRecord* record) {
    return record && record->kind == ddd::kKindPaper ? static_cast<const PaperRecord*>(record)
                                                     : nullptr;
}

// A paper in tenths of a millimetre before it becomes a PaperForm.
struct Tenths {
    LONG left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
};

// One inch is 25400 micrometres or 18432 units, and the fraction is dropped: 2100 tenths become
// 210000 micrometres, then 152390.55, stored as 152390. Code that converts back has to round, or
// it ends up one tenth short.
LONG TenthsToUnits(LONG tenths) {
    return static_cast<LONG>(static_cast<float>(tenths * 100) * 18432.0f / 25400.0f);
}

LONG UnitsToMicrometres(LONG units) {
    return static_cast<LONG>(static_cast<float>(units) * 25400.0f / 18432.0f);
}

void StoreTenths(PaperForm* form, const Tenths& t) {
    form->left = TenthsToUnits(t.left);
    form->top = TenthsToUnits(t.top);
    form->right = TenthsToUnits(t.right);
    form->bottom = TenthsToUnits(t.bottom);
    form->width = TenthsToUnits(t.width);
    form->height = TenthsToUnits(t.height);
}

// The whole buffer is cleared first, so a null name leaves an empty one and no tail of a longer
// earlier name remains. Long names are cut so that the last character stays zero.
void SetName(PaperForm* form, const WCHAR* name) {
    std::memset(form->name, 0, sizeof form->name);
    if (!name) return;
    for (int i = 0; i < kPaperFormNameChars - 1 && name[i]; ++i)
        form->name[i] = name[i];
}

void SetName(PaperForm* form, const ModelText& name) {
    SetName(form, name ? reinterpret_cast<const WCHAR*>(name->c_str()) : nullptr);
}

// The form takes ownership of the record and frees the one it held before. Passing an empty
// pointer therefore clears the form's paper.
void StoreRecord(PaperForm* form, RecordPtr record) {
    if (form->paper) Ddd_FreeRecord(&form->paper, -1);
    form->paper = record.release();
}

bool EdgeToEdge(Pdev* pdev) {
    return Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kMarginMode) == 1;
}

// Margin pairs (x1, y1) and (x2, y2) of a model paper; zero edge to edge.
void RecordMargins(Pdev* pdev, const PaperRecord* paper, SizePairValue* a, SizePairValue* b) {
    *a = paper->marginLeftTop;
    *b = paper->marginRightBottom;
    // Zeroing here lets both the model paper and the custom paper calculations follow the
    // edge-to-edge setting without testing it themselves.
    if (EdgeToEdge(pdev)) *a = *b = SizePairValue{};
}

// Compares the width alone. A paper whose range lies only in its height is fixed here but variable
// to IsVariablePaper.
bool IsFixedWidth(const PaperRecord* paper) {
    return paper->minSize.width == paper->maxSize.width;
}

// ---- model papers ----

RecordPtr FindModelPaperByCode(Pdev* pdev, DWORD code) {
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecord(1, pdev->modelFile, pdev->baseFile, ddd::kPseudoPaper, &code, &kind,
                             &record) != kDddOk)
        return nullptr;
    // Ownership is taken before the kind is checked, so a record that is not a paper is released
    // on the way out.
    RecordPtr owned(record);
    return AsPaper(record) ? std::move(owned) : nullptr;
}

// Papers in record order, the first for which the test holds.
template <class Test>
RecordPtr FindModelPaper(Pdev* pdev, Test test) {
    // Record numbers start at 1 and the first failed read ends the search, whether it means the
    // end of the list or an error. Records that fail the test are freed as the loop goes on.
    for (WORD n = 1;; ++n) {
        ModelRecord* record = nullptr;
        if (Ddd_GetRecordByIndex(1, pdev->modelFile, pdev->baseFile, ddd::kKindPaper, n, &record) !=
            kDddOk)
            return nullptr;
        RecordPtr owned(record);
        if (const PaperRecord* paper = AsPaper(record); paper && test(paper)) return owned;
    }
}

RecordPtr FindModelPaperByName(Pdev* pdev, const WCHAR* name) {
    if (!name || !name[0]) return nullptr;
    return FindModelPaper(pdev, [&](const PaperRecord* paper) {
        return paper->name &&
               lstrcmpW(reinterpret_cast<const WCHAR*>(paper->name->c_str()), name) == 0;
    });
}

// User paper codes are skipped so that a custom paper does not pass for a fixed one. The tolerance
// is inclusive: a width of 2100 matches records from 2090 to 2110, and the first match in record
// order wins, not the nearest.
RecordPtr FindModelPaperBySize(Pdev* pdev, LONG width, LONG height) {
    return FindModelPaper(pdev, [&](const PaperRecord* paper) {
        return !Ddm_IsUserPaperCode(paper->key) &&
               std::abs(paper->minSize.width - width) <= kSizeTolerance &&
               std::abs(paper->minSize.height - height) <= kSizeTolerance;
    });
}

// The model paper of a spooler form: by the built-in form's index, then by name.
RecordPtr FindModelPaperOfForm(Pdev* pdev, const WCHAR* name) {
    if (!name || !name[0]) return nullptr;
    // Index 0 means that no built-in form has this name. A built-in form whose index the model
    // lacks still gets its chance by name below.
    if (DWORD index = Prd_FindBuiltinForm(pdev->printer, name)) {
        if (RecordPtr record = FindModelPaperByCode(pdev, index)) return record;
    }
    return FindModelPaperByName(pdev, name);
}

// ---- margins ----

// Left x1, top y1, right W - x2, bottom H - y2 from the record against a paper size.
Tenths ModelPaperMargins(Pdev* pdev, const PaperRecord* paper, LONG width, LONG height) {
    // The record holds distances from the edges, while the result holds positions: with a width of
    // 2100 and margins of 50 on both sides, left is 50 and right is 2050.
    SizePairValue a, b;
    RecordMargins(pdev, paper, &a, &b);
    Tenths t;
    t.width = width;
    t.height = height;
    t.left = a.width;
    t.top = a.height;
    t.right = width - b.width;
    t.bottom = height - b.height;
    return t;
}

// An index decides alone, and its failure is final. Without one the name is tried, then the size.
// Only the four edges are written; the caller has already set width and height.
bool FormMarginsFromSpooler(Pdev* pdev, LONG width, LONG height, const WCHAR* name, DWORD index,
                            Tenths* t) {
    WORD g[kFormGeometryFields] = {};
    if (index) {
        if (Prd_GetFormGeometry(pdev->printer, nullptr, index, g) != kPrdOk) return false;
    } else if (!name || !name[0] || Prd_GetFormGeometry(pdev->printer, name, 0, g) != kPrdOk) {
        // By size: the form whose size equals the paper's.
        bool found = false;
        // Walks the form numbers from 1 until one cannot be read. The size must match exactly
        // here, without the tolerance used for model papers.
        for (DWORD i = 1; !found; ++i) {
            if (Prd_GetFormGeometry(pdev->printer, nullptr, i, g) != kPrdOk) break;
            found = g[kFormWidth] == width && g[kFormHeight] == height;
        }
        if (!found) return false;
    }
    t->left = g[kFormImageLeft];
    t->right = g[kFormImageRight];
    // Taking the smaller value as top accepts forms that give their vertical edges in either
    // order.
    t->top = std::min(g[kFormImageTop], g[kFormImageBottom]);
    t->bottom = std::max(g[kFormImageTop], g[kFormImageBottom]);
    return true;
}

// The printable area of a paper of any size, from the model's custom paper: its margins, and
// its largest printable size centred, the far margins widened to the model's alignment step.
bool CustomPaperMargins(Pdev* pdev, LONG width, LONG height, Tenths* t) {
    // The first user paper code stands for the custom paper. A model without that record, or
    // without a readable alignment step, fails the calculation and leaves the edges unset.
    RecordPtr record = FindModelPaperByCode(pdev, ddd::kPaperFirstUser);
    const PaperRecord* paper = AsPaper(record.get());
    if (!paper) return false;
    WORD step = 0;
    if (Ddd_ReadAttribute(pdev->modelFile, kAttributeAlignmentStep, sizeof step, 0, &step) !=
        kDddOk)
        return false;
    SizePairValue a, b;
    RecordMargins(pdev, paper, &a, &b);
    LONG x1 = a.width, y1 = a.height, x2 = b.width, y2 = b.height;
    const LONG pw = paper->maxPrintable.width, ph = paper->maxPrintable.height;
    // When the margins and the largest printable width do not fill the paper, the printable area
    // is centred. For a width of 3001 and a printable width of 2800, x1 is 202 >> 1 = 101 and x2
    // is 100, so the near side takes the odd tenth. If they do fill it, the record's margins
    // stand.
    if (x1 + x2 + pw < width) {
        x1 = (width - pw + 1) >> 1;
        x2 = width - pw - x1;
    }
    if (y1 + y2 + ph < height) {
        y1 = (height - ph + 1) >> 1;
        y2 = height - ph - y1;
    }
    // Only the far margins grow, by the remainder of the paper size. With width 2100, step 8 and
    // x2 50, the remainder is 4, so x2 becomes 54 and the right edge 2046.
    if (step > 1) {
        x2 += width % step;
        y2 += height % step;
    }
    t->left = x1;
    t->top = y1;
    t->right = width - x2;
    t->bottom = height - y2;
    return true;
}

// The size is set before either source is tried because neither helper writes it. If the spooler
// has no fitting form, the custom paper still answers.
bool MarginsForSize(Pdev* pdev, LONG width, LONG height, const WCHAR* name, DWORD index,
                    Tenths* t) {
    t->width = width;
    t->height = height;
    if (pdev->formsInUse && FormMarginsFromSpooler(pdev, width, height, name, index, t))
        return true;
    return CustomPaperMargins(pdev, width, height, t);
}

// ---- papers ----

void PaperFormFromModel(Pdev* pdev, PaperForm* form, RecordPtr record) {
    // The caller must pass a paper record, since the pointer is used unchecked. The minimum size
    // serves as the paper's size, which is exact only where the range is a single size.
    const PaperRecord* paper = AsPaper(record.get());
    SetName(form, paper->name);
    StoreTenths(form, ModelPaperMargins(pdev, paper, paper->minSize.width, paper->minSize.height));
    form->landscape = 0;
    StoreRecord(form, std::move(record));
}

// A built-in spooler form of the paper's code lends its name.
void UseSpoolerFormName(Pdev* pdev, PaperForm* form) {
    // Reads the paper code from the record the form holds, so it must run after StoreRecord. A
    // form that is missing or not built in leaves the current name in place.
    const PaperRecord* paper = AsPaper(form->paper);
    if (!paper) return;
    FORM_INFO_1W* spoolerForm = nullptr;
    if (Prd_GetFormByNumber(pdev->printer, paper->key, &spoolerForm) == kPrdOk) {
        if (spoolerForm->Flags & FORM_BUILTIN) SetName(form, spoolerForm->pName);
    }
    // The spooler block belongs to this function and is released whether or not its name was used.
    if (spoolerForm) GlobalFree(spoolerForm);
}

RecordPtr DefaultPaperRecord(Pdev* pdev) {
    void* value = nullptr;
    WORD type = 0;
    if (Ddd_GetModelDefault(pdev->modelFile, pdev->baseFile, setting::kPaperSize, &value, &type) !=
        kDddOk)
        return nullptr;
    // The default arrives as an allocated block; the code is copied out first because the block is
    // freed before the lookup.
    WORD code = 0;
    std::memcpy(&code, value, sizeof code);
    Ddd_FreeBlock(value);
    return FindModelPaperByCode(pdev, code);
}

// Fills name and measures only. The record is freed on return, so form->paper keeps whatever it
// held before.
int DefaultPaperForm(Pdev* pdev, PaperForm* form) {
    RecordPtr record = DefaultPaperRecord(pdev);
    const PaperRecord* paper = AsPaper(record.get());
    if (!paper) return kFailed;
    SetName(form, paper->name);
    StoreTenths(form, ModelPaperMargins(pdev, paper, paper->minSize.width, paper->minSize.height));
    return 0;
}

// The sources are tried in order of precedence, and the first that applies decides. The
// fall-through to the next happens only when the spooler reports kPrdNoForms; another spooler
// error fails the whole search.
int FindDocumentPaper(Pdev* pdev, PaperForm* form) {
    const DWORD fields = static_cast<DWORD>(Rdr_GetSettingInt(pdev, setting::kFields));
    if (fields & DM_FORMNAME) {
        const WCHAR* name = Rdr_GetSettingText(pdev, setting::kFormName);
        WORD g[kFormGeometryFields] = {};
        const int found = Prd_GetFormGeometry(pdev->printer, name, 0, g);
        if (found == kPrdOk) {
            SetName(form, name);
            const LONG width = g[kFormWidth], height = g[kFormHeight];
            RecordPtr record = FindModelPaperOfForm(pdev, name);
            const PaperRecord* paper = AsPaper(record.get());
            Tenths t;
            // A fixed-width model paper supplies its own margins against the spooler form's size.
            // Otherwise the margins come from the spooler or the custom paper, and the record,
            // possibly null, is still stored below.
            if (paper && IsFixedWidth(paper)) {
                t = ModelPaperMargins(pdev, paper, width, height);
            } else if (!MarginsForSize(pdev, width, height, form->name, 0, &t)) {
                return kFailed;
            }
            StoreTenths(form, t);
            StoreRecord(form, std::move(record));
            form->substitute = 0;
            return 0;
        }
        if (found != kPrdNoForms) return kFailed;
    }
    // This block does not fall through: once a size is given, the paper code is not consulted, and
    // an unknown size becomes a custom paper.
    if (fields & kDmPaperDocumentFields) {
        const LONG width = Rdr_GetSettingShort(pdev, setting::kPaperWidth);
        const LONG height = Rdr_GetSettingShort(pdev, setting::kPaperLength);
        RecordPtr record = FindModelPaperBySize(pdev, width, height);
        const PaperRecord* paper = AsPaper(record.get());
        if (paper && IsFixedWidth(paper)) {
            PaperFormFromModel(pdev, form, std::move(record));
            UseSpoolerFormName(pdev, form);
            return 0;
        }
        Tenths t;
        if (!MarginsForSize(pdev, width, height, nullptr, 0, &t)) return kFailed;
        // No name and no record are set for a free size. FindOutputPaper then finds no model paper
        // by name, and Rdr_GetPageGeometry takes its path for papers without a record.
        SetName(form, static_cast<const WCHAR*>(nullptr));
        StoreTenths(form, t);
        return 0;
    }
    if (fields & DM_PAPERSIZE) {
        const WORD code = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kPaperSize));
        RecordPtr record = FindModelPaperByCode(pdev, code);
        const PaperRecord* paper = AsPaper(record.get());
        if (paper && IsFixedWidth(paper)) {
            PaperFormFromModel(pdev, form, std::move(record));
            UseSpoolerFormName(pdev, form);
            return 0;
        }
        WORD g[kFormGeometryFields] = {};
        const int found = Prd_GetFormGeometry(pdev->printer, nullptr, code, g);
        if (found == kPrdOk) {
            Tenths t;
            // The paper code doubles as the form number, so the margins are read from the same
            // form that gave the size.
            if (!MarginsForSize(pdev, g[kFormWidth], g[kFormHeight], nullptr, code, &t))
                return kFailed;
            SetName(form, static_cast<const WCHAR*>(nullptr));
            StoreTenths(form, t);
            StoreRecord(form, std::move(record));
            return 0;
        }
        if (found != kPrdNoForms) return kFailed;
    }
    return DefaultPaperForm(pdev, form);
}

bool IsVariablePaper(const PaperRecord* paper) {
    return paper->minSize.width != paper->maxSize.width ||
           paper->minSize.height != paper->maxSize.height;
}

bool IsStandardPaper(const PaperRecord* paper) {
    return Rdr_GetPaperMediaCode(paper) != kMediaCodeNone;
}

// Joins the document's name and measures with a model record, which may describe a range of sizes.
// The substitute mark is not copied.
void CopyPaperForm(PaperForm* to, const PaperForm& from, RecordPtr record) {
    std::memcpy(to->name, from.name, sizeof to->name);
    to->left = from.left;
    to->top = from.top;
    to->right = from.right;
    to->bottom = from.bottom;
    to->width = from.width;
    to->height = from.height;
    to->landscape = from.landscape;
    StoreRecord(to, std::move(record));
}

// The mark lets Rdr_RefreshSubstitutePaper recognise this paper later and look the default up
// again.
int UseDefaultOutputPaper(Pdev* pdev, PaperForm* output) {
    if (DefaultPaperForm(pdev, output) != 0) return kFailed;
    output->substitute = 1;
    return 0;
}

// An explicitly chosen output paper comes first. If it is "as document", unknown to the model, or
// a variable paper while no forms exist, the choice falls back to the document's paper. The
// document form must be complete and not yet turned to landscape, because its measures are
// compared and copied here.
int FindOutputPaper(Pdev* pdev, const PaperForm& document, PaperForm* output) {
    const WORD code = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kOutputPaper));
    if (code != ddd::kPaperAsDocument) {
        RecordPtr record = FindModelPaperByCode(pdev, code);
        if (const PaperRecord* paper = AsPaper(record.get())) {
            WORD g[kFormGeometryFields] = {};
            FORM_INFO_1W* byIndex = nullptr;
            // A code that is also a built-in form number is measured by number; any other is
            // measured by the model paper's name.
            bool builtinCode = false;
            if (Prd_GetFormByNumber(pdev->printer, code, &byIndex) == kPrdOk)
                builtinCode = (byIndex->Flags & FORM_BUILTIN) != 0;
            if (byIndex) GlobalFree(byIndex);
            // A paper without a name gives an empty string here, so the lookup below still
            // receives a valid pointer.
            std::u16string name = paper->name ? *paper->name : std::u16string();
            const int found = builtinCode ? Prd_GetFormGeometry(pdev->printer, nullptr, code, g)
                                          : Prd_GetFormGeometry(
                                                pdev->printer,
                                                reinterpret_cast<const WCHAR*>(name.c_str()), 0, g);
            if (found == kPrdOk) {
                StoreTenths(output, ModelPaperMargins(pdev, paper, g[kFormWidth], g[kFormHeight]));
                // The model's name is set first and stays unless UseSpoolerFormName finds a
                // built-in form for the code. That call needs the record stored just before it.
                SetName(output, paper->name);
                StoreRecord(output, std::move(record));
                output->substitute = 0;
                UseSpoolerFormName(pdev, output);
                return 0;
            }
            if (found != kPrdNoForms) return kFailed;
            // A fixed paper can be built from the model alone. A variable one has no single size
            // without a form, so control goes on to the document's paper.
            if (!IsVariablePaper(paper)) {
                PaperFormFromModel(pdev, output, std::move(record));
                return 0;
            }
        }
    }
    RecordPtr record = FindModelPaperOfForm(pdev, document.name);
    if (const PaperRecord* paper = AsPaper(record.get())) {
        if (IsStandardPaper(paper)) {
            // Adding 9216, half of 18432, rounds back to tenths: 152390 units give 2100.49, cut to
            // 2100. Without it the earlier truncation would yield 2099 and could miss an exact
            // size limit.
            const LONG w = static_cast<LONG>((document.width * 254.0f + 9216) / 18432.0f);
            const LONG h = static_cast<LONG>((document.height * 254.0f + 9216) / 18432.0f);
            const bool fits = w >= paper->minSize.width && w <= paper->maxSize.width &&
                              h >= paper->minSize.height && h <= paper->maxSize.height;
            if (!IsVariablePaper(paper) || fits) {
                CopyPaperForm(output, document, std::move(record));
                return 0;
            }
        } else {
            // The document's paper has no media code of its own, so the model's default paper
            // takes its place.
            RecordPtr fallback = DefaultPaperRecord(pdev);
            const PaperRecord* defaultPaper = AsPaper(fallback.get());
            if (!defaultPaper) return kFailed;
            const LONG w = static_cast<LONG>((document.width * 254.0f + 9216) / 18432.0f);
            const LONG h = static_cast<LONG>((document.height * 254.0f + 9216) / 18432.0f);
            // A document no larger than the default paper gets only the record and the mark here;
            // name and measures are left for Rdr_RefreshSubstitutePaper. A larger one in either
            // direction takes the default paper's full form at once, without the mark.
            if (w <= defaultPaper->minSize.width && h <= defaultPaper->minSize.height) {
                StoreRecord(output, std::move(fallback));
                output->substitute = 1;
            } else {
                PaperFormFromModel(pdev, output, std::move(fallback));
                UseSpoolerFormName(pdev, output);
            }
            return 0;
        }
    }
    const WORD documentCode = static_cast<WORD>(Rdr_GetSettingShort(pdev, setting::kPaperSize));
    RecordPtr custom = FindModelPaperByCode(pdev, ddd::kPaperFirstUser);
    // The custom paper is used only when the model has one and either the document asks for a user
    // paper or forms are in use. In other cases the default paper stands in.
    if ((documentCode != kUserPaperCode && !pdev->formsInUse) || !custom)
        return UseDefaultOutputPaper(pdev, output);
    CopyPaperForm(output, document, std::move(custom));
    return 0;
}

}  // namespace

// Truncates, so it can differ by a pixel from Rdr_TenthsToPixels: 152390 units at 600 dpi give
// 4960.6, returned as 4960.
LONG Rdr_UnitsToPixels(LONG units, LONG dpi) {
    return static_cast<LONG>(static_cast<float>(units) * static_cast<float>(dpi) / 18432.0f);
}

// Rounds half up in 64-bit arithmetic: 2100 tenths at 600 dpi give 1260000, which is 4960 with
// remainder 160. As 1600 / 254 is 6, at least 5, the result is 4961. Negative lengths are cut
// toward zero.
LONG Rdr_TenthsToPixels(LONG tenths, LONG dpi) {
    const LONGLONG n = static_cast<LONGLONG>(tenths) * dpi;
    return static_cast<LONG>(n / 254 + ((n % 254) * 10 / 254 >= 5 ? 1 : 0));
}

// The result is in millimetres at a scale of 100: 2159 gives 21590 / 100 = 215 with remainder 90,
// rounded to 216. A scale of zero or less returns 0 and avoids the division.
LONG Rdr_TenthsToMillimetres(LONG tenths, LONG scale) {
    if (scale <= 0) return 0;
    const LONGLONG n = static_cast<LONGLONG>(tenths) * 10;
    return static_cast<LONG>(n / scale + ((n % scale) * 10 / scale >= 5 ? 1 : 0));
}

// The document paper comes first because the output paper is derived from it. The turn to
// landscape comes last, so the model's portrait sizes are compared with portrait measures, and the
// output paper itself is not turned.
int Rdr_InitPaperForms(Pdev* pdev) {
    if (FindDocumentPaper(pdev, &pdev->documentPaper) != 0) return kFailed;
    if (FindOutputPaper(pdev, pdev->documentPaper, &pdev->outputPaper) != 0) return kFailed;
    const DWORD fields = static_cast<DWORD>(Rdr_GetSettingInt(pdev, setting::kFields));
    if ((fields & DM_ORIENTATION) &&
        Rdr_GetSettingShort(pdev, setting::kOrientation) == DMORIENT_LANDSCAPE) {
        // The old values are saved because each assignment overwrites one still needed. For a 2100
        // by 2970 paper with edges left 50, top 40, right 2030, bottom 2900, the turned page is
        // 2970 by 2100 with edges 40, 70, 2900, 2050: the right margin of 70 is now on top.
        PaperForm& p = pdev->documentPaper;
        const LONG l = p.left, t = p.top, r = p.right, b = p.bottom, w = p.width, h = p.height;
        p.left = t;
        p.top = w - r;
        p.right = b;
        p.bottom = w - l;
        p.width = h;
        p.height = w;
        p.landscape = 1;
    }
    return 0;
}

// Returns 1 on success and 0 on failure, the reverse of the other functions here. Results are in
// tenths of a millimetre.
int Rdr_GetPageGeometry(Pdev* pdev, PageGeometry* g, int latestMargins) {
    if (!pdev || !g) return 0;
    const PaperForm& paper = pdev->documentPaper;
    // The latest margins are used only when the caller asks for them and they carry a paper code;
    // otherwise the job's margins apply.
    const MarginRecord* margins = latestMargins && pdev->latestMargins.paperCode != 0
                                      ? &pdev->latestMargins
                                      : &pdev->jobMargins;
    if (const PaperRecord* record = AsPaper(paper.paper)) {
        WORD form[kFormGeometryFields] = {};
        // A paper with a model record still needs a named form the spooler can measure, as the
        // record may cover a range of sizes.
        if (!paper.name[0] || Prd_GetFormGeometry(pdev->printer, paper.name, 0, form) != kPrdOk)
            return 0;
        SizePairValue a, b;
        a = record->marginLeftTop;
        b = record->marginRightBottom;
        LONG pw = form[kFormWidth] - b.width - a.width;
        LONG ph = form[kFormHeight] - b.height - a.height;
        // The maximum is applied before the minimum, so the minimum wins if a record's limits
        // conflict.
        pw = std::max<LONG>(std::min<LONG>(pw, record->maxPrintable.width),
                            record->minPrintable.width);
        ph = std::max<LONG>(std::min<LONG>(ph, record->maxPrintable.height),
                            record->minPrintable.height);
        if (!paper.landscape) {
            g->paperWidth = form[kFormWidth];
            g->paperHeight = form[kFormHeight];
            g->printableWidth = pw;
            g->printableHeight = ph;
            g->leftOffset = a.width;
            g->topOffset = b.height;
        } else {
            g->paperWidth = form[kFormHeight];
            g->paperHeight = form[kFormWidth];
            g->printableWidth = ph;
            g->printableHeight = pw;
            g->leftOffset = a.height;
            g->topOffset = a.width;
        }
    } else {
        // Rounds to the nearest tenth to undo the truncation in TenthsToUnits: 152390 units are
        // 209999 micrometres, and 210049 / 100 gives 2100 again.
        const auto tenths = [](LONG units) { return (UnitsToMicrometres(units) + 50) / 100; };
        g->paperWidth = tenths(paper.width);
        g->paperHeight = tenths(paper.height);
        g->printableWidth = tenths(paper.right) - tenths(paper.left);
        g->printableHeight = tenths(paper.bottom) - tenths(paper.top);
        // The area is centred from its size instead of using the stored left and top. The early
        // return means that neither edge-to-edge nor custom margins change a paper without a
        // record.
        g->leftOffset = (g->paperWidth - g->printableWidth) / 2;
        g->topOffset = (g->paperHeight - g->printableHeight) / 2;
        return 1;
    }
    if (EdgeToEdge(pdev)) {
        g->printableWidth = g->paperWidth;
        g->printableHeight = g->paperHeight;
        g->leftOffset = g->topOffset = 0;
    }
    const SHORT paperSize = Rdr_GetSettingShort(pdev, setting::kPaperSize);
    // Runs after the edge-to-edge step, so matching custom margins override it. Margins recorded
    // for another paper code, or with code 0, are ignored.
    if (Ddm_GetEffectiveInt(pdev->settings, pdev->printerData, setting::kCustomMargins) == 1 &&
        margins->paperCode != 0 && margins->paperCode == static_cast<WORD>(paperSize)) {
        const LONG m1 = margins->margins[0], m2 = margins->margins[1];
        const LONG m3 = margins->margins[2], m4 = margins->margins[3];
        if (Rdr_GetSettingShort(pdev, setting::kOrientation) != DMORIENT_LANDSCAPE) {
            g->printableWidth = g->paperWidth - m2 - m1;
            g->printableHeight = g->paperHeight - m4 - m3;
            g->leftOffset = m1;
            g->topOffset = m3;
        } else {
            // In landscape the pairs change axes: the third and fourth margins now reduce the
            // width, the first and second the height.
            g->printableWidth = g->paperWidth - m3 - m4;
            g->printableHeight = g->paperHeight - m2 - m1;
            g->leftOffset = m4;
            g->topOffset = m1;
        }
    }
    return 1;
}

// An output paper that is not marked as a substitute is left alone, which counts as success. The
// default is looked up afresh, so the form follows the model's current default.
int Rdr_RefreshSubstitutePaper(Pdev* pdev) {
    if (!pdev->outputPaper.substitute) return 0;
    return UseDefaultOutputPaper(pdev, &pdev->outputPaper) == 0 ? 0 : -1;
}

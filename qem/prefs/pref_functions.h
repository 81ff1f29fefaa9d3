#pragma once
// The flat functions over the library's preference sets, the named chart preferences and the
// colour sequence. Without the library's preference object each answers its own "nothing"
// value and does nothing. Texts answered are new (i_free them); records answered belong to the
// data store.
#include "platform/gdi/gdi.h"
#include "platform/user/window.h"
#include "qem/qem_api.h"

class ColorBuffer;
class Font;
class MvNames;
class NStringChar;
class NVectorUInt;
class TransformOptionsTR;

constexpr float kPrefsNoFloat = 4294967296.0f;

QEM_API bool qemUserPrefCreate(const char* name);
QEM_API bool qemUserPrefDelete(const char* name);
QEM_API bool qemUserPrefLoad(const char* name);
QEM_API char* qemUserPrefGenActiveName();
QEM_API ULONG qemUserPrefEntryCount(const char* section);
QEM_API NStringChar* qemUserPrefGenEntries(const char* section);
// A new list the caller releases; null when there is no set.
QEM_API MvNames* qemUserPrefGenAllSets();
QEM_API char* qemUserPrefGenFontToStr(const Font* font);
QEM_API bool qemUserPrefStrToColLFont(const char* text, COLORREF* colour, LOGFONTA* logFont);

QEM_API bool qemUserPrefBoolGet(const char* section, const char* key, bool def);
QEM_API COLORREF qemUserPrefColRefGet(const char* section, const char* key, COLORREF def);
QEM_API NVectorUInt* qemUserPrefColSeqGen(const char* section, const char* key, NVectorUInt* def);
QEM_API bool qemUserPrefFileListGen(const char* section, const char* key, NStringChar** paths, NVectorUInt** types);
QEM_API float qemUserPrefFloatGet(const char* section, const char* key, const char* def);
QEM_API bool qemUserPrefFontGet(const char* section, const char* key, const char* def, Font* font);
QEM_API char* qemUserPrefStrGen(const char* section, const char* key, const char* def);
QEM_API ULONG qemUserPrefUIntGet(const char* section, const char* key, const char* def);
QEM_API bool qemUserPrefWindPlaceGet(const char* section, const char* key, WINDOWPLACEMENT* placement);
QEM_API TransformOptionsTR* qemUserPrefXFormsGen(const char* section, const char* key);

QEM_API bool qemUserPrefBoolSet(const char* section, const char* key, bool value);
QEM_API bool qemUserPrefColRefSet(const char* section, const char* key, COLORREF value);
QEM_API bool qemUserPrefColSeqSet(const char* section, const char* key, NVectorUInt* value);
QEM_API bool qemUserPrefFileListSet(const char* section, const char* key, NStringChar* paths, NVectorUInt* types);
QEM_API bool qemUserPrefFloatSet(const char* section, const char* key, const char* value);
QEM_API bool qemUserPrefFontSet(const char* section, const char* key, const char* value);
QEM_API bool qemUserPrefStrSet(const char* section, const char* key, const char* value);
QEM_API bool qemUserPrefUIntSet(const char* section, const char* key, const char* value);
QEM_API bool qemUserPrefWindPlaceSet(const char* section, const char* key, WINDOWPLACEMENT placement);
QEM_API bool qemUserPrefXFormsSet(const char* section, const char* key, TransformOptionsTR* value);

// Section "Charts".
QEM_API ULONG qemPrefsAxisLabelTypeOnDrop();
QEM_API ULONG qemPrefsPointLabelTypeOnDrop();
QEM_API ULONG qemPrefsMaxPlotsShownAfterRun();
// Kind 1 samples, 2 variables; null for any other kind.
QEM_API char* qemPrefsAxisLabelForOrientPlots(ULONG kind);

// The library's colour sequence; qemCSGet adds no reference.
QEM_API ColorBuffer* qemCSGet();
QEM_API void qemCSSet(ColorBuffer* colours);
QEM_API void qemCSDestroy();
// A new one-dimensional record of the colours in order; null without a sequence.
QEM_API NVectorUInt* qemCSGenTranslate();
QEM_API void qemCSSetTranslate(NVectorUInt* colours);
// Reads "Colors"/"Color Sequence" (storing the default sequence when missing) and keeps it.
QEM_API bool qemCSLoad();
QEM_API bool qemCSSave();

/*
 * Converts names between a COM string array, the MvNames and MvName objects and NStringChar
 * records. Each conversion returns a new object or null, and a half-filled result is deleted
 * before null is returned. The array route alone declares an error.
 */
#include "velmar/numerics/names_conversions.h"

#include "platform/com/bstr.h"
#include "shared/n_string.h"
#include "velmar/numerics/conversions.h"
#include "velmar/errors/error_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

TagRef* refuse(TagRef* record) {
  delete record;
  return nullptr;
}

TagRef* namesRecord(MvNames* names) {
  ULONG n = names->Size();
  auto* record = new NStringChar(1, n);
  if (!record || record->DimensionSize(0) != n) return refuse(record);
  // The list counts from GetBaseIndex, the record from 0; a null text leaves its element as
  // created.
  for (ULONG k = 0; k < n; ++k) {
    const char* text = names->Ref(names->GetBaseIndex() + k);
    if (text && !record->Set(text, k)) return refuse(record);
  }
  return record;
}

TagRef* nameRecord(MvName* name) {
  auto* record = new NStringChar(1, 1);
  const char* text = name->Text();
  return record && record->Set(text ? text : "", 0) ? record : refuse(record);
}

}  // namespace

DataType* GenNamesFromSA(SAFEARRAY* sa, const char* source) {
  ULONG n = 0;
  void* data = nullptr;
  if (!platform::SafeArrayIsVectorOf(sa, VT_BSTR, &n) || FAILED(SafeArrayAccessData(sa, &data))) {
    err_Declare(source, ERR_ERROR, kConversionErrArray, 2, ERR_PARAM_UNSIGNED, 0u, ERR_PARAM_UNSIGNED,
                unsigned(VT_BSTR));
    return nullptr;
  }
  const auto* in = static_cast<const BSTR*>(data);
  auto* names = new MvNames(n, ULONG(0));
  // A failure ends the loop by nulling names rather than returning, so the array access is still
  // released below.
  for (ULONG i = 0; i < n && names; ++i) {
    // A null BSTR stands for an empty string, and SysStringLen gives 0 for it.
    std::string text = platform::Utf16ToUtf8(in[i] ? in[i] : u"", SysStringLen(in[i]));
    if (!names->Set(i, text.c_str())) {
      delete names;
      names = nullptr;
    }
  }
  SafeArrayUnaccessData(sa);
  return names;
}

TagRef* GenTagRefFromNames(DataType* d) {
  // The type code and the dynamic_cast must agree, or the result is null.
  if (d && d->GetType() == DT_Names)
    if (auto* names = dynamic_cast<MvNames*>(d)) return namesRecord(names);
  if (d && d->GetType() == DT_MvName)
    if (auto* name = dynamic_cast<MvName*>(d)) return nameRecord(name);
  return nullptr;
}

DataType* GenNamesFromTagRef(TagRef* t) {
  if (!t || t->m_uType != kTypeNStringChar || static_cast<NStringChar*>(t)->NumDimensions() != 1) return nullptr;
  return new MvNames(static_cast<NStringChar*>(t), 1, false);
}

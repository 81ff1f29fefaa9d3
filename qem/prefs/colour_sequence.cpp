// The library's colour sequence and its round trip through "Colors"/"Color Sequence".
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "shared/n_vector_integer.h"
#include "velmar/data/color_buffer.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr ULONG kDefaultColours[] = {16512, 255, 65280, 16711935, 16711680, 42495, 8421504};

NVectorUInt* defaultColours() {
  constexpr ULONG n = sizeof kDefaultColours / sizeof kDefaultColours[0];
  auto* v = new NVectorUInt(1, n);
  for (ULONG i = 0; v && i < n; ++i) v->Set(kDefaultColours[i], i);
  return v;
}

}  // namespace

ColorBuffer* qemCSGet() { return qemLibraryState().colors; }

// The new reference is taken before the old one is dropped, so setting the buffer that is already
// kept cannot free it in between. Null only drops the kept buffer.
void qemCSSet(ColorBuffer* colours) {
  ColorBuffer*& kept = qemLibraryState().colors;
  if (colours) colours->AddRef();
  if (kept) kept->Release();
  kept = colours;
}

void qemCSDestroy() { qemCSSet(nullptr); }

NVectorUInt* qemCSGenTranslate() {
  ColorBuffer* colours = qemCSGet();
  if (!colours) return nullptr;
  UINT n = colours->GetTotal();
  auto* v = new NVectorUInt(1, n);
  for (UINT i = 0; v && i < n; ++i) v->Set((*colours)[i], i);
  return v;
}

void qemCSSetTranslate(NVectorUInt* colours) {
  // Null, a record of another type or one with several dimensions counts as an empty list: the
  // kept sequence is then replaced by an empty buffer, not left alone.
  bool list = colours && colours->GetType() == kTypeNVectorUInt && colours->NumDimensions() == 1;
  ULONG n = list ? colours->DimensionSize(0) : 0;
  auto* made = new ColorBuffer(n ? n : 1, 0, 1, 0);
  // Returning before qemCSSet keeps the previous sequence when there is no memory.
  if (NoMemoryFor(made, "qemCSSetTranslate")) return;
  for (ULONG i = 0; i < n; ++i) made->Add(colours->Get(i));
  qemCSSet(made);
}

bool qemCSLoad() {
  NVectorUInt* def = defaultColours();
  if (!def) return false;
  // The tag holds the default through the lookup and the fallback, since qemCSSetTranslate may
  // still have to read it after the preference call.
  ULONG tag = def->Tag();
  NVectorUInt* stored = qemUserPrefColSeqGen("Colors", "Color Sequence", def);
  // Without a readable preference the charts still get the default colours.
  qemCSSetTranslate(stored ? stored : def);
  def->UnTag(tag);
  return stored != nullptr;
}

bool qemCSSave() {
  NVectorUInt* colours = qemCSGenTranslate();
  if (!colours) return false;
  // Held across the store call, so the record is still there to untag whether or not it was taken.
  ULONG tag = colours->Tag();
  bool saved = qemUserPrefColSeqSet("Colors", "Color Sequence", colours);
  colours->UnTag(tag);
  return saved;
}

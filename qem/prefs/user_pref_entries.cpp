// The typed getters and setters of preference entries.
#include <cstring>
#include <string>

#include "grafon/drawing/font.h"
#include "qem/prefs/pref_records.h"
#include "qem/prefs/user_pref.h"
#include "shared/transform_options_tr.h"
#include "velmar/memory/heap_manager.h"

using prefrecords::Post;

namespace {

// Reads and writes typed preference entries, each a node in the data store with a PrefType and one
// record as its value. A getter has labelledEntry find and type the node and record fetch the
// value; with no record yet, the caller's default is stored by put and returned. A setter goes
// through clearedEntry, which empties the entry, and then put. The prefrecords helpers build and
// check the records. Failures come back as a fixed value of the return type, and a zero entry id
// ends a call before a record is read or written.
constexpr const char* kMissing = " missing one or more input parameters.";
constexpr const char* kDamaged = " found stored data of the wrong kind.";

char* copyText(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(n), 0));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Posts and hands back the caller's failure value, so a getter can fail inside one return
// expression. Pointer getters name T so that nullptr comes back as their own pointer type.
template <class T>
T damaged(const char* op, T failed) {
  Post(op, kDamaged);
  return failed;
}

bool isColourList(NVectorUInt* v) { return prefrecords::UInts(v, 1, 1) != nullptr; }

}  // namespace

// Null covers a missing store, a zero id, a failed call and a node that holds nothing; callers
// cannot tell these apart. The getters take it as "no value yet" and go on to the default.
TagRef* UserPref::record(STOR_VANE_ID node) {
  TagRef* r = nullptr;
  return m_pSv && node && SUCCEEDED(m_pSv->GetRecord(node, &r)) ? r : nullptr;
}

// Sets the type on reads as well as writes, so the node carries the type of the accessor that last
// asked for it while its record stays. Reading a kPrefStr entry through GetPrefInt turns the type
// from 48 to 47 and leaves the check on the record to notice the mismatch.
STOR_VANE_ID UserPref::labelledEntry(const char* op, const char* section, const char* key, ULONG type) {
  STOR_VANE_ID entry = GetPrefEntry(section, key);
  if (!entry) return 0;
  if (FAILED(m_pSv->SetNodeType(entry, type))) {
    // SetPrefFont fails here without a message; the other operations are named in the post.
    if (std::strcmp(op, "SetPrefFont") != 0) Post(op, " failed to label pEntry within Sv.");
    return 0;
  }
  return entry;
}

// The entry is looked up again after the clear, so no id from before it is used. The clear is not
// undone: when a later step of the setter fails, the old value is already gone.
STOR_VANE_ID UserPref::clearedEntry(const char* op, const char* section, const char* key, ULONG type) {
  return ClearPrefEntry(section, key) ? labelledEntry(op, section, key, type) : 0;
}

// A null value counts as a failure to store, so callers can pass a freshly made record without
// testing it. With ours false a refused record is left to the caller.
bool UserPref::put(const char* op, STOR_VANE_ID node, TagRef* value, bool ours) {
  if (value && SUCCEEDED(m_pSv->PutRecord(node, value))) return true;
  Post(op, " failed to set Pref data within Sv.");
  if (ours) prefrecords::Drop(value);
  return false;
}

// False is also the failure value, so a caller cannot tell a stored false from an error.
bool UserPref::GetPrefBool(const char* section, const char* key, bool def) {
  const char* op = "GetPrefBool";
  if (!section || !key) return Post(op, kMissing), false;
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefBool);
  if (!e) return false;
  if (TagRef* r = record(e)) {
    NVectorUChar* b = prefrecords::Bytes(r);
    return b ? b->Get(0) != 0 : damaged(op, false);
  }
  // The default counts only once it is stored: a def of true comes back as false when put fails.
  return put(op, e, prefrecords::Single<NVectorUChar>(static_cast<uint8_t>(def ? 1 : 0)), true) && def;
}

bool UserPref::SetPrefBool(const char* section, const char* key, bool value) {
  const char* op = "SetPrefBool";
  if (!section || !key) return Post(op, kMissing), false;
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefBool);
  return e && put(op, e, prefrecords::Single<NVectorUChar>(static_cast<uint8_t>(value ? 1 : 0)), true);
}

// The failure value 0xFFFFFFFF cannot be mistaken for an ordinary colour, whose form 0x00bbggrr
// has a zero top byte.
COLORREF UserPref::GetPrefColRef(const char* section, const char* key, COLORREF def) {
  const char* op = "GetPrefColRef";
  if (!section || !key) return Post(op, kMissing), kPrefUIntFailed;
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefColRef);
  if (!e) return kPrefUIntFailed;
  if (TagRef* r = record(e)) {
    NVectorUInt* c = prefrecords::UInts(r, 1, 1);
    return c ? c->Get(0) : damaged(op, kPrefUIntFailed);
  }
  return put(op, e, prefrecords::Single<NVectorUInt>(def), true) ? def : kPrefUIntFailed;
}

bool UserPref::SetPrefColRef(const char* section, const char* key, COLORREF value) {
  const char* op = "SetPrefColRef";
  if (!section || !key) return Post(op, kMissing), false;
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefColRef);
  return e && put(op, e, prefrecords::Single<NVectorUInt>(value), true);
}

NVectorUInt* UserPref::GenPrefColSeq(const char* section, const char* key, NVectorUInt* def) {
  const char* op = "GenPrefColSeq";
  if (!section || !key) return Post(op, kMissing), nullptr;
  // Only reported: a stored record is still returned whatever def is. The test that stops a bad
  // default comes later and looks at null and type.
  if (!isColourList(def)) Post("UserPref::GenPrefColSeq improper pDefault.");
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefColSeq);
  if (!e) return nullptr;
  if (TagRef* r = record(e)) {
    NVectorUInt* c = prefrecords::UInts(r, 1, 0);
    return c ? c : damaged<NVectorUInt*>(op, nullptr);
  }
  // The entry is labelled by now but left without a record, so a later call with a usable default
  // can still store one.
  if (!def || def->GetType() != kTypeNVectorUInt) return nullptr;
  return put(op, e, def, false) ? def : nullptr;
}

bool UserPref::SetPrefColSeq(const char* section, const char* key, NVectorUInt* value) {
  const char* op = "SetPrefColSeq";
  if (!section || !key || !value) return Post(op, kMissing), false;
  if (!isColourList(value)) Post("UserPref::SetPrefColSeq improper pToSet.");
  // Tested before clearedEntry, so a vector of another type leaves the stored value in place.
  if (value->GetType() != kTypeNVectorUInt) return false;
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefColSeq);
  return e && put(op, e, value, false);
}

// Returns the first of the three stored numbers; GetPrefFloatParams gives the limits too. With def
// "0.5/0/1" and no record, the triple 0.5, 0, 1 is stored and 0.5 returned.
float UserPref::GetPrefFloat(const char* section, const char* key, const char* def) {
  const char* op = "GetPrefFloat";
  if (!section || !key || !def) return Post(op, kMissing), kPrefFloatFailed;
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefFloat);
  if (!e) return kPrefFloatFailed;
  if (TagRef* r = record(e)) {
    NVectorFloat* f = prefrecords::Floats(r, 3);
    return f ? f->Get(0) : damaged(op, kPrefFloatFailed);
  }
  // def is parsed only when there is no record, so a malformed default goes unnoticed while a
  // stored value exists.
  float v, lo, hi;
  if (!ParseDefStrFlt(def, v, lo, hi)) return kPrefFloatFailed;
  return put(op, e, prefrecords::Triple<NVectorFloat>(v, lo, hi), true) ? v : kPrefFloatFailed;
}

bool UserPref::SetPrefFloat(const char* section, const char* key, const char* value) {
  const char* op = "SetPrefFloat";
  if (!section || !key || !value) return Post(op, kMissing), false;
  // Cleared before the parse: a value out of range brings the caller's default back next time.
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefFloat);
  float v, lo, hi;
  return e && ParseDefStrFlt(value, v, lo, hi) && put(op, e, prefrecords::Triple<NVectorFloat>(v, lo, hi), true);
}

int UserPref::GetPrefInt(const char* section, const char* key, const char* def) {
  const char* op = "GetPrefInt";
  if (!section || !key || !def) return Post(op, kMissing), kPrefIntFailed;
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefInt);
  if (!e) return kPrefIntFailed;
  if (TagRef* r = record(e)) {
    NVectorInt* i = prefrecords::Ints(r, 3);
    return i ? i->Get(0) : damaged(op, kPrefIntFailed);
  }
  int v, lo, hi;
  if (!ParseDefStrInt(def, v, lo, hi)) return kPrefIntFailed;
  return put(op, e, prefrecords::Triple<NVectorInt>(v, lo, hi), true) ? v : kPrefIntFailed;
}

bool UserPref::SetPrefInt(const char* section, const char* key, const char* value) {
  const char* op = "SetPrefInt";
  if (!section || !key || !value) return Post(op, kMissing), false;
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefInt);
  int v, lo, hi;
  // The order of the && matters, as put may use v, lo and hi only after a successful parse. With
  // "12/0/10" the parse fails because 12 is above 10, nothing is put, and the entry stays cleared.
  return e && ParseDefStrInt(value, v, lo, hi) && put(op, e, prefrecords::Triple<NVectorInt>(v, lo, hi), true);
}

// The failure value is also the largest ULONG, so a setting allowed to reach it is ambiguous here;
// GetPrefUIntParams reports failure separately.
ULONG UserPref::GetPrefUInt(const char* section, const char* key, const char* def) {
  const char* op = "GetPrefUInt";
  if (!section || !key || !def) return Post(op, kMissing), kPrefUIntFailed;
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefUInt);
  if (!e) return kPrefUIntFailed;
  if (TagRef* r = record(e)) {
    NVectorUInt* u = prefrecords::UInts(r, 1, 3);
    return u ? u->Get(0) : damaged(op, kPrefUIntFailed);
  }
  ULONG v, lo, hi;
  if (!ParseDefStrUInt(def, v, lo, hi)) return kPrefUIntFailed;
  return put(op, e, prefrecords::Triple<NVectorUInt>(v, lo, hi), true) ? v : kPrefUIntFailed;
}

bool UserPref::SetPrefUInt(const char* section, const char* key, const char* value) {
  const char* op = "SetPrefUInt";
  if (!section || !key || !value) return Post(op, kMissing), false;
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefUInt);
  ULONG v, lo, hi;
  return e && ParseDefStrUInt(value, v, lo, hi) && put(op, e, prefrecords::Triple<NVectorUInt>(v, lo, hi), true);
}

// Serves the three Params getters, which take no default: a missing record is an error here and
// none is stored. Unlike labelledEntry it leaves the node's type alone.
TagRef* UserPref::paramsRecord(const char* op, const char* section, const char* key) {
  if (!section || !key) return Post(op, kMissing), nullptr;
  STOR_VANE_ID e = GetPrefEntry(section, key);
  if (!e) return Post(op, " preference does not exist."), nullptr;
  TagRef* r = record(e);
  if (!r) Post(op, " preference data not found.");
  return r;
}

bool UserPref::GetPrefFloatParams(const char* section, const char* key, float& value, float& min, float& max) {
  TagRef* r = paramsRecord("GetPrefFloatParams", section, key);
  NVectorFloat* f = prefrecords::Floats(r, 3);
  // paramsRecord has already reported a null r, so only a record of the wrong shape needs a
  // message. The outputs are untouched in both cases.
  if (!f) return r ? damaged("GetPrefFloatParams", false) : false;
  value = f->Get(0), min = f->Get(1), max = f->Get(2);
  return true;
}

bool UserPref::GetPrefIntParams(const char* section, const char* key, int& value, int& min, int& max) {
  TagRef* r = paramsRecord("GetPrefIntParams", section, key);
  NVectorInt* i = prefrecords::Ints(r, 3);
  if (!i) return r ? damaged("GetPrefIntParams", false) : false;
  value = i->Get(0), min = i->Get(1), max = i->Get(2);
  return true;
}

bool UserPref::GetPrefUIntParams(const char* section, const char* key, ULONG& value, ULONG& min, ULONG& max) {
  TagRef* r = paramsRecord("GetPrefUIntParams", section, key);
  NVectorUInt* u = prefrecords::UInts(r, 1, 3);
  if (!u) return r ? damaged("GetPrefUIntParams", false) : false;
  value = u->Get(0), min = u->Get(1), max = u->Get(2);
  return true;
}

bool UserPref::GetPrefFont(const char* section, const char* key, const char* def, Font& font) {
  const char* op = "GetPrefFont";
  if (!section || !key || !def) return Post(op, kMissing), false;
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefFont);
  if (!e) return false;
  if (TagRef* r = record(e)) {
    NStringChar* s = prefrecords::Strings(r, 1, 1);
    return s && s->Ref(0) ? PopulateFont(font, s->Ref(0)) : damaged(op, false);
  }
  // def is stored before it is parsed, so false can mean a failed store or a text that
  // PopulateFont rejects; font is unchanged either way.
  return put(op, e, prefrecords::Text(def), true) && PopulateFont(font, def);
}

bool UserPref::SetPrefFont(const char* section, const char* key, const char* value) {
  const char* op = "SetPrefFont";
  if (!section || !key || !value) return Post(op, kMissing), false;
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefFont);
  // The text is not parsed here; a malformed one makes GetPrefFont return false later.
  return e && put(op, e, prefrecords::Text(value), true);
}

char* UserPref::GenPrefStr(const char* section, const char* key, const char* def) {
  const char* op = "GenPrefStr";
  if (!section || !key || !def) return Post(op, kMissing), nullptr;
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefStr);
  if (!e) return nullptr;
  const char* text = def;
  if (TagRef* r = record(e)) {
    NStringChar* s = prefrecords::Strings(r, 1, 1);
    // A record of the wrong kind becomes a null text and ends in the message below instead of the
    // one from damaged.
    text = s ? s->Ref(0) : nullptr;
  } else if (!put(op, e, prefrecords::Text(def), true)) {
    return nullptr;
  }
  // The limit applies after storing: a text of 1023 characters is copied, one of 1024 gives null
  // while its record stays.
  if (!text || std::strlen(text) > kPrefStrChars) {
    Post("UserPref::GenPrefStr failed to replicate string.");
    return nullptr;
  }
  return copyText(text);
}

bool UserPref::SetPrefStr(const char* section, const char* key, const char* value) {
  const char* op = "SetPrefStr";
  if (!section || !key || !value) return Post(op, kMissing), false;
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefStr);
  return e && put(op, e, prefrecords::Text(value), true);
}

TransformOptionsTR* UserPref::GenPrefXForms(const char* section, const char* key) {
  const char* op = "GenPrefXForms";
  if (!section || !key) return Post(op, kMissing), nullptr;
  STOR_VANE_ID e = labelledEntry(op, section, key, kPrefXForms);
  if (!e) return nullptr;
  if (TagRef* r = record(e))
    return r->GetType() == kTypeTransformOptionsTR ? static_cast<TransformOptionsTR*>(r)
                                                   : damaged<TransformOptionsTR*>(op, nullptr);
  auto* made = new TransformOptionsTR;
  if (!made) return Post("UserPref::GenPrefXForms failed to create new TransformOptionsTR."), nullptr;
  // The new object keeps its default-constructed state, and the caller gets the same object the
  // store was given.
  return put(op, e, made, true) ? made : nullptr;
}

bool UserPref::SetPrefXForms(const char* section, const char* key, TransformOptionsTR* value) {
  const char* op = "SetPrefXForms";
  if (!section || !key || !value) return Post(op, kMissing), false;
  STOR_VANE_ID e = clearedEntry(op, section, key, kPrefXForms);
  // The caller's object is passed on without a copy being made here, and is not dropped on
  // failure.
  return e && put(op, e, value, false);
}

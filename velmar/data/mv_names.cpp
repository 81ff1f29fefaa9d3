/*
 * Keeps a list of texts in one tagged store and offers lookup, editing, numbering, sorting, text
 * output and archiving on it. Public calls take an index counted from the base; hasEntry checks it
 * and the base is subtracted before textAt, setAt or slots touch the store by position. Bulk edits
 * such as insert, delete, slide and split move slot pointers instead of copying texts. Calls that
 * read from another list or store into this one mostly gather their input first, because source
 * and target may share one store. The store is held through a tag, taken and given back in adopt.
 */
#include "velmar/data/mv_names.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/containers/string_utils.h"
#include "velmar/errors/no_memory.h"

namespace {

const char kRestoreSource[] = "MvNames::Restore (BoundedReader &)";

// Formats twice: the first pass only measures, the second writes. A va_list cannot be used again
// after vsnprintf has consumed it, so the second pass runs on the copy.
std::string format(const char* pattern, ...) {
  va_list args, again;
  va_start(args, pattern);
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&out[0], out.size() + 1, pattern, again);
  va_end(again);
  return out;
}

const char* orEmpty(const char* text) { return text ? text : ""; }

// An entry taken from elsewhere before this list changes: unset or a text.
struct Entry {
  bool set;
  std::string text;
};

// Entry k of a one-dimensional store of either width; false outside it.
bool storeEntry(NString* store, ULONG k, ULONG wideLimit, Entry& out) {
  void** slot = store->LocateIdx(&k);
  if (!slot) return false;
  out.set = *slot != nullptr;
  out.text.clear();
  if (!out.set) return true;
  if (store->m_uType == kTypeNStringWChar) {
    auto* wide = static_cast<const char16_t*>(*slot);
    // The limit counts UTF-16 units before conversion, so the resulting UTF-8 text can have more
    // bytes than the limit.
    size_t units = platform::Utf16Length(wide);
    out.text = platform::Utf16ToUtf8(wide, units < wideLimit ? units : wideLimit);
  } else {
    out.text = static_cast<const char*>(*slot);
  }
  return true;
}

bool usableStore(NString* store) {
  return store && store->NumDimensions() == 1 &&
         (store->m_uType == kTypeNStringChar || store->m_uType == kTypeNStringWChar);
}

// Sort order of names: the first differing characters by their alphanumeric value; a text that
// is a prefix of the other sorts first.
int compareNames(const char* a, const char* b) {
  // Null sorts like an empty text. For "ab" and "abc" the loop stops at position 2, where the
  // first text ends, and the result is -1.
  a = orEmpty(a);
  b = orEmpty(b);
  size_t r = 0;
  while (a[r] && a[r] == b[r]) ++r;
  if (!a[r]) return b[r] ? -1 : 0;
  if (!b[r]) return 1;
  ULONG va = AlphaNumericExpansion(a[r]), vb = AlphaNumericExpansion(b[r]);
  // Different characters with the same expansion value compare as equal, so SortNames leaves such
  // names in their present order.
  return va > vb ? 1 : va == vb ? 0 : -1;
}

// The text-mode writer of the original runtime wrote every "\n" as "\r\n".
bool writeTextFile(const char* path, const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  // Opened in binary mode, so the line ends built above reach the file unchanged on each platform.
  // A failing fclose counts as a failed write, since buffered bytes may only go out then.
  FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void post(const std::string& text) { err_PostMessage(text.substr(0, kNamesReportLimit).c_str()); }

}  // namespace

MvNames::MvNames() : DataType(DT_Names), store_(nullptr), tag_(0), base_(0) { ensureStore(); }

MvNames::MvNames(ULONG n, ULONG base) : DataType(DT_Names), store_(nullptr), tag_(0), base_(base) {
  ensureStore();
  Resize(n);
}

// A char store is adopted or copied first. If neither gave a store, ensureStore supplies an empty
// one, which is also what the texts of a wide store are then appended to.
MvNames::MvNames(NStringChar* store, ULONG base, bool share)
    : DataType(DT_Names), store_(nullptr), tag_(0), base_(base) {
  if (usableStore(store) && store->m_uType == kTypeNStringChar) {
    if (share) {
      adopt(store);
    } else {
      NStringChar* copy = new NStringChar(1);
      if (copy && copy->Copy(store)) adopt(copy);
      if (copy && store_ != copy) copy->ShakeTag();
    }
  }
  ensureStore();
  if (usableStore(store) && store->m_uType == kTypeNStringWChar) appendStore(store, kNamesWideStoreLimit);
}

MvNames::MvNames(MvNames& other) : DataType(DT_Names), store_(nullptr), tag_(0), base_(other.base_) {
  ensureStore();
  Copy(other, other.Size());
}

// The first store is a named parameter and the remaining count - 1 come from the variable
// arguments. If no store was usable, the list still gets one entry.
MvNames::MvNames(ULONG count, NStringChar* first, ...) : DataType(DT_Names), store_(nullptr), tag_(0), base_(1) {
  ensureStore();
  bool any = false;
  va_list args;
  va_start(args, first);
  NStringChar* store = first;
  for (ULONG k = 0; k < count; ++k) {
    if (k > 0) store = va_arg(args, NStringChar*);
    any = appendStore(store, kNamesWideListLimit) || any;
  }
  va_end(args);
  if (!any) Resize(1);
}

MvNames::~MvNames() { adopt(nullptr); }

// Takes the new tag before giving back the old one, so adopting the store already held never
// leaves it without a tag in between. A store that yields tag 0 is treated as no store. The tag is
// kept because UnTag needs it later.
void MvNames::adopt(NStringChar* store) {
  ULONG tag = store ? store->Tag() : 0;
  if (store && !tag) store = nullptr;
  if (store_) store_->UnTag(tag_);
  store_ = store;
  tag_ = tag;
}

bool MvNames::ensureStore() {
  if (!store_) adopt(new NStringChar(1));
  return store_ != nullptr;
}

// Appends the texts of a store; unset texts become empty ones.
bool MvNames::appendStore(NString* store, ULONG wideLimit) {
  if (!usableStore(store)) return false;
  // The old size is read before growing, as it is the position of the first appended text.
  ULONG n = store->DimensionSize(0), at = Size();
  if (!Resize(at + n)) return false;
  Entry e;
  for (ULONG k = 0; k < n; ++k)
    if (storeEntry(store, k, wideLimit, e)) setAt(at + k, e.text.c_str());
  return true;
}

ULONG MvNames::Size() const { return store_ ? store_->DimensionSize(0) : 0; }

// Null means either a position outside the store or an unset entry; callers that must tell them
// apart check hasEntry first.
const char* MvNames::textAt(ULONG position) const {
  void** slot = store_ ? store_->LocateIdx(&position) : nullptr;
  return slot ? static_cast<const char*>(*slot) : nullptr;
}

bool MvNames::setAt(ULONG position, const char* text) { return ensureStore() && store_->Set(text, position); }

// Gives the slot array for direct pointer moves, null for an empty list. Fetch it again after a
// Resize, which may move the slots.
void** MvNames::slots() const {
  ULONG first = 0;
  return Size() ? store_->LocateIdx(&first) : nullptr;
}

bool MvNames::Resize(ULONG n) { return ensureStore() && store_->Resize(n); }

bool MvNames::Set(ULONG i, const char* text) { return i >= base_ && setAt(i - base_, text); }

// An unset entry is first turned into an empty text, so an index outside the list is the ordinary
// reason for null. The pointer leads into the store itself: writing through it also changes lists
// that share the store, and it must stay within the present text length.
char* MvNames::Ref(ULONG i) {
  if (!hasEntry(i)) return nullptr;
  if (!textAt(i - base_)) setAt(i - base_, "");
  return const_cast<char*>(textAt(i - base_));
}

char* MvNames::CharAt(UINT i, UINT j) {
  char* text = Ref(i);
  // j may equal the length, which gives the address of the terminator.
  return text && j <= std::strlen(text) ? text + j : nullptr;
}

ULONG MvNames::NameLength(ULONG i) const {
  return hasEntry(i) ? ULONG(std::strlen(orEmpty(textAt(i - base_)))) : 0;
}

// Cuts in place by writing a terminator. An n at or beyond the length changes nothing and still
// succeeds, while an unset entry is refused.
bool MvNames::NameTruncate(ULONG i, ULONG n) {
  char* text = hasEntry(i) ? const_cast<char*>(textAt(i - base_)) : nullptr;
  if (!text) return false;
  if (n < std::strlen(text)) text[n] = '\0';
  return true;
}

// Position Size() is one past the last entry, so setAt grows the list by one.
bool MvNames::Add(const char* text) { return setAt(Size(), text); }

bool MvNames::Add(MvName* name) { return Add(name ? name->Text() : nullptr); }

bool MvNames::Append(MvNames& other, UINT n) {
  // Count and text pointers are taken before the list grows, so a list appended to itself is
  // doubled once: three entries become six.
  ULONG count = std::min<ULONG>(n, other.Size());
  std::vector<const char*> texts;
  for (ULONG k = 0; k < count; ++k) texts.push_back(other.textAt(k));
  return insertTexts(texts.data(), count, Size());
}

// Replaces the contents but keeps this list's own base. Copying a list onto itself only resizes it
// to the smaller of n and its size.
bool MvNames::Copy(MvNames& other, UINT n) {
  ULONG count = std::min<ULONG>(n, other.Size());
  if (&other == this) return Resize(count);
  if (!Resize(count)) return false;
  for (ULONG k = 0; k < count; ++k)
    if (!setAt(k, other.textAt(k))) return false;
  return true;
}

MvNames& MvNames::operator=(MvNames& other) {
  Copy(other, other.Size());
  return *this;
}

bool MvNames::Copy(const unsigned char* texts, UINT n, UINT stride) {
  if (!texts) return false;
  // The list only grows here; entries beyond n keep their texts.
  if (Size() < n && !Resize(n)) return false;
  const char* at = reinterpret_cast<const char*>(texts);
  for (ULONG k = 0; k < n; ++k) {
    // A record that fills its whole stride has no terminator, so the scan stops at the stride and
    // the temporary string adds one. With stride 4, the bytes ABCD give the text "ABCD" and the
    // next record starts four bytes on.
    size_t length = stride ? strnlen(at, stride) : std::strlen(at);
    if (!setAt(k, std::string(at, length).c_str())) return false;
    at += stride ? stride : length + 1;
  }
  return true;
}

bool MvNames::CopyCharTruncated(MvNames& other, ULONG n, ULONG width, char mark) {
  if (width < 2) return false;
  // Results are collected before Resize, since other may be this list or share its store.
  // Positions beyond the end of other stay unset.
  std::vector<Entry> entries(n, Entry{false, ""});
  for (ULONG k = 0; k < n && k < other.Size(); ++k) {
    const char* text = other.textAt(k);
    if (!text) continue;
    std::string t = text;
    // With width 5, "abcdef" keeps three characters and gets the mark, four in total; "abc" is
    // shorter than width - 1 and passes unchanged.
    if (t.size() >= width - 1) t = t.substr(0, width - 2) + mark;
    entries[k] = Entry{true, t};
  }
  if (!Resize(n)) return false;
  for (ULONG k = 0; k < n; ++k)
    if (!setAt(k, entries[k].set ? entries[k].text.c_str() : nullptr)) return false;
  return true;
}

// Counts from in the source's base and to in this list's base. The range ends early at the end of
// the source, and it is read completely before the first write, so overlapping ranges in one store
// do not overwrite entries still to be read.
bool MvNames::CopyRange(MvNames* src, ULONG from, ULONG to, ULONG n) {
  if (!src || from < src->base_ || to < base_) return false;
  std::vector<Entry> entries;
  for (ULONG k = 0; k < n && from - src->base_ + k < src->Size(); ++k) {
    const char* text = src->textAt(from - src->base_ + k);
    entries.push_back(Entry{text != nullptr, orEmpty(text)});
  }
  for (ULONG k = 0; k < entries.size(); ++k)
    if (!setAt(to - base_ + k, entries[k].set ? entries[k].text.c_str() : nullptr)) return false;
  return true;
}

// Here from is a zero-based store position, while to is an index of this list. Reading ends at the
// first position outside the store.
bool MvNames::Transfer(NStringChar* store, ULONG from, ULONG to, ULONG n) {
  if (!usableStore(store) || to < base_) return false;
  std::vector<Entry> entries;
  Entry e;
  for (ULONG k = 0; k < n && storeEntry(store, from + k, kNamesWideStoreLimit, e); ++k) entries.push_back(e);
  for (ULONG k = 0; k < entries.size(); ++k)
    if (!setAt(to - base_ + k, entries[k].set ? entries[k].text.c_str() : nullptr)) return false;
  return true;
}

bool MvNames::Find(const char* text, UINT& i, int exact) {
  i = base_;
  return FindNext(text, i, exact);
}

// The search begins at i itself, so a caller looking for a further match must pass the last hit
// plus one. Without a match i ends one past the last index. Unset entries match an empty text.
bool MvNames::FindNext(const char* text, UINT& i, int exact) {
  const char* wanted = orEmpty(text);
  for (ULONG k = i > base_ ? i - base_ : 0; k < Size(); ++k) {
    const char* t = orEmpty(textAt(k));
    if (exact ? std::strcmp(t, wanted) == 0 : strcasecmp(t, wanted) == 0) {
      i = base_ + k;
      return true;
    }
  }
  i = base_ + Size();
  return false;
}

MvName* MvNames::GenCopy(ULONG i) { return hasEntry(i) ? new MvName(textAt(i - base_), 0) : nullptr; }

MvName* MvNames::GenLinked(ULONG i, bool shared) {
  return hasEntry(i) ? new MvName(this, i - base_, shared) : nullptr;
}

// Appends the texts, then turns them into place: slots move, texts are never copied twice.
bool MvNames::insertTexts(const char* const* texts, ULONG count, ULONG position) {
  ULONG size = Size();
  if (count == 0) return true;
  // The sum is formed in 64 bits, so a size that would wrap is refused before the store changes.
  if (uint64_t(size) + count > 0xFFFFFFFFu || !Resize(size + count)) return false;
  for (ULONG k = 0; k < count; ++k)
    if (texts[k] && !setAt(size + k, texts[k])) return false;
  if (position > size) position = size;
  void** s = slots();
  // With entries A B C D, new texts X Y and position 1, the slots hold A B C D X Y and the
  // rotation gives A X Y B C D.
  std::rotate(s + position, s + size, s + size + count);
  return true;
}

bool MvNames::Insert(MvName& name, UINT i) {
  const char* text = name.Text();
  // An index at or below the base inserts at the front; one past the end is limited to the end by
  // insertTexts.
  return insertTexts(&text, 1, i > base_ ? i - base_ : 0);
}

bool MvNames::Insert(MvNames& other, UINT i) {
  std::vector<const char*> texts;
  for (ULONG k = 0; k < other.Size(); ++k) texts.push_back(other.textAt(k));
  return insertTexts(texts.data(), ULONG(texts.size()), i > base_ ? i - base_ : 0);
}

bool MvNames::InsertAfter(MvNames& other, UINT i) { return Insert(other, i + 1); }

bool MvNames::InsertWithin(const char* text, ULONG i, ULONG at) {
  if (!hasEntry(i)) return false;
  if (!text) return true;
  // Works on a copy, because setAt replaces the text being read. Inserting "XY" at 2 into "abcd"
  // gives "abXYcd"; at equal to the length appends.
  std::string old = orEmpty(textAt(i - base_));
  if (at > old.size()) return false;
  return setAt(i - base_, (old.substr(0, at) + text + old.substr(at)).c_str());
}

void MvNames::Delete(UINT i, UINT n) {
  if (!hasEntry(i) || n == 0) return;
  ULONG size = Size(), position = i - base_;
  ULONG count = std::min<ULONG>(n, size - position);
  void** s = slots();
  // Turns the doomed entries to the end, where Resize drops them: deleting two at position 1 of A
  // B C D E gives A D E B C, then A D E.
  std::rotate(s + position, s + position + count, s + size);
  Resize(size - count);
}

// Moves the block first to last by shift places, and the entries it passes close up on its other
// side. Sliding positions 1 to 2 of A B C D E F by 2 gives A D E B C F. A block that would leave
// the list is refused unchanged.
bool MvNames::Slide(ULONG first, ULONG last, int shift) {
  if (shift == 0) return true;
  if (last < first || first < base_) return false;
  int64_t f = int64_t(first) - base_, l = int64_t(last) - base_, size = Size();
  if (f + shift < 0 || l + shift >= size) return false;
  void** s = slots();
  if (shift > 0)
    std::rotate(s + f, s + l + 1, s + l + 1 + shift);
  else
    std::rotate(s + f + shift, s + f, s + l + 1);
  return true;
}

// Cuts the list before entry i and returns the rest as a new list with the same base. The caller
// receives it with one reference already taken.
MvNames* MvNames::Split(UINT i) {
  if (!hasEntry(i)) return nullptr;
  ULONG position = i - base_, count = Size() - position;
  MvNames* tail = new MvNames(count, base_);
  if (NoMemoryFor(tail, "MvNames::Split")) return nullptr;
  if (tail->Size() != count) {
    tail->Shake();
    return nullptr;
  }
  void** from = slots();
  void** to = tail->slots();
  // Swapping hands the texts over without copying; the new list's unset slots come back here and
  // go with the Resize.
  for (ULONG k = 0; k < count; ++k) std::swap(to[k], from[position + k]);
  Resize(position);
  tail->AddRef();
  return tail;
}

bool MvNames::Swap(ULONG i, ULONG j) {
  return hasEntry(i) && hasEntry(j) && store_->Swap(i - base_, j - base_);
}

void MvNames::SortNames(SortType type) {
  ULONG n = Size();
  void** s = slots();
  // Each pass carries the last name in order to position end, so the next pass can stop one
  // earlier. Lists of zero or one entry never enter the loop, which matters because slots gives
  // null for an empty list.
  for (ULONG end = n; end-- > 1;) {
    for (ULONG k = 0; k < end; ++k) {
      int order = compareNames(static_cast<const char*>(s[k]), static_cast<const char*>(s[k + 1]));
      if (type == SortDescending) order = -order;
      if (order == 1) std::swap(s[k], s[k + 1]);
    }
  }
}

// Repeated calls return the names in ascending order of their numbers, overwriting each used
// number with the largest value. Numbers 7, 3, 5 give positions 1, 2, 0. The array must hold one
// number per entry, and the caller has to stop after Size() calls.
char* MvNames::NextLowest(UINT* numbers) {
  ULONG n = Size();
  if (!numbers || n == 0) return nullptr;
  ULONG lowest = 0;
  for (ULONG k = 1; k < n; ++k)
    if (numbers[k] < numbers[lowest]) lowest = k;
  numbers[lowest] = 0xFFFFFFFFu;
  return const_cast<char*>(textAt(lowest));
}

char* MvNames::RefUnmaskedName(ULONG i, DataBitmap* mask) {
  if (!mask || !hasEntry(i)) return nullptr;
  // Mask and list may have different bases, so they are matched by position: with list base 1 and
  // mask base 0, entry 3 uses bit 2.
  ULONG bit = mask->GetBaseIndex() + (i - base_);
  return mask->IsBit(bit) && mask->TestBit(bit) ? Ref(i) : nullptr;
}

void MvNames::SetSerialNames(const char* prefix, ULONG width, ULONG first) {
  // The precision pads with zeros and never cuts: prefix "S", width 3 and first 9 give S009, S010.
  int digits = width == 0 ? 1 : int(std::min<ULONG>(width, 0x7FFFFFFF));
  for (ULONG k = 0; k < Size(); ++k) setAt(k, format("%s%.*u", orEmpty(prefix), digits, unsigned(first + k)).c_str());
}

bool MvNames::SetNumberRange(ULONG from, ULONG to, const char* prefix, const char* suffix) {
  if (from < base_ || to < from) return false;
  if (to - base_ >= Size() && !Resize(to - base_ + 1)) return false;
  // The 64-bit counter lets the loop end even when to is the largest ULONG.
  for (uint64_t i = from; i <= to; ++i)
    if (!setAt(ULONG(i) - base_, format("%s%u%s", orEmpty(prefix), unsigned(i), orEmpty(suffix)).c_str()))
      return false;
  return true;
}

void MvNames::AddTabTags() {
  for (ULONG k = 0; k < Size(); ++k) setAt(k, format("%s\t%u", orEmpty(textAt(k)), unsigned(base_ + k)).c_str());
}

void MvNames::RemoveTabTags() {
  for (ULONG k = 0; k < Size(); ++k) {
    char* text = const_cast<char*>(textAt(k));
    // Cuts at the last tab, so tabs inside the name itself survive the tag added by AddTabTags.
    char* tab = text ? std::strrchr(text, '\t') : nullptr;
    if (tab) *tab = '\0';
  }
}

void MvNames::TrimTrailingZeros() {
  for (ULONG k = 0; k < Size(); ++k) {
    char* text = const_cast<char*>(textAt(k));
    char* dot = text ? std::strrchr(text, '.') : nullptr;
    if (!dot) continue;
    char* end = text + std::strlen(text);
    while (end > dot + 1 && end[-1] == '0') --end;
    // "1.500" becomes "1.5", and "2.000" loses its point too and becomes "2". A text without a
    // point, such as "100", was skipped above.
    if (end == dot + 1) end = dot;
    *end = '\0';
  }
}

bool MvNames::WriteNamesToFile(const char* path, UINT max) {
  ULONG count = Size();
  // A max of 0 writes the whole list.
  ULONG written = max && max < count ? max : count;
  std::string text = format("# names:%u \t", unsigned(count)) + format("\twriting %i names\n", int(written));
  for (ULONG k = 0; k < written; ++k) text += format("%i:\t%s\n", int(base_ + k), orEmpty(textAt(k)));
  return writeTextFile(path, text);
}

void MvNames::Report(const char* title, UINT max) {
  ULONG count = Size();
  ULONG written = max && max < count ? max : count;
  post(format("%s Total names:%u BI:%i ...writing %i names", orEmpty(title), unsigned(count), int(base_),
              int(written)));
  for (ULONG k = 0; k < written; ++k) post(format("Index:%i\t%s", int(base_ + k), orEmpty(textAt(k))));
}

ULONG MvNames::GetArchiveSize() {
  uint64_t size = kNamesArchiveHeaderBytes;
  for (ULONG k = 0; k < Size(); ++k) size += std::strlen(orEmpty(textAt(k))) + 1;
  // The largest ULONG stands for a total that does not fit; Archive takes it as a refusal.
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : ULONG(size);
}

unsigned char* MvNames::Archive() {
  ULONG size;
  return Archive(size);
}

unsigned char* MvNames::Archive(ULONG& size) {
  size = GetArchiveSize();
  if (size == 0xFFFFFFFFu) return nullptr;
  auto* block = static_cast<unsigned char*>(i_malloc0(size, 0));
  if (!block) return nullptr;
  ULONG n = Size();
  // The count is written low byte first whatever the machine's byte order: 258 gives the bytes 2,
  // 1, 0, 0. The base is not archived, so a restored list keeps its own.
  for (int b = 0; b < 4; ++b) block[b] = static_cast<unsigned char>(n >> (8 * b));
  unsigned char* at = block + kNamesArchiveHeaderBytes;
  for (ULONG k = 0; k < n; ++k) {
    const char* text = orEmpty(textAt(k));
    size_t bytes = std::strlen(text) + 1;
    std::memcpy(at, text, bytes);
    at += bytes;
  }
  return block;
}

bool MvNames::Restore(BoundedReader& in) {
  const uint8_t* start = in.pos;
  ULONG n = 0;
  // Each text needs at least its terminator, so a count above the bytes left is refused before any
  // scanning.
  bool whole = in.ReadU32(n) && n <= in.Left();
  std::vector<const char*> texts;
  for (ULONG k = 0; whole && k < n; ++k) {
    const void* end = std::memchr(in.pos, 0, in.Left());
    if (!end) whole = false;
    if (!whole) break;
    texts.push_back(reinterpret_cast<const char*>(in.pos));
    in.pos = static_cast<const uint8_t*>(end) + 1;
  }
  if (!whole) {
    ULONG left = ULONG(in.end - start);
    in.pos = start;
    err_Declare(kRestoreSource, ERR_ERROR, kNamesErrBlock, 2, ERR_PARAM_UNSIGNED, unsigned(n), ERR_PARAM_UNSIGNED,
                unsigned(left));
    return false;
  }
  const uint8_t* after = in.pos;
  // The reader goes back to the start until the list has its new size, so a failed Resize leaves
  // it unmoved. The collected pointers lead into the block and stay usable meanwhile.
  in.pos = start;
  if (!Resize(n)) {
    err_Declare(kRestoreSource, ERR_ERROR, kNamesErrNoMemory, 0);
    return false;
  }
  for (ULONG k = 0; k < n; ++k) setAt(k, texts[k]);
  in.pos = after;
  return true;
}

/*
 * Keeps a list of file names ordered by last use, each with a type and format, mirrored in the
 * user preferences. The constructor replays the stored records through AddFileSelection, so
 * loading obeys the same duplicate and capacity rules as later additions. The head of the list is
 * the oldest and the tail the newest, and save writes its arrays in that order, so the next start
 * rebuilds the same sequence.
 */
#include "qem/frame/mv_mru.h"

#include <cstdio>
#include <cstring>

#include "qem/prefs/pref_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_integer.h"
#include "velmar/data/text_string.h"

namespace {

constexpr const char* kSection = "MRU List";
constexpr const char* kFiles = "MRUs";

void releaseName(void* name) { static_cast<TextString*>(name)->Release(); }

TextString* held(TextString* name) {
  name->AddRef();
  return name;
}

}  // namespace

MRU_Item::MRU_Item(TextString* name, ULONG type, ULONG format, List* owner)
    : ListNode(held(name), releaseName, owner), type_(type), format_(format) {}

MvMRU::MvMRU() {
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", 10u, 1u, 50u);
  m_uMaxEntries = qemUserPrefUIntGet(kSection, "Max Entries", def);
  NStringChar* paths = nullptr;
  NVectorUInt* types = nullptr;
  if (!qemUserPrefFileListGen(kSection, kFiles, &paths, &types) || !paths) {
    save();
    return;
  }
  // Each addition rewrites the stored list, which would let these records go mid-walk.
  ULONG pathsTag = paths->Tag();
  ULONG typesTag = types ? types->Tag() : 0;
  for (ULONG i = 0; i < paths->DimensionSize(0); ++i) {
    const char* name = paths->Ref(i);
    // A list stored without its type array still loads, with type and format 0. If 12 different
    // names are stored and the maximum is 10, the last two additions push out the first two.
    if (name) AddFileSelection(name, types ? types->Get(i, 0) : 0, types ? types->Get(i, 1) : 0);
  }
  if (types) types->UnTag(typesTag);
  paths->UnTag(pathsTag);
}

MvMRU::~MvMRU() {
  while (ListNode* node = FirstListNode()) destroy(node);
}

// The nodes are MRU_Items; the list itself would delete them as plain nodes.
void MvMRU::destroy(ListNode* node) { delete item(RemoveNode(node)); }

bool MvMRU::AddFileSelection(const char* name, ULONG type, ULONG format) {
  if (!name) return false;
  for (ListNode* node = FirstListNode(); node; node = node->NxtNode()) {
    MRU_Item* it = item(node);
    if (std::strcmp(it->GetName()->Text(), name) == 0 && it->GetType() == type && it->GetFormat() == format) {
      // Moving the node itself to the newest end frees nothing, so its name reference stays as it
      // was.
      AppendNode(RemoveNode(node));
      save();
      return true;
    }
  }
  // The null check covers a maximum of 0 with an empty list, where there is nothing to drop.
  if (GetNodeCount() >= m_uMaxEntries && FirstListNode()) destroy(FirstListNode());
  AppendNode(new MRU_Item(new TextString(name), type, format, this));
  save();
  return true;
}

bool MvMRU::GetNthFile(ULONG n, TextString*& name, ULONG& type, ULONG& format) {
  // n is unsigned, so 0 must be refused before n - 1 can wrap.
  if (n == 0 || n > GetNodeCount()) return false;
  MRU_Item* it = item(NodeAt(n - 1));
  name = held(new TextString(it->GetName()->Text()));
  type = it->GetType();
  format = it->GetFormat();
  return true;
}

void MvMRU::save() {
  ULONG n = GetNodeCount();
  auto* paths = new NStringChar(1, n);
  // Row i holds the type in column 0 and the format in column 1, the layout the constructor reads.
  auto* types = new NVectorUInt(2, n, 2);
  ULONG pathsTag = paths->Tag();
  ULONG typesTag = types->Tag();
  ULONG i = 0;
  for (ListNode* node = FirstListNode(); node; node = node->NxtNode(), ++i) {
    paths->Set(item(node)->GetName()->Text(), i);
    types->Set(item(node)->GetType(), i, 0);
    types->Set(item(node)->GetFormat(), i, 1);
  }
  qemUserPrefFileListSet(kSection, kFiles, paths, types);
  types->UnTag(typesTag);
  paths->UnTag(pathsTag);
}

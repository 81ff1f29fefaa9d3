/*
 * Puts a COM object in front of one NodeStore and a table of open file handles. A node call takes
 * the object's lock, asks the store and turns a failure into an error description plus the same
 * HRESULT. File content moves in single steps: OpenFile reads a whole file into a detached tree
 * and grafts it under a node, and WriteFile writes a node's tree out, while the handle in between
 * just remembers path, kind and root. A read chooses its file kind from the flags, the caller's
 * expected kind, the extension and the content, in the order kindToRead gives them. The format
 * queries answer from the format table and need neither the store nor the lock.
 */
#include "components/storvane/share_data.h"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/storvane/delimited_text.h"
#include "components/storvane/format_table.h"
#include "components/storvane/jcamp_reader.h"
#include "components/storvane/jcamp_writer.h"
#include "components/storvane/spc_reader.h"
#include "components/storvane/spc_writer.h"
#include "components/storvane/node_store.h"
#include "components/storvane/store_file.h"
#include "platform/com/error_info.h"
#include "platform/kernel/config_folder.h"
#include "velmar/errors/error_manager.h"

namespace {

// Connecting again under another application's identity.
constexpr ULONG kMsgConnectedElsewhere = 10802;
// How much of a file recognition looks at.
constexpr size_t kHeadBytes = 65536;

// Counted up in the ShareData constructor and down in its destructor. It is atomic because it is
// shared by all the stores, so no single object's lock_ could guard it.
std::atomic<LONG> liveStores{0};

// Returns string literals, so nobody frees them. A code without a case of its own reads as
// "failed".
const char* reasonOf(HRESULT hr) {
  switch (hr) {
    case SV_E_NO_NODE: return "no such node";
    case SV_E_NO_FILE: return "no such open file";
    case SV_E_WRONG_HANDLE: return "the file was opened the other way";
    case SV_E_BAD_FILE: return "the file is damaged or not a data-store file";
    case SV_E_FILE_MISSING: return "the file cannot be opened";
    case SV_E_WRITE: return "the file could not be written";
    case SV_E_NOT_SUPPORTED: return "not supported by this data store";
    case E_POINTER: return "a required argument is null";
    case E_INVALIDARG: return "an argument is out of range";
    case E_OUTOFMEMORY: return "out of memory";
    default: return "failed";
  }
}

// Sets the error description and hands hr back unchanged, so that a method can fail in one return
// statement. For example, fail(SV_E_NO_NODE, "GetLabel") leaves the text "Storvane GetLabel: no
// such node".
HRESULT fail(HRESULT hr, const char* operation) {
  std::string text = std::string("Storvane ") + operation + ": " + reasonOf(hr);
  platform::SetErrorDescription(IID_IShareData, text.c_str());
  return hr;
}

// Success codes pass through untouched, S_FALSE among them, and set no description.
HRESULT check(HRESULT hr, const char* operation) { return FAILED(hr) ? fail(hr, operation) : hr; }

// Tests the folder the path lies in, not the path itself, so the file need not exist yet. The
// native path "/a/b.svt" gives "/a", "b.svt" gives "." and "/b.svt" gives "/", which needs its own
// case because the part before the slash is empty.
bool isFolder(const std::string& path) {
  std::string native = platform::NativePath(path.c_str());
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a handle stands for. No system file stays open behind it, so dropping an entry releases
// nothing but memory. root is an id and not a pointer, because the node can be deleted while the
// handle lives.
struct OpenedFile {
  bool forWrite;
  STOR_VANE_ID root;
  std::string path;
  ULONG kind;
};

// Ignores case on the path's side only, so ext must be given in lower case: "DATA.CSV" matches
// ".csv", but nothing would match ".CSV".
bool hasExtension(const std::string& path, const char* ext) {
  size_t n = std::strlen(ext);
  if (path.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != ext[i]) return false;
  return true;
}

// The kind the file's head says: the store's own file when empty, beginning with (part of) the
// store's magic, or holding a NUL byte that no text holds, unless it is an SPC file (version
// byte 0x4B); JCAMP-DX when it begins with a "##" label; text otherwise.
ULONG kindByContent(const std::string& path) {
  FILE* f = std::fopen(platform::NativePath(path.c_str()).c_str(), "rb");
  if (!f) return kSvFileRecognise;  // the store's reader reports the missing file
  std::vector<BYTE> head(kHeadBytes);
  size_t n = std::fread(head.data(), 1, head.size(), f);
  std::fclose(f);
  // Spelled out lowest byte first, so the comparison does not depend on the byte order of the
  // machine.
  const BYTE magic[4] = {BYTE(kSvFileMagic), BYTE(kSvFileMagic >> 8), BYTE(kSvFileMagic >> 16),
                         BYTE(kSvFileMagic >> 24)};
  // A file shorter than the magic is compared by the bytes it has. A two-byte file equal to the
  // first two magic bytes therefore goes to the store's reader, which can report it as damaged,
  // instead of being read as text.
  size_t prefix = n < 4 ? n : 4;
  if (n == 0 || std::memcmp(head.data(), magic, prefix) == 0) return kSvFileRecognise;
  // Must come before the NUL test: a binary SPC file can hold NUL bytes and would otherwise be
  // sent to the store's reader.
  if (n >= 2 && head[1] == kSpcVersionByte) return kSvFileSpc;
  if (std::memchr(head.data(), 0, n)) return kSvFileRecognise;
  // Steps over a UTF-8 byte order mark, then over white space. For the bytes EF BB BF 20 23 23, i
  // starts at 3, moves to 4 and finds "##", so the file is JCAMP-DX.
  size_t i = n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF ? 3 : 0;
  while (i < n && std::isspace(head[i])) ++i;
  // The bound i + 1 < n keeps the second look inside the bytes read; a file that ends after a
  // single '#' is text.
  return i + 1 < n && head[i] == '#' && head[i + 1] == '#' ? kSvFileJcamp : kSvFileText;
}

// The two kinds that have their own spectrum readers and writers here. CreateFile and OpenFile
// accept them through this test, so a new spectral kind also needs its branch in OpenFile and
// WriteFile.
bool isSpectral(ULONG kind) { return kind == kSvFileJcamp || kind == kSvFileSpc; }

// The kind a file to read is taken as: what the flags' format or the expected kind says, else
// by extension, then by content; text when nothing else fits.
ULONG kindToRead(const std::string& path, ULONG flags, ULONG expected, const DelimitedFormat** text) {
  *text = nullptr;
  const SvFormat* chosen = SvFormatOfFlags(flags);
  // A non-null *text also marks that the flags asked for text, which the tests below rely on.
  if (chosen && chosen->fileType == kSvFileText) *text = chosen->id == kSvFormatTsv ? &kTsvFormat : &kCsvFormat;
  if (chosen && chosen->fileType == kSvFileNative && expected == kSvFileRecognise) return kSvFileNative;
  if (chosen && isSpectral(chosen->fileType) && expected == kSvFileRecognise) return chosen->fileType;
  // A text format in the flags wins over the expected kind, while the other formats give way to
  // it. CSV flags with an expected native file give text; JCAMP flags with an expected native file
  // give native. When text is merely expected, *text stays null and the delimited reader gets no
  // format from here.
  if (expected != kSvFileRecognise || *text) return *text ? kSvFileText : expected;
  if (hasExtension(path, ".csv") || hasExtension(path, ".tsv") || hasExtension(path, ".txt")) return kSvFileText;
  if (hasExtension(path, ".jdx") || hasExtension(path, ".dx")) return kSvFileJcamp;
  if (hasExtension(path, ".spc")) return kSvFileSpc;
  // Returned as "recognise" and not as native, since the store's reader fills in the actual kind
  // through the pointer OpenFile gives it.
  if (hasExtension(path, ".svt")) return kSvFileRecognise;  // the file says which
  return kindByContent(path);
}

// The text format a write as that kind uses: the flags' format, else the path's extension.
const DelimitedFormat& textFormatToWrite(const std::string& path, ULONG flags) {
  // Flags that name a format other than TSV or CSV are passed over here, because the handle's kind
  // has already settled that text is written.
  const SvFormat* chosen = SvFormatOfFlags(flags);
  if (chosen && chosen->id == kSvFormatTsv) return kTsvFormat;
  if (chosen && chosen->id == kSvFormatCsv) return kCsvFormat;
  return DelimitedFormatFor(path, nullptr, 0);
}

// Defines one method for an interface slot that has no function here. The slot number is pasted
// into the method name and into the error text, so slot 4 becomes Reserved4 and reports "slot 4".
#define RESERVED_SLOT(slot) \
  HRESULT Reserved##slot() override { return fail(SV_E_NOT_SUPPORTED, "slot " #slot); }

// One field of a format of the type; an id the type does not have is out of range.
template <class T, class Field>
HRESULT formatAnswer(ULONG fileType, ULONG id, T* out, const char* operation, Field field) {
  // Shared by the queries for a single field. An unknown id still writes 0 to the output, so the
  // caller does not read an old value after the failure.
  if (!out) return fail(E_POINTER, operation);
  const SvFormat* f = FindSvFormat(fileType, id);
  *out = f ? static_cast<T>(field(*f)) : T(0);
  return f ? S_OK : fail(E_INVALIDARG, operation);
}

// lock_ guards store_, files_, identity_ and connected_. It is not recursive, so a method that
// holds it must not call another method that takes it. findIn and findAfter take it themselves,
// whereas firstMatch, openHandle and opened expect it to be held already.
class ShareData final : public IShareData, public ISupportErrorInfo {
 public:
  ShareData() { ++liveStores; }

  // IUnknown is answered with the IShareData pointer whichever interface is asked, as COM compares
  // these pointers to tell whether two interfaces belong to one object. The casts must stay
  // explicit, because the two bases lie at different addresses within the object.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IShareData || iid == IID_IShareDataViews)
      *object = static_cast<IShareData*>(this);
    else if (iid == IID_ISupportErrorInfo)
      *object = static_cast<ISupportErrorInfo*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is taken from the decrement itself. Reading refs_ again afterwards could touch an
    // object that another thread has just deleted.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == IID_IShareData || iid == IID_IShareDataViews ? S_OK : S_FALSE;
  }

  // The first identity stays until a null one clears it. After Connect("A"), a Connect("B")
  // declares a warning, returns S_FALSE and keeps "A", while a second Connect("A") is S_OK.
  // Connect(nullptr) followed by Connect("B") succeeds.
  HRESULT Connect(const char* identity) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!identity) {
      identity_.clear();
      connected_ = false;
      return S_OK;
    }
    if (connected_ && identity_ != identity) {
      err_Declare("Storvane::Connect", ERR_WARNING, kMsgConnectedElsewhere, 0);
      return S_FALSE;
    }
    identity_ = identity;
    connected_ = true;
    return S_OK;
  }

  // The output id is cleared before the store is asked, so the caller's old value is gone even
  // when the call fails. AddSibling does the same.
  HRESULT CreateNode(STOR_VANE_ID parent, ULONG kind, STOR_VANE_ID* node) override {
    if (!node) return fail(E_POINTER, "CreateNode");
    std::lock_guard<std::mutex> hold(lock_);
    *node = 0;
    return check(store_.Create(parent, kind, node), "CreateNode");
  }
  HRESULT AddSibling(STOR_VANE_ID node, ULONG kind, STOR_VANE_ID* sibling) override {
    if (!sibling) return fail(E_POINTER, "AddSibling");
    std::lock_guard<std::mutex> hold(lock_);
    *sibling = 0;
    return check(store_.AddSibling(node, kind, sibling), "AddSibling");
  }
  HRESULT DeleteNode(STOR_VANE_ID node) override {
    std::lock_guard<std::mutex> hold(lock_);
    return check(store_.Delete(node), "DeleteNode");
  }
  // Hands out the store's own pointer and adds no tag for the caller. A node without a record
  // gives S_OK and null, so the result code tells whether the node exists and not whether it has a
  // record.
  HRESULT GetRecord(STOR_VANE_ID id, TagRef** record) override {
    if (!record) return fail(E_POINTER, "GetRecord");
    std::lock_guard<std::mutex> hold(lock_);
    const SvNode* node = store_.Find(id);
    *record = node ? node->record : nullptr;
    return node ? S_OK : fail(SV_E_NO_NODE, "GetRecord");
  }
  HRESULT GetNodeType(STOR_VANE_ID id, ULONG* type) override {
    if (!type) return fail(E_POINTER, "GetNodeType");
    std::lock_guard<std::mutex> hold(lock_);
    const SvNode* node = store_.Find(id);
    *type = node ? node->type : 0;
    return node ? S_OK : fail(SV_E_NO_NODE, "GetNodeType");
  }
  HRESULT SetNodeType(STOR_VANE_ID node, ULONG type) override {
    std::lock_guard<std::mutex> hold(lock_);
    return check(store_.SetType(node, type), "SetNodeType");
  }
  // size counts the terminating zero. The label "abcd" with size 5 is copied whole and gives S_OK;
  // with size 4 the caller gets "abc" and S_FALSE. The buffer is terminated in both cases, which
  // is why size 0 is refused first.
  HRESULT GetLabel(STOR_VANE_ID id, ULONG size, char* buffer) override {
    if (!buffer) return fail(E_POINTER, "GetLabel");
    if (size == 0) return fail(E_INVALIDARG, "GetLabel");
    std::lock_guard<std::mutex> hold(lock_);
    const SvNode* node = store_.Find(id);
    if (!node) {
      buffer[0] = 0;
      return fail(SV_E_NO_NODE, "GetLabel");
    }
    size_t length = node->label.size() < size ? node->label.size() : size - 1;
    std::memcpy(buffer, node->label.data(), length);
    buffer[length] = 0;
    return length == node->label.size() ? S_OK : S_FALSE;
  }
  HRESULT SetLabel(STOR_VANE_ID node, const char* label) override {
    std::lock_guard<std::mutex> hold(lock_);
    return check(store_.SetLabel(node, label), "SetLabel");
  }
  HRESULT PutRecord(STOR_VANE_ID node, TagRef* record) override {
    std::lock_guard<std::mutex> hold(lock_);
    return check(store_.PutRecord(node, record), "PutRecord");
  }

  // Node 0 asks for the first root. A node without children gives S_OK and id 0, so callers end a
  // walk on the id and not on the result code.
  HRESULT FirstChild(STOR_VANE_ID node, STOR_VANE_ID* child) override {
    return findIn(node, child, "FirstChild", [](const SvNode&) { return true; });
  }
  HRESULT GetParent(STOR_VANE_ID id, STOR_VANE_ID* parent) override {
    if (!parent) return fail(E_POINTER, "GetParent");
    std::lock_guard<std::mutex> hold(lock_);
    const SvNode* node = store_.Find(id);
    *parent = node ? node->parent : 0;
    return node ? S_OK : fail(SV_E_NO_NODE, "GetParent");
  }
  HRESULT NextSibling(STOR_VANE_ID node, STOR_VANE_ID* sibling) override {
    return findAfter(node, sibling, "NextSibling", [](const SvNode&) { return true; });
  }
  HRESULT FindChildByType(ULONG type, STOR_VANE_ID parent, STOR_VANE_ID* child) override {
    return findIn(parent, child, "FindChildByType", [type](const SvNode& n) { return n.type == type; });
  }
  HRESULT NextSiblingByType(ULONG type, STOR_VANE_ID node, STOR_VANE_ID* sibling) override {
    return findAfter(node, sibling, "NextSiblingByType", [type](const SvNode& n) { return n.type == type; });
  }
  HRESULT FindChildByLabel(const char* label, STOR_VANE_ID parent, STOR_VANE_ID* child) override {
    // Checked before the search, because comparing a std::string with a null pointer is undefined.
    if (!label) return fail(E_POINTER, "FindChildByLabel");
    return findIn(parent, child, "FindChildByLabel", [label](const SvNode& n) { return n.label == label; });
  }
  // Looks only at the siblings behind node, so calling it again with each answer walks through the
  // siblings that share a label.
  HRESULT FindSiblingByLabel(const char* label, STOR_VANE_ID node, STOR_VANE_ID* sibling) override {
    if (!label) return fail(E_POINTER, "FindSiblingByLabel");
    return findAfter(node, sibling, "FindSiblingByLabel", [label](const SvNode& n) { return n.label == label; });
  }
  HRESULT CountChildren(STOR_VANE_ID node, ULONG* count) override {
    if (!count) return fail(E_POINTER, "CountChildren");
    std::lock_guard<std::mutex> hold(lock_);
    // Node 0 counts the roots, since ChildrenOf takes 0 as the parent of the roots.
    const std::vector<STOR_VANE_ID>* children = store_.ChildrenOf(node);
    *count = children ? static_cast<ULONG>(children->size()) : 0;
    return children ? S_OK : fail(SV_E_NO_NODE, "CountChildren");
  }

  // Checks the arguments and records a handle; the file itself is not touched until WriteFile. The
  // checks are made here so that a bad kind or folder shows up before the caller fills the tree.
  HRESULT CreateFile(STOR_VANE_ID root, const char* path, ULONG fileType, STOR_VANE_ID* file) override {
    if (!path || !file) return fail(E_POINTER, "CreateFile");
    std::lock_guard<std::mutex> hold(lock_);
    *file = 0;
    if (!store_.Find(root)) return fail(SV_E_NO_NODE, "CreateFile");
    if (fileType != kSvFileNative && fileType != kSvFileBinaryModel && fileType != kSvFileText &&
        !isSpectral(fileType))
      return fail(SV_E_NOT_SUPPORTED, "CreateFile");
    // The empty path is tested on its own: it has no slash, so isFolder could take it for a file
    // in the current folder.
    if (!*path || !isFolder(path)) return fail(SV_E_WRITE, "CreateFile");
    return openHandle(OpenedFile{true, root, path, fileType}, file, "CreateFile");
  }
  // fileType carries the expected kind in and the kind found out, and keeps its value on failure.
  // The lock is held while the file is read, so other calls that need it wait until the read is
  // done.
  HRESULT OpenFile(STOR_VANE_ID root, const char* path, ULONG flags, ULONG* fileType, STOR_VANE_ID* file) override {
    if (!path || !fileType || !file) return fail(E_POINTER, "OpenFile");
    std::lock_guard<std::mutex> hold(lock_);
    *file = 0;
    if (!store_.Find(root)) return fail(SV_E_NO_NODE, "OpenFile");
    const DelimitedFormat* text = nullptr;
    ULONG want = kindToRead(path, flags, *fileType, &text);
    if (want != kSvFileRecognise && want != kSvFileNative && want != kSvFileBinaryModel && want != kSvFileText &&
        !isSpectral(want))
      return fail(SV_E_NOT_SUPPORTED, "OpenFile");
    // Only the store's reader gets a pointer to kind and can replace "recognise" with what the
    // file says; for the other readers it stays as wanted.
    ULONG kind = want;
    DetachedNode tree;
    HRESULT hr = want == kSvFileText    ? ReadDelimitedFile(path, text, &tree)
                 : want == kSvFileJcamp ? ReadJcampFile(path, &tree)
                 : want == kSvFileSpc   ? ReadSpcFile(path, &tree)
                                        : ReadStoreFile(path, &kind, &tree);
    if (FAILED(hr)) return fail(hr, "OpenFile");
    STOR_VANE_ID handle = 0;
    // The handle is taken before the graft because it can be given back by erasing it, whereas a
    // graft cannot be undone here. openHandle has already set the error description, so its result
    // is returned as it is.
    if (FAILED(hr = openHandle(OpenedFile{false, root, path, kind}, &handle, "OpenFile"))) return hr;
    if (FAILED(hr = store_.Graft(root, std::move(tree)))) {
      files_.erase(handle);
      return fail(hr, "OpenFile");
    }
    *fileType = kind;
    *file = handle;
    return S_OK;
  }
  // Reads nothing: OpenFile has already put the content under the root. The call just confirms
  // that the handle exists and was opened for reading.
  HRESULT ReadFile(STOR_VANE_ID file, ULONG) override {
    std::lock_guard<std::mutex> hold(lock_);
    return check(opened(file, false), "ReadFile");
  }
  // The counterpart for writing. It checks the handle and keeps no state, so WriteFile does not
  // depend on it having been called.
  HRESULT PrepareWrite(STOR_VANE_ID file, ULONG) override {
    std::lock_guard<std::mutex> hold(lock_);
    return check(opened(file, true), "PrepareWrite");
  }
  HRESULT WriteFile(STOR_VANE_ID file, ULONG flags) override {
    std::lock_guard<std::mutex> hold(lock_);
    HRESULT hr = opened(file, true);
    if (FAILED(hr)) return fail(hr, "WriteFile");
    // The lookup cannot add an entry, since opened has just found this handle under the same lock.
    const OpenedFile& target = files_[file];
    // Checked again because DeleteNode may have removed the root since CreateFile accepted it.
    if (!store_.Find(target.root)) return fail(SV_E_NO_NODE, "WriteFile");
    if (target.kind == kSvFileText)
      return check(WriteDelimitedFile(store_, target.root, textFormatToWrite(target.path, flags), target.path),
                   "WriteFile");
    if (target.kind == kSvFileJcamp) return check(WriteJcampFile(store_, target.root, target.path), "WriteFile");
    if (target.kind == kSvFileSpc) return check(WriteSpcFile(store_, target.root, target.path), "WriteFile");
    // What remains is the native file and the binary model, which share one writer that is told
    // the kind.
    return check(WriteStoreFile(store_, target.root, target.kind, target.path), "WriteFile");
  }
  // Forgets the handle and writes nothing, so a file created but not passed to WriteFile leaves
  // nothing on disk. Nodes that OpenFile grafted stay in the store.
  HRESULT CloseFile(STOR_VANE_ID file) override {
    std::lock_guard<std::mutex> hold(lock_);
    return files_.erase(file) ? S_OK : fail(SV_E_NO_FILE, "CloseFile");
  }

  HRESULT GetFormatCount(ULONG fileType, ULONG* count) override {
    if (!count) return fail(E_POINTER, "GetFormatCount");
    *count = SvFormatCount(fileType);
    return S_OK;
  }
  HRESULT GetFormatCode(ULONG fileType, ULONG id, ULONG* code) override {
    return formatAnswer(fileType, id, code, "GetFormatCode", [](const SvFormat& f) { return f.code; });
  }
  // Like GetLabel, size includes the terminating zero, but a shortened extension still returns
  // S_OK. Three characters with size 3 arrive as two.
  HRESULT GetFormatExtension(ULONG fileType, ULONG id, ULONG size, char* buffer) override {
    if (!buffer) return fail(E_POINTER, "GetFormatExtension");
    if (size == 0) return fail(E_INVALIDARG, "GetFormatExtension");
    buffer[0] = 0;
    const SvFormat* f = FindSvFormat(fileType, id);
    if (!f) return fail(E_INVALIDARG, "GetFormatExtension");
    size_t length = std::strlen(f->extension) < size ? std::strlen(f->extension) : size - 1;
    std::memcpy(buffer, f->extension, length);
    buffer[length] = 0;
    return S_OK;
  }
  HRESULT GetFormatTextNumber(ULONG fileType, ULONG id, ULONG* number) override {
    return formatAnswer(fileType, id, number, "GetFormatTextNumber", [](const SvFormat& f) { return f.textNumber; });
  }
  HRESULT GetFirstFormat(ULONG fileType, ULONG* id) override {
    if (!id) return fail(E_POINTER, "GetFirstFormat");
    *id = FirstSvFormat(fileType);
    return S_OK;
  }
  // Takes no file type, unlike the other field queries, so the id alone must pick out the format.
  HRESULT GetFormatFlags(ULONG id, ULONG* flags) override {
    if (!flags) return fail(E_POINTER, "GetFormatFlags");
    const SvFormat* f = FindSvFormat(id);
    *flags = f ? SvFormatFlags(*f) : 0;
    return f ? S_OK : fail(E_INVALIDARG, "GetFormatFlags");
  }
  HRESULT GetFormatLoadFlag(ULONG fileType, ULONG id, BYTE* flag) override {
    return formatAnswer(fileType, id, flag, "GetFormatLoadFlag", [](const SvFormat& f) { return f.load; });
  }
  HRESULT GetFormatThirdFlag(ULONG fileType, ULONG id, BYTE* flag) override {
    return formatAnswer(fileType, id, flag, "GetFormatThirdFlag", [](const SvFormat& f) { return f.third; });
  }
  HRESULT GetFormatSaveFlag(ULONG fileType, ULONG id, BYTE* flag) override {
    return formatAnswer(fileType, id, flag, "GetFormatSaveFlag", [](const SvFormat& f) { return f.save; });
  }
  // Succeeds after the last format too, answering the end id.
  HRESULT GetNextFormat(ULONG fileType, ULONG id, ULONG* next) override {
    if (!next) return fail(E_POINTER, "GetNextFormat");
    *next = NextSvFormat(fileType, id);
    return S_OK;
  }

  // Where these stand in the class does not matter, as the interface's declaration fixes the slot
  // order. A slot that gets a real function must leave this list.
  RESERVED_SLOT(4)
  RESERVED_SLOT(8)
  RESERVED_SLOT(10)
  RESERVED_SLOT(11)
  RESERVED_SLOT(19)
  RESERVED_SLOT(21)
  RESERVED_SLOT(23)
  RESERVED_SLOT(24)
  RESERVED_SLOT(25)
  RESERVED_SLOT(27)
  RESERVED_SLOT(29)
  RESERVED_SLOT(31)
  RESERVED_SLOT(32)
  RESERVED_SLOT(49)
  RESERVED_SLOT(50)
  RESERVED_SLOT(51)
  RESERVED_SLOT(52)
  RESERVED_SLOT(53)
  RESERVED_SLOT(54)
  RESERVED_SLOT(55)
  RESERVED_SLOT(56)
  RESERVED_SLOT(57)
  RESERVED_SLOT(58)
  RESERVED_SLOT(59)
  RESERVED_SLOT(60)
  RESERVED_SLOT(61)
  RESERVED_SLOT(62)
  RESERVED_SLOT(63)
  RESERVED_SLOT(64)
  RESERVED_SLOT(65)
  RESERVED_SLOT(66)
  RESERVED_SLOT(67)
  RESERVED_SLOT(68)
  RESERVED_SLOT(69)
  RESERVED_SLOT(70)
  RESERVED_SLOT(71)

 private:
  // Private, so that a store ends through Release and can be neither deleted from outside nor
  // placed on the stack.
  ~ShareData() { --liveStores; }

  // The first node of the list under parent (0: the roots) that matches.
  template <class Match>
  HRESULT findIn(STOR_VANE_ID parent, STOR_VANE_ID* found, const char* operation, Match match) {
    // A missing parent is an error, but a list without a match is S_OK with id 0. match runs under
    // the lock and must not call back into the object.
    if (!found) return fail(E_POINTER, operation);
    std::lock_guard<std::mutex> hold(lock_);
    *found = 0;
    const std::vector<STOR_VANE_ID>* list = store_.ChildrenOf(parent);
    if (!list) return fail(SV_E_NO_NODE, operation);
    *found = firstMatch(*list, 0, match);
    return S_OK;
  }

  // The first sibling after node that matches.
  template <class Match>
  HRESULT findAfter(STOR_VANE_ID node, STOR_VANE_ID* found, const char* operation, Match match) {
    if (!found) return fail(E_POINTER, operation);
    std::lock_guard<std::mutex> hold(lock_);
    *found = 0;
    size_t place = 0;
    // The search starts one place behind node. In the list 5, 7, 9 node 7 has place 1, so the
    // search begins at 2 with node 9; for node 9 it begins at 3, past the end, and gives 0.
    const std::vector<STOR_VANE_ID>* list = store_.SiblingsOf(node, &place);
    if (!list) return fail(SV_E_NO_NODE, operation);
    *found = firstMatch(*list, place + 1, match);
    return S_OK;
  }

  template <class Match>
  STOR_VANE_ID firstMatch(const std::vector<STOR_VANE_ID>& list, size_t from, Match match) const {
    // Uses the result of Find without a test, relying on the store to keep no id in a child or
    // root list whose node is gone.
    for (size_t i = from; i < list.size(); ++i)
      if (match(*store_.Find(list[i]))) return list[i];
    return 0;
  }

  // Needs the lock held. Id 0 means the ids are used up; it is refused because callers read 0 as
  // "no handle".
  HRESULT openHandle(OpenedFile file, STOR_VANE_ID* handle, const char* operation) {
    STOR_VANE_ID id = NewSvId();
    if (!id) return fail(E_OUTOFMEMORY, operation);
    files_[id] = std::move(file);
    *handle = id;
    return S_OK;
  }

  // Returns the bare code without a description, so callers pass it through check or fail under
  // their own name.
  HRESULT opened(STOR_VANE_ID file, bool forWrite) const {
    auto it = files_.find(file);
    if (it == files_.end()) return SV_E_NO_FILE;
    return it->second.forWrite == forWrite ? S_OK : SV_E_WRONG_HANDLE;
  }

  // Starts at 1, which is the reference NewShareData hands to its caller without an AddRef.
  std::atomic<ULONG> refs_{1};
  std::mutex lock_;
  NodeStore store_;
  std::unordered_map<STOR_VANE_ID, OpenedFile> files_;
  std::string identity_;
  bool connected_ = false;
};

}  // namespace

IShareData* NewShareData() { return new ShareData; }

LONG LiveShareData() { return liveStores.load(); }

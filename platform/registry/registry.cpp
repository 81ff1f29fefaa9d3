/*
 * Keeps a registry as three in-memory trees, one per predefined root, backed by a text file. The
 * first call that needs the trees loads the file, and each change writes the whole file again
 * before reporting success. A handle stands for a root and a list of key names, which is looked up
 * in the tree again on each use. One lock guards the trees and the loaded flag; the helpers in the
 * unnamed namespace expect the caller to hold it when they touch either.
 */
#include "platform/registry/registry.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace {

// Must match the file's first line exactly, or readFile loads nothing; changing it makes existing
// files read as empty.
constexpr const char* kFileHeader = "MORVENHALE-REGISTRY 1";
// kRoots, kRootNames and roots share one index, so their order must stay the same.
constexpr HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Children are held by pointer so that a Node stays at its address while siblings are inserted or
// removed. Values stay in the order they were added, which is the order RegEnumValue gives.
struct Node {
  std::string name;
  std::vector<std::unique_ptr<Node>> children;  // kept in name order
  std::vector<Value> values;
};

// Holds names rather than a Node pointer, so deleting the key cannot leave it dangling. If a key
// of the same path is created again, the old handle finds the new one.
struct OpenKey {
  int root;
  std::vector<std::string> path;
};

// Recursive because RegQueryValue calls RegCloseKey while holding it.
std::recursive_mutex lock;
bool loaded = false;
Node roots[3];

bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

Node* child(Node* n, const std::string& name) {
  for (auto& c : n->children)
    if (sameName(c->name, name)) return c.get();
  return nullptr;
}

// Inserts before the first name that sorts after it, ignoring case: "beta" goes between "Alpha"
// and "Gamma". Call it only after child() has found nothing, since it does not look for
// duplicates.
Node* addChild(Node* n, const std::string& name) {
  auto at = std::find_if(n->children.begin(), n->children.end(),
                         [&](const std::unique_ptr<Node>& c) { return strcasecmp(c->name.c_str(), name.c_str()) > 0; });
  auto fresh = std::make_unique<Node>();
  fresh->name = name;
  return n->children.insert(at, std::move(fresh))->get();
}

// Null and "" both name the key's default value. The result points into the values vector, so
// adding or erasing a value invalidates it.
Value* valueOf(Node* n, const char* name) {
  std::string wanted = name ? name : "";
  for (auto& v : n->values)
    if (sameName(v.name, wanted)) return &v;
  return nullptr;
}

// Empty parts are dropped, so leading, doubled and trailing backslashes do not matter: "\A\\B\"
// gives A and B. The loop also visits the terminator, which is what stores the last part.
std::vector<std::string> splitPath(const char* subKey) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = subKey ? subKey : ""; ; ++p) {
    if (*p == '\\' || !*p) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (!*p) break;
    } else {
      part += *p;
    }
  }
  return parts;
}

// Bytes below 0x20, '%' and 0x7F are written as %XX so every line stays one line of text.
std::string encode(const BYTE* data, size_t size) {
  std::string out;
  char hex[4];
  for (size_t i = 0; i < size; ++i) {
    BYTE b = data[i];
    // Escaping control bytes covers tab and newline, which separate fields and lines; '%' becomes
    // %25 so decode can tell it from an escape. Bytes from 0x80 up are written as they are.
    if (b < 0x20 || b == '%' || b == 0x7F) {
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

std::vector<BYTE> decode(const std::string& text) {
  std::vector<BYTE> out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the '%'; anything else is kept literally, so "%4" stays
    // two bytes.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<BYTE>(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(static_cast<BYTE>(text[i]));
    }
  }
  return out;
}

std::string asText(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Always yields at least one field, so readFile may look at f[0] even for an empty line. Empty
// fields are kept, which lets a default value with no data still count four.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// Finds or builds the node for a full path whose first part is a root name. Missing parents are
// created on the way, so a key's line need not follow its parent's. Null means an unknown root or
// a path too deep, with nothing added.
Node* nodeForLine(const std::string& path) {
  std::vector<std::string> parts = splitPath(path.c_str());
  if (parts.empty() || parts.size() - 1 > platform::kMaxRegistryKeyDepth) return nullptr;
  for (int r = 0; r < 3; ++r) {
    if (!sameName(parts[0], kRootNames[r])) continue;
    Node* n = &roots[r];
    for (size_t i = 1; i < parts.size(); ++i) {
      Node* c = child(n, parts[i]);
      n = c ? c : addChild(n, parts[i]);
    }
    return n;
  }
  return nullptr;
}

void readFile() {
  std::ifstream in(platform::RegistryFilePath(), std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return;
  // Accepts lines ending in CR LF. No data is lost, because encode writes a CR in a value as %0D.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != kFileHeader) return;
  Node* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f = splitTabs(line);
    if (f[0] == "K" && f.size() == 2) {
      // An unusable path sets current to null, so the value lines under it are skipped instead of
      // landing in the previous key.
      current = nodeForLine(asText(decode(f[1])));
    } else if (f[0] == "V" && f.size() == 4 && current) {
      std::string name = asText(decode(f[1]));
      // A repeated value name overwrites the earlier entry, so the last line wins and names stay
      // unique within a key.
      Value* v = valueOf(current, name.c_str());
      if (!v) v = &current->values.emplace_back();
      v->name = name;
      v->type = static_cast<DWORD>(std::strtoul(f[2].c_str(), nullptr, 10));
      v->data = decode(f[3]);
    }
  }
}

void ensureLoaded() {
  if (loaded) return;
  // Set before reading, so a missing or unrecognised file counts as an empty registry and is not
  // tried again until RegistryReload.
  loaded = true;
  readFile();
}

void writeKey(std::string& out, const Node& n, const std::string& path) {
  out += "K\t" + encode(reinterpret_cast<const BYTE*>(path.data()), path.size()) + "\n";
  for (const Value& v : n.values)
    out += "V\t" + encode(reinterpret_cast<const BYTE*>(v.name.data()), v.name.size()) + "\t" +
           std::to_string(v.type) + "\t" + encode(v.data.data(), v.data.size()) + "\n";
}

// Depth first without recursion, the path kept in one string that grows and shrinks.
void writeTree(std::string& out, const Node& root, const char* rootName) {
  // One level of the walk: the node, its next child to visit, and the length of path up to and
  // including that node's name.
  struct Frame {
    const Node* node;
    size_t next;
    size_t pathLength;
  };
  std::string path = rootName;
  std::vector<Frame> stack{{&root, 0, path.size()}};
  writeKey(out, root, path);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.node->children.size()) {
      stack.pop_back();
      continue;
    }
    // The index must advance before the push below, which may move the stack and invalidate top. c
    // refers to a heap node, so it stays valid.
    const Node& c = *top.node->children[top.next++];
    // Cuts off what the previous child's subtree appended. Under HKEY_CURRENT_USER the path
    // returns to 17 characters before the next child's name is added.
    path.resize(top.pathLength);
    path += "\\" + c.name;
    writeKey(out, c, path);
    stack.push_back({&c, 0, path.size()});
  }
}

// For /a/b/file it makes /a and then /a/b; starting at 1 skips the leading slash. Results are
// ignored because existing folders fail too, and a folder that is really absent shows up when save
// opens its file.
void makeFolders(const std::string& file) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    mkdir(file.substr(0, slash).c_str(), 0755);
}

// Written whole to a temporary beside the file, then renamed over it, so a reader never sees half.
LONG save() {
  std::string out = std::string(kFileHeader) + "\n";
  for (int r = 0; r < 3; ++r) writeTree(out, roots[r], kRootNames[r]);
  std::string path = platform::RegistryFilePath();
  makeFolders(path);
  std::string temp = path + ".tmp";
  {
    // The inner block ends the stream's life, closing the file before it is renamed.
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f << out;
    if (!f) return ERROR_CANTWRITE;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0 ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

int rootIndex(HKEY key) {
  for (int r = 0; r < 3; ++r)
    if (key == kRoots[r]) return r;
  return -1;
}

// The open key behind a handle: a predefined root or a key opened earlier.
bool openKeyOf(HKEY key, OpenKey* out) {
  // Roots are fixed handle values and are recognised without the handle table.
  int r = rootIndex(key);
  if (r >= 0) {
    *out = OpenKey{r, {}};
    return true;
  }
  auto* k = static_cast<OpenKey*>(platform::HandleLookup(key, platform::HandleKind::Registry));
  if (!k) return false;
  *out = *k;
  return true;
}

// The node an open key names; null when it was deleted meanwhile.
Node* resolve(const OpenKey& k) {
  // An empty path gives the root itself, so a root always resolves.
  Node* n = &roots[k.root];
  for (const std::string& part : k.path)
    if (!(n = child(n, part))) return nullptr;
  return n;
}

// Tells a handle that was never valid or is closed (ERROR_INVALID_HANDLE) from an open one whose
// key is gone (ERROR_KEY_DELETED).
LONG nodeOf(HKEY key, OpenKey* open, Node** node) {
  if (!openKeyOf(key, open)) return ERROR_INVALID_HANDLE;
  *node = resolve(*open);
  return *node ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// The registered handle owns the OpenKey until RegCloseKey deletes it; if registering fails it is
// freed here.
LONG handOut(OpenKey k, HKEY* result) {
  auto* fresh = new OpenKey(std::move(k));
  HKEY h = platform::HandleRegister(platform::HandleKind::Registry, fresh);
  if (!h) {
    delete fresh;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *result = h;
  return ERROR_SUCCESS;
}

// On entry *size is the room, on return the bytes needed, even when they did not fit. With 10
// bytes stored and room for 4, *size becomes 10, data is untouched and the result is
// ERROR_MORE_DATA. Null data asks for the size alone.
LONG copyOut(const std::vector<BYTE>& bytes, BYTE* data, DWORD* size) {
  DWORD need = static_cast<DWORD>(bytes.size());
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD room = *size;
  *size = need;
  if (!data) return ERROR_SUCCESS;
  if (room < need) return ERROR_MORE_DATA;
  if (need) std::memcpy(data, bytes.data(), need);
  return ERROR_SUCCESS;
}

// The size counts the terminator on failure but not on success. "Software" with room for 8 sets 9
// and returns ERROR_MORE_DATA; with room for 9 it is copied and the size becomes 8.
LONG copyName(const std::string& name, char* buffer, DWORD* size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  if (*size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

std::vector<BYTE> textBytes(const char* text, bool withTerminator) {
  std::string s = text ? text : "";
  std::vector<BYTE> bytes(s.begin(), s.end());
  if (withTerminator) bytes.push_back(0);
  return bytes;
}

}  // namespace

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM, void*, HKEY* result,
                    DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> guard(lock);
  ensureLoaded();
  OpenKey open;
  Node* n;
  if (LONG status = nodeOf(key, &open, &n)) return status;
  bool created = false;
  std::vector<std::string> parts = splitPath(subKey);
  // Checked before any node is added, so a refused path leaves nothing half made. nodeForLine
  // applies the same limit, so keys created here load again.
  if (open.path.size() + parts.size() > platform::kMaxRegistryKeyDepth) return ERROR_INVALID_PARAMETER;
  for (const std::string& part : parts) {
    Node* c = child(n, part);
    if (!c) {
      c = addChild(n, part);
      created = true;
    }
    n = c;
    // Keeps the stored spelling, which may differ in case from the caller's.
    open.path.push_back(c->name);
  }
  // Opening existing keys does not write the file. The disposition and handle are given only once
  // a new key has been saved.
  if (created)
    if (LONG status = save()) return status;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return handOut(std::move(open), result);
}

LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result) {
  return RegCreateKeyEx(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> guard(lock);
  ensureLoaded();
  OpenKey open;
  Node* n;
  if (LONG status = nodeOf(key, &open, &n)) return status;
  // An empty subKey skips the loop and gives a second, independent handle to the same key.
  for (const std::string& part : splitPath(subKey)) {
    if (!(n = child(n, part))) return ERROR_FILE_NOT_FOUND;
    open.path.push_back(n->name);
  }
  return handOut(std::move(open), result);
}

LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result) {
  return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCloseKey(HKEY key) {
  // Closing a root succeeds and does nothing, so it can still be used afterwards.
  if (rootIndex(key) >= 0) return ERROR_SUCCESS;
  std::lock_guard<std::recursive_mutex> guard(lock);
  auto* k = static_cast<OpenKey*>(platform::HandleLookup(key, platform::HandleKind::Registry));
  if (!k) return ERROR_INVALID_HANDLE;
  // Released before the delete, so the table does not hold a handle to freed memory.
  platform::HandleRelease(key, platform::HandleKind::Registry);
  delete k;
  return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::recursive_mutex> guard(lock);
  ensureLoaded();
  OpenKey open;
  Node* n;
  if (LONG status = nodeOf(key, &open, &n)) return status;
  Value* v = valueOf(n, name);
  if (!v) {
    v = &n->values.emplace_back();
    v->name = name ? name : "";
  }
  // An existing value takes the new type and data but keeps its first spelling and its place in
  // the enumeration. Size 0 stores an empty value.
  v->type = type;
  v->data.assign(data, data + size);
  return save();
}

LONG RegSetValue(HKEY key, const char* subKey, DWORD type, const char* data, DWORD) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY sub;
  if (LONG status = RegCreateKey(key, subKey, &sub)) return status;
  // The length comes from the text, not from the last argument, and includes the terminator: "abc"
  // is stored as 4 bytes in the sub-key's default value.
  std::vector<BYTE> bytes = textBytes(data, true);
  LONG status = RegSetValueEx(sub, nullptr, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(sub);
  return status;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  ensureLoaded();
  OpenKey open;
  Node* n;
  if (LONG status = nodeOf(key, &open, &n)) return status;
  Value* v = valueOf(n, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Set before the copy, so the caller learns the type even when the buffer is too small.
  if (type) *type = v->type;
  return copyOut(v->data, data, size);
}

LONG RegQueryValue(HKEY key, const char* subKey, char* data, LONG* size) {
  HKEY sub;
  if (LONG status = RegOpenKey(key, subKey, &sub)) return status;
  std::lock_guard<std::recursive_mutex> guard(lock);
  OpenKey open;
  Node* n;
  LONG status = nodeOf(sub, &open, &n);
  if (status == ERROR_SUCCESS) {
    Value* v = valueOf(n, nullptr);
    std::vector<BYTE> bytes = v ? v->data : std::vector<BYTE>{};
    // A missing default value reads as empty text, and text stored without a terminator gains one.
    // Only this copy changes, not the stored value.
    if (bytes.empty() || bytes.back() != 0) bytes.push_back(0);
    DWORD room = size ? static_cast<DWORD>(*size) : 0;
    status = copyOut(bytes, reinterpret_cast<BYTE*>(data), size ? &room : nullptr);
    if (size) *size = static_cast<LONG>(room);
  }
  RegCloseKey(sub);
  return status;
}

LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD size) {
  // A local copy takes the returned length, so this form does not report it to the caller.
  DWORD room = size;
  return RegEnumKeyEx(key, index, name, &room, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char*, DWORD*, FILETIME* lastWrite) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  ensureLoaded();
  OpenKey open;
  Node* n;
  if (LONG status = nodeOf(key, &open, &n)) return status;
  // Indexes follow name order and shift when keys are added or deleted, so a caller deleting as it
  // enumerates should keep asking for the same index.
  if (index >= n->children.size()) return ERROR_NO_MORE_ITEMS;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return copyName(n->children[index]->name, name, nameSize);
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  ensureLoaded();
  OpenKey open;
  Node* n;
  if (LONG status = nodeOf(key, &open, &n)) return status;
  if (index >= n->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = n->values[index];
  // A name buffer that is too small ends the call here, before type or data is written.
  if (LONG status = copyName(v.name, name, nameSize)) return status;
  if (type) *type = v.type;
  return copyOut(v.data, data, dataSize);
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
  std::vector<std::string> parts = splitPath(subKey);
  // An empty path would mean the key itself, so neither the handle's own key nor a root can be
  // deleted this way.
  if (parts.empty()) return ERROR_BADKEY;
  std::lock_guard<std::recursive_mutex> guard(lock);
  ensureLoaded();
  OpenKey open;
  Node* parent;
  if (LONG status = nodeOf(key, &open, &parent)) return status;
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (!(parent = child(parent, parts[i]))) return ERROR_FILE_NOT_FOUND;
  Node* target = child(parent, parts.back());
  if (!target) return ERROR_FILE_NOT_FOUND;
  // Only a key without sub-keys can go, so a tree must be deleted from its leaves upward. The
  // key's values go with it.
  if (!target->children.empty()) return ERROR_ACCESS_DENIED;
  // Erasing frees the node, so target must not be used after this.
  parent->children.erase(std::find_if(parent->children.begin(), parent->children.end(),
                                      [&](const std::unique_ptr<Node>& c) { return c.get() == target; }));
  return save();
}

LONG RegDeleteValue(HKEY key, const char* name) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  ensureLoaded();
  OpenKey open;
  Node* n;
  if (LONG status = nodeOf(key, &open, &n)) return status;
  Value* v = valueOf(n, name);
  if (!v) return ERROR_FILE_NOT_FOUND;
  // The pointer's distance from the start of the vector is the value's index; the values after it
  // move down by one.
  n->values.erase(n->values.begin() + (v - n->values.data()));
  return save();
}

namespace platform {

// The environment is read on each call, so a changed variable redirects the next save at once,
// while the loaded trees stay until RegistryReload.
std::string RegistryFilePath() {
  const char* file = std::getenv("MORVENHALE_REGISTRY");
  if (file && *file) return NativePath(file);
  return ConfigFolder() + "/registry.dat";
}

// Drops the trees so the next call that needs them reads the file again. Open handles survive
// because they hold names, and work again if their keys are in the file.
void RegistryReload() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  for (Node& r : roots) r = Node{};
  loaded = false;
}

}  // namespace platform

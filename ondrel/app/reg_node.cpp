/*
 * Stores typed registry values as text and reads them back. A typed getter formats its default,
 * lets text() return either the stored text or that default, and parses what comes back; the
 * setters format their value and end in the text overload of SetValue. The constructor settles
 * once whether the node is open, and later accesses check that flag before they reach the
 * registry. Binary buffers bypass the text step.
 */
#include "ondrel/app/reg_node.h"

#include <clocale>
#include <locale.h>
#include <cstdio>
#include <cstring>
#include <new>

#include "velmar/data/mv_name.h"

namespace ondrel {

namespace {

// Numbers are formatted and read in the C locale whatever the process's locale.
template <typename T>
std::string formatted(const char* format, T value) {
  // uselocale affects only the calling thread, so other threads keep their locale. Under a locale
  // with a decimal comma, 0.5 would otherwise be written as 0,5000.
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = uselocale(c);
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  // The previous locale goes back first, because a locale still in use must not be freed.
  uselocale(previous);
  freelocale(c);
  return text;
}

template <typename T>
T scanned(const std::string& text, const char* format) {
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = uselocale(c);
  T value{};
  // Text that does not start with a number gives 0, while "12abc" gives 12.
  if (std::sscanf(text.c_str(), format, &value) != 1) value = T{};
  uselocale(previous);
  freelocale(c);
  return value;
}

}  // namespace

RegNode::RegNode(HKEY root, const char* path) : root_(root), path_(path ? path : "") {
  HKEY key = 0;
  DWORD disposition = 0;
  // Creating the key is the test for openness, so a missing path comes into being here even if
  // only reads follow.
  if (RegCreateKeyEx(root, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                     &disposition) == ERROR_SUCCESS) {
    open_ = true;
    RegCloseKey(key);
  }
}

bool RegNode::text(const char* name, const std::string& defaultText, std::string* out) {
  if (!open_) return false;
  char* stored = nullptr;
  if (registry_.GetValue(root_, path_.c_str(), name, &stored)) {
    *out = stored ? stored : "";
  } else {
    *out = defaultText;
    // The result of this write is not checked: the caller gets the default even when it could not
    // be saved.
    registry_.SetValue(root_, path_.c_str(), name, defaultText.c_str());
  }
  delete[] stored;
  return true;
}

bool RegNode::GetValue(const char* name, int* value, int defaultValue) {
  std::string t;
  if (!value || !text(name, formatted("%d", defaultValue), &t)) return false;
  *value = scanned<int>(t, "%d");
  return true;
}

bool RegNode::GetValue(const char* name, unsigned int* value, unsigned int defaultValue) {
  std::string t;
  if (!value || !text(name, formatted("%u", defaultValue), &t)) return false;
  *value = scanned<unsigned int>(t, "%u");
  return true;
}

// Any nonzero number counts as true, so "2" reads as true; "yes" does not parse and reads as
// false.
bool RegNode::GetValue(const char* name, bool* value, bool defaultValue) {
  unsigned int number = 0;
  if (!value || !GetValue(name, &number, defaultValue ? 1u : 0u)) return false;
  *value = number != 0;
  return true;
}

// The default also passes through the text, so a first read gives the same rounded value as later
// ones: 0.00001 is written as 0.0000 and comes back as 0.
bool RegNode::GetValue(const char* name, float* value, float defaultValue) {
  std::string t;
  if (!value || !text(name, formatted("%.4f", static_cast<double>(defaultValue)), &t)) return false;
  *value = scanned<float>(t, "%f");
  return true;
}

bool RegNode::GetValue(const char* name, double* value, double defaultValue) {
  std::string t;
  if (!value || !text(name, formatted("%.8lf", defaultValue), &t)) return false;
  *value = scanned<double>(t, "%lf");
  return true;
}

bool RegNode::GetValue(const char* name, MvName* value, const char* defaultValue) {
  std::string t;
  if (!value || !text(name, defaultValue ? defaultValue : "", &t)) return false;
  value->Set(t.c_str());
  return true;
}

// When memory runs out the result is false and *out is null; by then a missing value has already
// been given its default.
bool RegNode::GetValue(const char* name, char** out, const char* defaultValue) {
  std::string t;
  if (!out || !text(name, defaultValue ? defaultValue : "", &t)) return false;
  *out = new (std::nothrow) char[t.size() + 1];
  if (!*out) return false;
  std::memcpy(*out, t.c_str(), t.size() + 1);
  return true;
}

bool RegNode::SetValue(const char* name, int value) { return SetValue(name, formatted("%d", value).c_str()); }
bool RegNode::SetValue(const char* name, unsigned int value) { return SetValue(name, formatted("%u", value).c_str()); }
// The unsigned constants select the unsigned overload, so a bool is stored as 1 or 0, the form its
// getter reads.
bool RegNode::SetValue(const char* name, bool value) { return SetValue(name, value ? 1u : 0u); }
bool RegNode::SetValue(const char* name, float value) {
  return SetValue(name, formatted("%.4f", static_cast<double>(value)).c_str());
}
bool RegNode::SetValue(const char* name, double value) { return SetValue(name, formatted("%.8lf", value).c_str()); }

bool RegNode::SetValue(const char* name, const char* t) {
  return open_ && registry_.SetValue(root_, path_.c_str(), name, t);
}

// Passes raw bytes through; there is no default here, so a missing value is not filled in.
bool RegNode::GetBuffer(const char* name, unsigned char** data, unsigned long* size) {
  return open_ && registry_.GetValue(root_, path_.c_str(), name, data, size);
}

bool RegNode::SetBuffer(const char* name, const unsigned char* data, unsigned long size) {
  return open_ && registry_.SetValue(root_, path_.c_str(), name, data, size);
}

}  // namespace ondrel

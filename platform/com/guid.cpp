/*
 * Compares GUIDs and converts them to and from their braced text. Parsing checks the length and
 * punctuation first, so that the fixed offsets used for the hexadecimal fields lie inside the
 * text.
 */
#include "platform/com/guid.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Comparing raw bytes works because the fields (4 + 2 + 2 + 8) fill all 16 bytes without padding.
bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace platform {

std::string GuidToString(REFGUID id) {
  // Holds the 38 characters and the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.Data1, id.Data2,
                id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5],
                id.Data4[6], id.Data4[7]);
  return text;
}

namespace {

bool hexField(const char* p, int digits, uint32_t* out) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int c = static_cast<unsigned char>(p[i]);
    if (!std::isxdigit(c)) return false;
    v = v * 16 + static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
  }
  *out = v;
  return true;
}

}  // namespace

bool GuidFromString(const char* text, GUID* id) {
  // {8-4-4-4-12}: 38 characters with the braces.
  if (!text || !id || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-')
    return false;
  // Filled locally, so a bad digit late in the text leaves *id unchanged.
  GUID g{};
  uint32_t v;
  if (!hexField(text + 1, 8, &g.Data1)) return false;
  if (!hexField(text + 10, 4, &v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!hexField(text + 15, 4, &v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  // The first two bytes sit before the dash at 24, the other six after it.
  const int offsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hexField(text + offsets[i], 2, &v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  *id = g;
  return true;
}

}  // namespace platform

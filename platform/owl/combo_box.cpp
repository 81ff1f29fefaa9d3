/*
 * Reads an item into a string sized from the item's own length, with a spare byte for the
 * terminator.
 */
#include "platform/owl/combo_box.h"

std::string TComboBox::GetString(int index) {
  int length = GetStringLen(index);
  if (length < 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetString(&text[0], index);
  text.resize(static_cast<size_t>(length));
  return text;
}

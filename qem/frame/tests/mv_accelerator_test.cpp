/*
 * Checks how one key press is matched against an accelerator table. Ctrl and Shift are read from
 * the global key state, while Alt comes from the message flags given to the constructor, so a case
 * has to set up both before it builds its MvAccelerator. A match hands back the entry's command
 * and 1; otherwise the command is set to 0.
 */
#include "qem/frame/mv_accelerator.h"

#include <gtest/gtest.h>

#include "platform/user/window.h"

namespace {

// Holds Ctrl and Shift for one case and lets them up in the destructor, so a case cannot leak its
// keys into the next one.
struct Keys {
  Keys(bool ctrl, bool shift) {
    platform::SetKeyDown(VK_CONTROL, ctrl);
    platform::SetKeyDown(VK_SHIFT, shift);
  }
  ~Keys() {
    platform::SetKeyDown(VK_CONTROL, false);
    platform::SetKeyDown(VK_SHIFT, false);
  }
};

TEST(MvAcceleratorTest, FindKeyMatchTable) {
  const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'F', 500},
                           {FVIRTKEY | FSHIFT, 0x71, 501},
                           {FVIRTKEY | FALT, 'X', 502},
                           {FVIRTKEY, 0xBA, 503}};
  Buffer<ACCEL> table(0, 0, 1);
  for (const ACCEL& e : entries) {
    table.Resize(table.Size() + 1);
    table[static_cast<INT>(table.Size()) - 1] = e;
  }
  struct Case {
    const char* what;
    char key;
    unsigned flags;
    int isVirtual;
    bool ctrl, shift;
    unsigned command;  // 0: no match
  };
  // Ctrl+F arrives as character 6 because F is the sixth letter. Modifiers must agree exactly:
  // Ctrl+Shift+F2 misses the entry that asks for Shift alone. The key 0xBA is negative where char
  // is signed, so it has to be widened as an unsigned value to equal the table's key.
  const Case cases[] = {
      {"Ctrl+F as the character 6", 6, 0, 0, true, false, 500},
      {"the character 6 without Ctrl", 6, 0, 0, false, false, 0},
      {"the character F without Ctrl", 'F', 0, 0, false, false, 0},
      {"Ctrl+F as a virtual key", 'F', 0, 1, true, false, 500},
      {"F as a virtual key without Ctrl", 'F', 0, 1, false, false, 0},
      {"Shift+F2", 0x71, 0, 1, false, true, 501},
      {"F2 without Shift", 0x71, 0, 1, false, false, 0},
      {"Ctrl+Shift+F2", 0x71, 0, 1, true, true, 0},
      {"Alt+X", 'X', KF_ALTDOWN, 1, false, false, 502},
      {"X without Alt", 'X', 0, 1, false, false, 0},
      {"Alt+F2", 0x71, KF_ALTDOWN, 1, false, true, 0},
      {"a virtual key above 127", static_cast<char>(0xBA), 0, 1, false, false, 503},
      {"a virtual key of no entry", 0x72, 0, 1, false, false, 0},
  };
  for (const Case& c : cases) {
    Keys keys(c.ctrl, c.shift);
    MvAccelerator key(c.key, c.flags, c.isVirtual);
    // The odd starting value proves that a miss writes 0 and does not just leave the variable
    // alone.
    unsigned command = 77;
    EXPECT_EQ(key.FindKeyMatch(&table, command), c.command ? 1 : 0) << c.what;
    EXPECT_EQ(command, c.command) << c.what;
  }
}

TEST(MvAcceleratorTest, TranslatedOnlyWhenMarked) {
  MvAccelerator key('A', 0, 1);
  EXPECT_EQ(key.WasTranslated(), 0);
  key.MarkAsTranslated();
  EXPECT_NE(key.WasTranslated(), 0);
  unsigned command = 5;
  EXPECT_EQ(key.FindKeyMatch(nullptr, command), 0);
  EXPECT_EQ(command, 0u);
}

}  // namespace

#pragma once
// A small view record of one value and three flags. Flag B can only be raised while flag A is.
#include "shared/tag_ref.h"

class VELMAR_API ViewFlagsTR : public TagRef {
 public:
  ULONG m_uValue;
  BYTE m_bFlagA;
  BYTE m_bFlagB;
  BYTE m_bFlagC;

  ViewFlagsTR();

  ULONG Value() const { return m_uValue; }
  void ValueSet(ULONG value) { m_uValue = value; }
  bool FlagA() const { return m_bFlagA != 0; }
  void FlagASet(bool on) { m_bFlagA = on; }
  bool FlagB() const { return m_bFlagB != 0; }
  void FlagBSet(bool on) {
    if (on && m_bFlagA) m_bFlagB = 1;
  }
  bool FlagC() const { return m_bFlagC != 0; }
  void FlagCSet(bool on) { m_bFlagC = on; }
};

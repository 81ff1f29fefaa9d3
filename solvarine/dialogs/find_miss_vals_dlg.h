#pragma once
// The missing-values dialog: the missing cells of the main table, listed by variable (the bit
// array's own order) or by sample, so that the user can go to one. At most the first
// kMissListLimit cells are listed; the count shows them all.
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/owl/t_dialog.h"

class BitArray2;
class MvNames;
class TListBox;

constexpr const char* kFindMissValsDlgTemplate = "FIND_MISS_VALS_DLG";
constexpr ULONG kMissListLimit = 1000;

// The set bits of the array, counted a word at a time.
ULONG CountSetBits(const BitArray2& cells);

class FindMissValsDlg : public TDialog {
 public:
  struct Cell {
    ULONG column, row;  // numbers from the name lists' base indexes
  };
  // pair: column then row, set to 0, 0 here. The array and the lists are shared while it is open.
  FindMissValsDlg(ULONG* pair, BitArray2* cells, MvNames* columnNames, MvNames* rowNames, TWindow* parent,
                  TModule* module);
  ~FindMissValsDlg() override;
  const char* GetClassName() override { return "SLV Find Missing Values Dlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void CMListByVariables();
  void CMListBySamples();

  // Whether the by-sample copy has been made.
  bool HasSampleOrder() const { return sorted_; }

 private:
  void build();
  void show(const std::vector<std::string>& texts);

  ULONG* pair_;
  BitArray2* cells_;
  MvNames* columnNames_;
  MvNames* rowNames_;
  std::unique_ptr<TListBox> list_;
  std::vector<Cell> byVariable_, bySample_;
  std::vector<std::string> variableTexts_, sampleTexts_;
  bool sorted_ = false;
  bool samples_ = false;
};

bool RegisterFindMissValsDlgTemplate(HINSTANCE module);

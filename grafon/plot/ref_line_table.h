/*
 * Owns its shapes through one counted reference each and passes the plot's rectangle, columns,
 * colour and font on to them. Copying is forbidden because two tables would release the same
 * references; Replace makes new shapes instead. Pointers returned by the add methods and At are
 * borrowed and last until Clear, Replace or the destructor, unless the caller takes a reference.
 */
#pragma once
// The reference shapes a plot frame owns, each drawn only on plots of its column pair.
#include "grafon/grafon_api.h"
#include <vector>

#include "grafon/plot/ref_line.h"

class GRAFON_API RefLineTable {
 public:
  RefLineTable() = default;
  RefLineTable(const RefLineTable&) = delete;
  RefLineTable& operator=(const RefLineTable&) = delete;
  ~RefLineTable() { Clear(); }

  RefLine* add(float x, float y, float angle, UINT xColumn, UINT yColumn);
  RefLine* AddRect(float x1, float y1, float x2, float y2, UINT xColumn, UINT yColumn);
  RefLine* AddOval(float cx, float cy, float rx, float ry, UINT xColumn, UINT yColumn);
  void Clear();
  void Replace(RefLineTable* other);
  void CalculatePlotParameters(UINT xColumn, UINT yColumn);
  void SetRect(const tagRECT& rect);
  void SetAllColors(ULONG colour);
  void SetAllFonts(Font* font);
  void Draw(MvDC dc, PlotAxis& x, PlotAxis& y, int noClip);

  UINT Count() const { return static_cast<UINT>(shapes_.size()); }
  RefLine* At(UINT i) const { return i < shapes_.size() ? shapes_[i] : nullptr; }
  ULONG GetColor() const { return colour_; }

 private:
  RefLine* InitAdd(UINT xColumn, UINT yColumn);

  std::vector<RefLine*> shapes_;
  // Kept here too, so that shapes added after SetRect get the same rectangle.
  tagRECT plotRect_{0, 0, 0, 0};
  ULONG colour_ = 0x00FFFF;
};

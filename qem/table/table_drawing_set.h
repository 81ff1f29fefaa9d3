#pragma once
// The pens, brushes and fonts every data grid of the process draws with: made when the library
// loads and freed when it unloads, so a colour or font set through one grid shows in all.
#include "grafon/drawing/brush.h"
#include "grafon/drawing/font.h"
#include "grafon/drawing/pen.h"
#include "qem/qem_api.h"

struct QEM_API TableDrawingSet {
  TableDrawingSet();

  ULONG normalColour = 0xFFFFFF;
  ULONG selectedColour = 0;
  ULONG excludedColour = 0xC0C0C0;

  Pen gridPen;
  Pen normalPen;
  Pen excludedPen;
  Pen selectedPen;
  Pen dottedPenA;  // the two phases of a copied or cut range's outline
  Pen dottedPenB;
  Pen printFramePen;
  Pen highlightPen;
  Pen numberCellPen;

  Brush gapBrush;
  Brush normalBrush;
  Brush selectedBrush;
  Brush excludedBrush;
  Brush numberBrush;
  Brush numberSelectedBrush;

  Font normalFont;
  Font normalBoldFont;
  Font selectedFont;
  Font selectedBoldFont;
  Font excludedFont;
  Font excludedBoldFont;
  Font numberFont;
  Font numberSelectedFont;
  Font printHeaderFont;

  // Re-makes the pens and brushes that follow each colour.
  void SetColours(ULONG normal, ULONG selected, ULONG excluded);
};

// The one set of the process.
QEM_API TableDrawingSet& TableDrawing();

/*
 * Builds the one set of pens, brushes and fonts that TableDrawing hands out by reference. The
 * constructor gives each object its starting colour, and SetColours later re-makes only the pens
 * and brushes that follow the normal, selected and excluded colours. The fonts and the grid,
 * print, highlight, number and gap objects keep what they had. All callers share this state, so a
 * change made through one is what the next one draws with.
 */
#include "qem/table/table_drawing_set.h"

namespace {

constexpr ULONG kBlack = 0;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kLightGrey = 0xC0C0C0;
constexpr ULONG kDarkGrey = 0x808080;
constexpr UINT kFaceWidth = 4;
constexpr UINT kFaceHeight = 12;

// Made when the library is loaded, freed when it is unloaded.
TableDrawingSet theSet;

}  // namespace

// The starting colours agree with the header's defaults for normalColour, selectedColour and
// excludedColour, so the recorded values are true before SetColours first runs.
TableDrawingSet::TableDrawingSet()
    : gridPen(kBlack, 0, PS_SOLID, TRANSPARENT),
      normalPen(kWhite, 0, PS_SOLID, TRANSPARENT),
      excludedPen(kLightGrey, 0, PS_SOLID, TRANSPARENT),
      selectedPen(kBlack, 0, PS_SOLID, TRANSPARENT),
      dottedPenA(kWhite, 0, PS_DOT),
      dottedPenB(kBlack, 0, PS_DOT),
      printFramePen(kBlack, 0, PS_SOLID, TRANSPARENT),
      highlightPen(kWhite, 0, PS_SOLID, TRANSPARENT),
      numberCellPen(kBlack, 0, PS_SOLID, TRANSPARENT),
      gapBrush(BS_SOLID, kLightGrey, 0, TRANSPARENT),
      normalBrush(BS_SOLID, kWhite, 0, TRANSPARENT),
      selectedBrush(BS_SOLID, kBlack, 0, TRANSPARENT),
      excludedBrush(BS_SOLID, kLightGrey, 0, TRANSPARENT),
      numberBrush(BS_SOLID, kLightGrey, 0, TRANSPARENT),
      numberSelectedBrush(BS_SOLID, kDarkGrey, 0, TRANSPARENT),
      normalFont(0, kBlack, kFaceWidth, kFaceHeight, 0, TRANSPARENT),
      normalBoldFont(13, kBlack, kFaceWidth, kFaceHeight, 0, TRANSPARENT),
      selectedFont(0, kWhite, kFaceWidth, kFaceHeight, 0, TRANSPARENT),
      selectedBoldFont(13, kWhite, kFaceWidth, kFaceHeight, 0, TRANSPARENT),
      excludedFont(0, kBlack, kFaceWidth, kFaceHeight, 0, TRANSPARENT),
      excludedBoldFont(13, kBlack, kFaceWidth, kFaceHeight, 0, TRANSPARENT),
      numberFont(13, kBlack, kFaceWidth, kFaceHeight, 0, TRANSPARENT),
      numberSelectedFont(13, kWhite, kFaceWidth, kFaceHeight, 0, TRANSPARENT),
      printHeaderFont(2, kBlack, kFaceWidth, kFaceHeight, 0, TRANSPARENT) {}

void TableDrawingSet::SetColours(ULONG normal, ULONG selected, ULONG excluded) {
  // The plain values are kept beside the pens and brushes so that a caller can read them and later
  // pass them back here to restore the set.
  normalColour = normal;
  selectedColour = selected;
  excludedColour = excluded;
  normalPen.Set(normal, 0, PS_SOLID, TRANSPARENT);
  normalBrush.Set(BS_SOLID, normal, 0, TRANSPARENT);
  excludedPen.Set(excluded, 0, PS_SOLID, TRANSPARENT);
  excludedBrush.Set(BS_SOLID, excluded, 0, TRANSPARENT);
  selectedPen.Set(selected, 0, PS_SOLID, TRANSPARENT);
  dottedPenA.Set(selected, 0, PS_DOT, TRANSPARENT);
  dottedPenB.Set(selected, 0, PS_DOT, TRANSPARENT);
  selectedBrush.Set(BS_SOLID, selected, 0, TRANSPARENT);
}

// Not for static initialisers of other source files: the order in which those run against theSet's
// constructor is not fixed.
TableDrawingSet& TableDrawing() { return theSet; }

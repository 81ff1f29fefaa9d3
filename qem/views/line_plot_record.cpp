/*
 * Fills, resets and packs the fixed-layout plot record that goes to the multi-curve component. The
 * offset checks pin the layout in memory, which matters because Archive copies everything from the
 * grid switch on as raw bytes. The five texts are packed at their used length, so two archives can
 * differ in size although the record itself never does.
 */
#include "qem/views/line_plot_record.h"

#include <cstring>

#include "interfaces/lendrow.h"
#include "velmar/memory/heap_manager.h"

using Record = MatrixPlotSpecifications;
static_assert(offsetof(Record, title) == 0 && offsetof(Record, rect) == 256 && offsetof(Record, window) == 272);
static_assert(offsetof(Record, sampleText) == 276 && offsetof(Record, responseText) == 532);
static_assert(offsetof(Record, upperLine) == 788 && offsetof(Record, lowerLine) == 1044);
// The two 16-bit fields fill bytes 1300 to 1303, so the floats start at 1304 without padding. A
// field added or widened here shifts everything after it.
static_assert(offsetof(Record, gridOn) == kLinePlotBlockOffset && offsetof(Record, value1302) == 1302);
static_assert(offsetof(Record, xUpper) == 1304 && offsetof(Record, xLower) == 1308);
static_assert(offsetof(Record, redrawDelay) == 1312 && offsetof(Record, xAxisLabels) == 1316);
static_assert(offsetof(Record, borderColor) == 1320 && offsetof(Record, exteriorColor) == 1324);
static_assert(offsetof(Record, titleColor) == 1328 && offsetof(Record, axisLabelColor) == 1332);
static_assert(offsetof(Record, tickLabelColor) == 1336 && offsetof(Record, interiorColor) == 1340);
static_assert(offsetof(Record, gridColor) == 1344 && offsetof(Record, value1348) == 1348);
static_assert(offsetof(Record, factorTextColor) == 1352 && offsetof(Record, selectedRangeColor) == 1356);
static_assert(offsetof(Record, excludedRangeColor) == 1360 && offsetof(Record, backgroundColor) == 1364);
static_assert(offsetof(Record, axisLabelFont) == 1368 && offsetof(Record, tickLabelFont) == 1428);
static_assert(offsetof(Record, factorTextFont) == 1488 && offsetof(Record, titleFont) == 1548);
static_assert(offsetof(Record, curveLabelFont) == 1608);
static_assert(sizeof(Record) == kPlotSpecsRecordSize);
static_assert(kLinePlotBlockOffset + kLinePlotBlockSize == kPlotSpecsRecordSize);

// The fields the constructor leaves alone start at zero, so nothing unset reaches an archive.
MatrixPlotSpecifications::MatrixPlotSpecifications() {
  // Plain zeroing works only while the class has no virtual functions and no members that manage
  // memory.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  value1302 = -1;
  backgroundColor = 0xFFFFFF;
}

// Touches only the fields named here: rectangle, window, delay, fonts and background colour keep
// their values. Each text is emptied through its first byte alone.
void MatrixPlotSpecifications::Reset() {
  title[0] = sampleText[0] = responseText[0] = upperLine[0] = lowerLine[0] = '\0';
  gridOn = -1;
  xUpper = 1.0f;
  xLower = -1.0f;
  borderColor = titleColor = axisLabelColor = interiorColor = 0;
  exteriorColor = 0x808000;
  gridColor = 0xC0C0C0;
  value1348 = 65535;
}

// The field must have room for 256 bytes. A 300-character text gives n = 255 and puts the NUL in
// field[255]; null gives an empty text.
void MatrixPlotSpecifications::CopyText(char* field, const char* text) {
  size_t n = text ? strnlen(text, kLinePlotTextField - 1) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

void MatrixPlotSpecifications::SetTitle(const char* text) { CopyText(title, text); }

namespace {

// A field's text up to its first NUL, never past the field.
size_t textLength(const char* field) { return strnlen(field, kLinePlotTextField - 1); }

BYTE* put(BYTE* at, const void* from, size_t n) {
  std::memcpy(at, from, n);
  return at + n;
}

BYTE* putText(BYTE* at, const char* field) {
  size_t n = textLength(field);
  at = put(at, field, n);
  *at = 0;
  return at + 1;
}

}  // namespace

BYTE* MatrixPlotSpecifications::Archive(ULONG& length) const {
  const char* texts[] = {title, sampleText, responseText, upperLine, lowerLine};
  // The fixed size has to cover the rectangle, five NULs, the window, the raw block and the end
  // text with its NUL, because only text characters are added below. A title "Plot" with the other
  // texts empty adds 4.
  size_t total = kPlotSpecsArchiveFixedSize;
  for (const char* t : texts) total += textLength(t);
  auto* block = static_cast<BYTE*>(i_malloc(static_cast<ULONG>(total), 0));
  length = 0;
  if (!block) return nullptr;
  BYTE* at = put(block, rect, sizeof rect);
  for (const char* t : texts) at = putText(at, t);
  at = put(at, &window, sizeof window);
  at = put(at, reinterpret_cast<const BYTE*>(this) + kLinePlotBlockOffset, kLinePlotBlockSize);
  put(at, kPlotSpecsEndText, std::strlen(kPlotSpecsEndText) + 1);
  length = static_cast<ULONG>(total);
  return block;
}

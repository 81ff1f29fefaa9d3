#pragma once
// The input layout of the multi-curve server target, shared with the seed writer. The server's
// blocks carry no length, so the input is a run of steps, each an operation byte and then that
// operation's block in the host's own layout: the target reads the block's header fields, cuts
// its counts to the room below, and builds a block of exactly the length the cut header declares,
// the payload taken from the input and zero where the input ends.
//
//   kShare       curves, points (one byte each): a view-settings record whose trace maps name
//                curves 1..curves and positions 1..points
//   kPlotRecord/kUpdatePlotRecord  the plot record's archive: rectangle, five texts each up to its zero,
//                window word (non-zero: the host's window), the 368-byte settings, "4321" and zero
//   kYData       column and row words, then the column-major floats
//   kColours     five header words (slots, base, step, total, setting), then the slots' colours
//   kAssign      count word, then the count's words
//   kSelection   name byte (0 "Variable", 1 "Sample", 2 an empty name, else no bitmap for
//                "Variable"), then base and bit-count words and the bits' bytes
//   kEvent       the 16-byte event; what it leaves pending is taken
//   kZoom        the 48-byte corners
//   kCommand     command byte (the tool commands in order), asked and executed
//   kSize        display size byte, then the four side words of the client rectangle
//   kDraw        kind byte (odd: with a title, up to its zero), then a draw into the memory DC
//   kInfo        curve and position words, then the option plot's read-out into the memory DC
//   kInfoText    a text up to its zero for the info box
// The steps end with the input, and a last draw always follows.
#include <cstdint>

namespace mcurve_blocks_format {

enum Step : uint8_t {
  kShare, kPlotRecord, kUpdatePlotRecord, kYData, kColours, kAssign, kSelection, kEvent, kZoom, kCommand, kSize,
  kDraw, kInfo, kInfoText, kStepCount
};

constexpr uint32_t kMaxValues = 1 << 14;   // floats of the Y block
constexpr uint32_t kMaxColumns = 512;
constexpr uint32_t kMaxColours = 256;
constexpr uint32_t kMaxAssigned = 1024;
constexpr uint32_t kMaxBits = 1 << 15;
constexpr uint32_t kMaxTextBytes = 255;     // a text field holds 256 bytes with its zero
constexpr uint32_t kSettingsBytes = 368;
constexpr int kCanvasWidth = 400, kCanvasHeight = 300;

}  // namespace mcurve_blocks_format

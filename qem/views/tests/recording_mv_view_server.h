/*
 * Implements the multi-curve interface by noting each recorded call's name in calls and copying
 * its arguments into public fields. Fields such as colours or yColumns hold the latest block,
 * while events, records, executed and selections grow with each call. A test sets processAnswer,
 * the pending fields, limits or plotRect beforehand to choose what the component answers. Blocks
 * are read as 32-bit words through word, and Since cuts the call list at a chosen name so that
 * setup calls can be ignored.
 */
#pragma once
// A multi-curve component that records every call in order and decodes every block it is given
// (event records, curve matrices, colour sequences and assignments, selection bitmaps), so the
// tests compare what reached it with what they built themselves.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/lendrow.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/memory/heap_manager.h"

namespace viewtest {

// Reads the k-th 32-bit word of a block, low byte first: the bytes 2C 01 00 00 give 300. Going
// byte by byte makes it independent of the block's alignment, which matters for blocks that follow
// a text of arbitrary length.
inline uint32_t word(const BYTE* p, size_t k) {
  uint32_t w = 0;
  for (int j = 0; j < 4; ++j) w |= uint32_t(p[4 * k + j]) << (8 * j);
  return w;
}

class RecordingMvViewServer : public IMvViewServer {
 public:
  std::vector<std::string> calls;
  std::vector<std::vector<int32_t>> events;
  std::vector<std::vector<float>> yColumns;  // the last curve matrix, by column
  std::vector<int32_t> yWords;               // the three words beside it
  std::vector<ULONG> colours;                // the last colour sequence
  std::vector<uint32_t> assigned;            // the last assignment: count, then one index a curve
  std::vector<std::pair<std::string, std::vector<bool>>> selections;
  std::vector<int32_t> clientRect;
  LONG displaySize = 0;
  std::string infoText;
  std::string otherSelection = "Other";
  int32_t plotRect[4] = {1, 2, 30, 40};
  // What Process answers, and the pending block GetPending makes (name, then bitmap bits).
  UINT processAnswer = 0;
  // While this is false GetPending still records its call but answers null.
  bool pendingMade = false;
  std::string pendingName;
  std::vector<bool> pendingBits;
  // Further calls, decoded.
  std::vector<UINT> executed;
  std::vector<std::vector<BYTE>> records;  // each record archive, whole
  // The pointer from the latest ViewInfoShare, kept without a reference: compare it, but do not
  // use it after its owner has let it go.
  ViewDataTR* shared = nullptr;
  int shares = 0;
  IMvApp* application = nullptr;
  std::string drawTitle;
  std::vector<int32_t> infoPoint;          // curve, point
  std::vector<double> zoom;                // the six corner values
  double limits[6] = {11, 12, 13, 14, 15, 16};  // what GetAxisLimits writes at 0, 1, 3, 4
  std::vector<int32_t> reserved;           // the values of Reserved29 and Reserved30

  // The archive's length from its own texts: rectangle, five texts, handle, block and end text.
  static size_t RecordArchiveLength(const BYTE* block) {
    // The first 16 bytes are the rectangle. Five empty texts would give 16 + 5 + 4 + 368 + 5 = 398
    // bytes. The texts must be null-terminated, or the scan leaves the block.
    size_t at = 16;
    for (int k = 0; k < 5; ++k) at += std::strlen(reinterpret_cast<const char*>(block + at)) + 1;
    return at + 4 + 368 + 5;
  }

  // These three do no counting, so whoever creates the recorder directly also decides when it
  // dies; a counted component overrides them.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  void Draw(const BYTE*) override { calls.push_back("Draw"); }
  void DrawWithTitle(const BYTE*, const char* title) override {
    calls.push_back("DrawWithTitle");
    drawTitle = title ? title : "";
  }
  void Create() override { calls.push_back("Create"); }
  void SetDisplaySize(ViewSize size) override {
    calls.push_back("SetDisplaySize");
    displaySize = size;
  }
  void SetApplication(IMvApp* app) override {
    calls.push_back("SetApplication");
    application = app;
  }
  void SetClientRect(INT l, INT t, INT r, INT b) override {
    calls.push_back("SetClientRect");
    clientRect = {l, t, r, b};
  }
  UINT Process(const BYTE* event) override {
    calls.push_back("Process");
    events.push_back({int32_t(word(event, 0)), int32_t(word(event, 1)), int32_t(word(event, 2)),
                      int32_t(word(event, 3))});
    return processAnswer;
  }
  // Answers without an entry in calls, as do GetOtherSelectionStr, RemapUserSelections, Reserved26
  // and Reserved27, so a compared call sequence does not show them.
  BOOL IsEnabled(UINT) override { return TRUE; }
  void Execute(UINT command) override {
    calls.push_back("Execute");
    executed.push_back(command);
  }
  BOOL SetSelectionBitmap(const char* name, const BYTE* bitmap) override {
    calls.push_back("SetSelectionBitmap");
    std::vector<bool> bits;
    // A null bitmap is stored as an empty bit list, the same as a bitmap of zero bits.
    if (bitmap) {
      uint32_t n = word(bitmap, 1);
      // The bits start at byte 8, after two header words, high bit first: bit 0 is 0x80 of byte 8
      // and bit 9 is 0x40 of byte 9.
      for (uint32_t k = 0; k < n; ++k) bits.push_back((bitmap[8 + k / 8] & (0x80u >> (k % 8))) != 0);
    }
    selections.push_back({name ? name : "", bits});
    return TRUE;
  }
  void SetViewSpecs(const BYTE* block) override {
    calls.push_back("SetViewSpecs");
    // The archive is copied, so the caller may free or reuse its block after the call.
    records.emplace_back(block, block + RecordArchiveLength(block));
  }
  void UpdateViewSpecs(const BYTE* block) override {
    calls.push_back("UpdateViewSpecs");
    records.emplace_back(block, block + RecordArchiveLength(block));
  }
  void SetInfoBoxText(const char* text) override {
    calls.push_back("SetInfoBoxText");
    infoText = text ? text : "";
  }
  void SetYData(INT a, const BYTE* matrix, INT b, INT c) override {
    calls.push_back("SetYData");
    yWords = {a, b, c};
    yColumns.clear();
    uint32_t cols = word(matrix, 0), rows = word(matrix, 1);
    for (uint32_t j = 0; j < cols; ++j) {
      std::vector<float> column(rows);
      // Values lie column after column behind the two header words. With 3 rows, column 1 starts
      // at byte 8 + 4 * 1 * 3 = 20.
      std::memcpy(column.data(), matrix + 8 + 4 * size_t(j) * rows, 4 * size_t(rows));
      yColumns.push_back(column);
    }
  }
  void AssignColors(const BYTE* block) override {
    calls.push_back("AssignColors");
    uint32_t n = word(block, 0);
    assigned.assign(1, n);
    for (uint32_t k = 1; k <= n; ++k) assigned.push_back(word(block, k));
  }
  void SetColorSequence(const BYTE* block) override {
    calls.push_back("SetColorSequence");
    uint32_t total = word(block, 3);
    colours.clear();
    for (uint32_t k = 0; k < total; ++k) colours.push_back(word(block, 5 + k));
  }
  // The value is part of the recorded name, so comparing call sequences checks it as well.
  void Reserved19(INT value) override { calls.push_back("Reserved19:" + std::to_string(value)); }
  void ShowInfoInOptionPlot(const BYTE*, INT curve, INT point) override {
    calls.push_back("ShowInfoInOptionPlot");
    infoPoint = {curve, point};
  }
  void GetAxisLimits(BYTE* corners) override {
    calls.push_back("GetAxisLimits");
    // Slots 2 and 5 are left as the caller had them, so a test can tell whether they were relied
    // on.
    for (int k : {0, 1, 3, 4}) std::memcpy(corners + 8 * k, &limits[k], 8);
  }
  void PushZoom(const BYTE* corners) override {
    calls.push_back("PushZoom");
    zoom.assign(6, 0.0);
    std::memcpy(zoom.data(), corners, 48);
  }
  // The caller gets a block from i_malloc to which the recorder keeps no pointer. For the name
  // "S1" and 10 bits, at is 3 and bytes is 2, so it is 3 + 8 + 2 = 13 bytes long.
  BYTE* GetPending() override {
    calls.push_back("GetPending");
    if (!pendingMade) return nullptr;
    size_t bytes = (pendingBits.size() + 7) / 8, at = pendingName.size() + 1;
    auto* block = static_cast<BYTE*>(i_malloc(static_cast<ULONG>(at + 8 + bytes), 0));
    std::memset(block, 0, at + 8 + bytes);
    std::memcpy(block, pendingName.c_str(), at);
    // The second word is the bit count, in the same place and bit order that SetSelectionBitmap
    // reads.
    const uint32_t header[2] = {1, static_cast<uint32_t>(pendingBits.size())};
    for (int w = 0; w < 2; ++w)
      for (int j = 0; j < 4; ++j) block[at + 4 * w + j] = BYTE(header[w] >> (8 * j));
    for (size_t k = 0; k < pendingBits.size(); ++k)
      if (pendingBits[k]) block[at + 8 + k / 8] |= BYTE(0x80u >> (k % 8));
    return block;
  }
  const char* GetOtherSelectionStr() override { return otherSelection.c_str(); }
  void GetPlotRect(BYTE* rect) override {
    calls.push_back("GetPlotRect");
    std::memcpy(rect, plotRect, sizeof plotRect);
  }
  void Reserved26(INT) override {}
  void Reserved27(INT) override {}
  INT Reserved28() override {
    calls.push_back("Reserved28");
    return 0;
  }
  INT Reserved29(INT value) override {
    calls.push_back("Reserved29");
    reserved.push_back(value);
    return 0;
  }
  void Reserved30(INT value) override {
    calls.push_back("Reserved30");
    reserved.push_back(value);
  }
  void RemapUserSelections(UINT*, UINT*) override {}
  void ViewInfoShare(ViewDataTR* settings) override {
    calls.push_back("ViewInfoShare");
    shared = settings;
    ++shares;
  }

  // The calls from the first of this name on.
  std::vector<std::string> Since(const std::string& first) const {
    for (size_t k = 0; k < calls.size(); ++k)
      if (calls[k] == first) return std::vector<std::string>(calls.begin() + long(k), calls.end());
    // A name that was never recorded gives an empty list.
    return {};
  }
};

}  // namespace viewtest

/*
 * Holds a verb's arguments as simple fields, each with its own access methods; a sender fills
 * those its verb needs and leaves the rest at null, zero or false. The exclude mask and the view
 * settings are counted: their setters take a reference, and the destructor gives it back. The
 * other pointers are only borrowed, so what they point to must outlive the record's use.
 */
#pragma once
// The argument record that travels with a verb from its sender to the view that executes it, and
// through which the view hands back what it fills in place.
#include "grafon/drawing/mv_rect.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class BroadcastPacket;
class DataBitmap;
class MvDC;
class MvPlot;
class MvWindow;
class ViewInfo;

class QEM_API ViewVerbInfo : public RefClass {
 public:
  ViewVerbInfo() = default;
  ~ViewVerbInfo() override;
  // A member-wise copy would hold the two counted pointers without references of its own, and both
  // destructors would release them.
  ViewVerbInfo(const ViewVerbInfo&) = delete;
  ViewVerbInfo& operator=(const ViewVerbInfo&) = delete;

  BroadcastPacket* GetBroadcast() const { return broadcast_; }
  void SetBroadcast(BroadcastPacket* packet) { broadcast_ = packet; }
  ULONG GetColumnWidth() const { return columnWidth_; }
  void SetColumnWidth(ULONG width) { columnWidth_ = width; }
  // No reference is added for the caller, so the mask is sure to last only while this record holds
  // it.
  DataBitmap* GetExcludeMask() const { return excludeMask_; }
  void SetExcludeMask(DataBitmap* mask);
  bool GetFetchDCFlag() const { return fetchDC_; }
  void SetFetchDCFlag(bool fetch) { fetchDC_ = fetch; }
  float GetFillValue() const { return fillValue_; }
  void SetFillValue(float value) { fillValue_ = value; }
  MvDC* GetMvDC() const { return dc_; }
  void SetMvDC(MvDC* dc) { dc_ = dc; }
  MvWindow* GetWindow() const { return window_; }
  void SetWindow(MvWindow* window) { window_ = window; }
  ULONG GetMenuID() const { return menuID_; }
  void SetMenuID(ULONG id) { menuID_ = id; }
  ULONG GetNumPages() const { return numPages_; }
  void SetNumPages(ULONG pages) { numPages_ = pages; }
  ULONG GetPage() const { return page_; }
  void SetPage(ULONG page) { page_ = page; }
  MvPlot* GetPlot() const { return plot_; }
  void SetPlot(MvPlot* plot) { plot_ = plot; }
  // A writable reference, so a view can put its result straight into the sender's record.
  _IRC& RefRect() { return rect_; }
  void SetRect(const _IRC& rect) { rect_ = rect; }
  void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) { rect_ = {left, top, right, bottom}; }
  ULONG GetSortType() const { return sortType_; }
  void SetSortType(ULONG type) { sortType_ = type; }
  ViewInfo* GetViewInfo() const { return viewInfo_; }
  void SetViewInfo(ViewInfo* view);
  // 0 to 3; anything else is stored as 0.
  ULONG GetViewSize() const { return viewSize_; }
  // The parameter is signed so that a negative size is caught before the cast: -1 and 4 are both
  // stored as 0, while 3 stays 3.
  void SetViewSize(LONG size) { viewSize_ = size < 0 || size > 3 ? 0 : static_cast<ULONG>(size); }

 private:
  BroadcastPacket* broadcast_ = nullptr;
  ULONG columnWidth_ = 0;
  DataBitmap* excludeMask_ = nullptr;
  bool fetchDC_ = false;
  float fillValue_ = 0;
  MvDC* dc_ = nullptr;
  MvWindow* window_ = nullptr;
  ULONG menuID_ = 0;
  ULONG numPages_ = 0;
  ULONG page_ = 0;
  MvPlot* plot_ = nullptr;
  _IRC rect_{0, 0, 0, 0};
  ULONG sortType_ = 0;
  ViewInfo* viewInfo_ = nullptr;
  ULONG viewSize_ = 0;
};

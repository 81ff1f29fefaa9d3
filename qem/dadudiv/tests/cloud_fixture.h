#pragma once
// A cloud over a 200 x 200 canvas with its own selection store, a plot descriptor holding the
// settings record and the selection id "Picked", and data given as rows of three values.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "grafon/plot/point_graph.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/dadudiv/spin_cloud.h"
#include "qem/library/library_state.h"
#include "qem/views/view_info.h"
#include "qem/workspace/selection_set_manager.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace cloudtest {

constexpr int kSide = 200;
constexpr ULONG kWhite = 0xFFFFFF;

class CloudFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_ = qemLibraryState().selections;
    selections_ = new SelectionSetManager;
    selections_->AddRef();
    qemLibraryState().selections = selections_;
    view = new ViewInfo(2);
    view->AddRef();
    plot = new PlotDescriptor(0);
    plot->AddRef();
    plot->SetViewInfo(view);
    plot->SetSelectionID("Picked", 0);
  }
  void TearDown() override {
    if (data) data->Release();
    for (Matrix* m : held_) m->Release();
    plot->Release();
    view->Release();
    qemLibraryState().selections = kept_;
    selections_->Release();
  }
  // Each row its own colour from the sequence, in row order.
  static ColorBuffer* colours(std::initializer_list<ULONG> list) {
    auto* c = new ColorBuffer(static_cast<UINT>(list.size()), 0, 1, 0);
    for (ULONG k : list) c->Add(k);
    return c;
  }
  MappedMatrix* load(const std::vector<Eigen::Vector3d>& rows) {
    auto* m = new Matrix(3, static_cast<ULONG>(rows.size()));
    m->AddRef();
    held_.push_back(m);
    for (ULONG r = 0; r < rows.size(); ++r)
      for (ULONG c = 0; c < 3; ++c) m->Set(c + 1, r + 1, static_cast<float>(rows[r][c]));
    DataBitmap included(static_cast<ULONG>(rows.size()), false, 1);
    if (data) data->Release();
    data = new MappedMatrix(m, nullptr, nullptr, nullptr, &included);
    data->AddRef();
    return data;
  }
  // The cloud as the renderer sets it up: size, white background, scaling by range.
  void prepare(SpinCloud& cloud, ColorBuffer* sequence) {
    cloud.SetSize(0, 0, kSide, kSide);
    cloud.SetBackground(kWhite);
    cloud.SetDepthCueing(true);
    cloud.SetPointSize(9);
    cloud.SetScalingType(1);
    cloud.SetColorSequence(sequence);
    view->ScalingTypeSpnr_Set(1);
    // The record keeps the last drawing's rotation; each case starts unturned.
    view->RotsSpnr_Set(RPOINT{0, 0, 0});
    cloud.SetPlotData(plot, data);
  }
  // The pixel of a point of the cloud as the plot rectangle places it: the centre of the
  // rectangle, half its side for a radius of sqrt 3, screen y up.
  static Eigen::Vector2i pixel(const Eigen::Vector3d& q) {
    double s = kSide / 2.0 / std::sqrt(3.0);
    return Eigen::Vector2i(static_cast<int>(std::lround(kSide / 2.0 + q.x() * s)),
                           static_cast<int>(std::lround(kSide / 2.0 - q.y() * s)));
  }
  static ULONG cued(ULONG colour, double z) {
    double d = (z + std::sqrt(3.0)) / (2 * std::sqrt(3.0)), f = 0.4 + 0.6 * d;
    ULONG out = 0;
    for (int shift : {0, 8, 16}) {
      double c = (colour >> shift) & 0xFF, bg = (kWhite >> shift) & 0xFF;
      out |= static_cast<ULONG>(std::lround(bg + (c - bg) * f)) << shift;
    }
    return out;
  }

  ViewInfo* view = nullptr;
  PlotDescriptor* plot = nullptr;
  MappedMatrix* data = nullptr;

 private:
  SelectionSetManager* kept_ = nullptr;
  SelectionSetManager* selections_ = nullptr;
  std::vector<Matrix*> held_;
};

inline std::vector<Eigen::Vector3d> cubeCorners() {
  std::vector<Eigen::Vector3d> c;
  for (int i = 0; i < 8; ++i) c.emplace_back(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
  return c;
}

}  // namespace cloudtest

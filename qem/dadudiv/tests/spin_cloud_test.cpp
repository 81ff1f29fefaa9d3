/*
 * Checks the cloud's geometry and its handling of input against results worked out separately,
 * mostly with Eigen. A typical test loads points into the fixture, readies a cloud with prepare(),
 * turns it or sends it events, draws, and reads single pixels at the places the fixture's pixel()
 * predicts. Selections are read back from the workspace and rotations from the settings record. A
 * larger z is nearer to the viewer, and depth alters a symbol's colour but not its position.
 */
#include "qem/dadudiv/spin_cloud.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <vector>

#include "grafon/plot/point_graph.h"
#include "platform/user/input.h"
#include "qem/dadudiv/tests/cloud_fixture.h"
#include "qem/workspace/selection_functions.h"
#include "velmar/containers/data_bitmap.h"

namespace {

using cloudtest::CloudFixture;
using cloudtest::kSide;
using Canvas = testkit::MvCanvas;

constexpr double kPi = 3.14159265358979323846;

// The axis need not have unit length; composed() normalizes it.
struct Turn {
  Eigen::Vector3d axis;
  double angle;
};

// Each new turn is multiplied on the left, so its axis is fixed to the screen and does not move
// with the points. For turns A then B the result is B * A, and swapping them generally gives
// another rotation.
Eigen::Matrix3d composed(const std::vector<Turn>& turns) {
  Eigen::Matrix3d r = Eigen::Matrix3d::Identity();
  for (const Turn& t : turns) r = Eigen::AngleAxisd(t.angle, t.axis.normalized()).toRotationMatrix() * r;
  return r;
}

// The axis goes in at its given length, for example (1, 2, 3), while composed() normalizes its own
// copy. The two agree only if the cloud normalizes too.
void turn(SpinCloud& cloud, const std::vector<Turn>& turns) {
  for (const Turn& t : turns) {
    cloud.SetStep(Vec3{t.axis.x(), t.axis.y(), t.axis.z()}, t.angle);
    cloud.Step();
  }
}

// One colour for each of the cube's eight corners, and the last, at index 8, for the extra point
// (1, 0, 0).
const std::vector<ULONG> kColours = {0x0000C0, 0x00C000, 0xC00000, 0x008080, 0x800080,
                                     0x808000, 0x204060, 0x602040, 0x406020};

class SpinCloudTest : public CloudFixture {
 protected:
  // Every call makes a new buffer, so no two clouds are handed the same one.
  ColorBuffer* sequence() {
    auto* c = new ColorBuffer(static_cast<UINT>(kColours.size()), 0, 1, 0);
    for (ULONG k : kColours) c->Add(k);
    return c;
  }
};

// The cube's corners and the point (1, 0, 0): each symbol's left tip where the test's own
// rotation and the plot rectangle put it, in its colour cued by its depth; where two points meet
// the nearer covers.
TEST_F(SpinCloudTest, CornersLandWhereTheRotationPutsThemAndTheNearerCovers) {
  std::vector<Eigen::Vector3d> points = cloudtest::cubeCorners();
  points.emplace_back(1, 0, 0);
  load(points);
  // No turn, a quarter turn that puts corners behind one another, and two oblique turns that come
  // out right only if they are composed in order.
  const std::vector<std::vector<Turn>> cases = {
      {}, {{Eigen::Vector3d(0, 1, 0), kPi / 2}}, {{Eigen::Vector3d(1, 2, 3), 0.7}, {Eigen::Vector3d(-1, 0, 2), 0.4}}};
  for (size_t k = 0; k < cases.size(); ++k) {
    SpinCloud cloud;
    view->PtLabelTypeSpnr_Set(0);
    prepare(cloud, sequence());
    turn(cloud, cases[k]);
    Canvas canvas(kSide, kSide, 0);
    cloud.Draw(canvas.dc);
    Eigen::Matrix3d r = composed(cases[k]);
    int checked = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      Eigen::Vector3d q = r * points[i];
      Eigen::Vector2i p = pixel(q);
      // The owner of the pixel: the nearest point there; skipped when another symbol is close.
      size_t owner = i;
      bool crowded = false;
      for (size_t j = 0; j < points.size(); ++j) {
        if (j == i) continue;
        Eigen::Vector3d o = r * points[j];
        Eigen::Vector2i pj = pixel(o);
        if (pj == p) {
          if (o.z() > (r * points[owner]).z()) owner = j;
        } else if (std::abs(pj.x() - p.x()) <= 9 && std::abs(pj.y() - p.y()) <= 9) {
          // A symbol centred within 9 pixels both ways, but not on the same pixel, could cover the
          // place sampled below, so no colour can be predicted for this point.
          crowded = true;
        }
      }
      if (crowded) continue;
      ++checked;
      // The sample lies 4 pixels left of the centre, on the outline, because an unselected symbol
      // is not filled.
      EXPECT_EQ(canvas.at(p.x() - 4, p.y()), cued(kColours[owner], (r * points[owner]).z()))
          << "case " << k << " point " << i;
    }
    // Without a minimum, a case in which every point was skipped as crowded would pass with
    // nothing checked.
    EXPECT_GE(checked, 5) << "case " << k;
  }
}

TEST_F(SpinCloudTest, AQuarterTurnAboutYPutsTheFarPointAtTheCentreInItsCuedColour) {
  std::vector<Eigen::Vector3d> points = cloudtest::cubeCorners();
  points.emplace_back(1, 0, 0);
  load(points);
  SpinCloud cloud;
  view->PtLabelTypeSpnr_Set(0);
  prepare(cloud, sequence());
  turn(cloud, {{Eigen::Vector3d(0, 1, 0), kPi / 2}});
  Canvas canvas(kSide, kSide, 0);
  cloud.Draw(canvas.dc);
  // The quarter turn takes (1, 0, 0) to (0, 0, -1): x and y vanish, which is the middle of the
  // plot, and z is the farthest depth on that line.
  Eigen::Vector3d q = Eigen::AngleAxisd(kPi / 2, Eigen::Vector3d::UnitY()) * Eigen::Vector3d(1, 0, 0);
  ASSERT_EQ(pixel(q), Eigen::Vector2i(kSide / 2, kSide / 2));
  ULONG expected = cued(kColours[8], q.z());
  EXPECT_EQ(canvas.at(kSide / 2 - 4, kSide / 2), expected);
  // If cueing left this colour unchanged, the comparison above could not show that cueing works.
  EXPECT_NE(expected, kColours[8]) << "the far point is dimmed towards the background";
  cloud.SetDepthCueing(false);
  cloud.Draw(canvas.dc);
  EXPECT_EQ(canvas.at(kSide / 2 - 4, kSide / 2), kColours[8]) << "without cueing, the colour itself";
}

TEST_F(SpinCloudTest, TheSettingsRecordHoldsTheComposedRotationAfterThreeSteps) {
  load(cloudtest::cubeCorners());
  SpinCloud cloud;
  prepare(cloud, sequence());
  const std::vector<Turn> turns = {
      {Eigen::Vector3d(0, 1, 0), 0.3}, {Eigen::Vector3d(1, 1, 0), 1.1}, {Eigen::Vector3d(0.2, -1, 3), 2.5}};
  turn(cloud, turns);
  Canvas canvas(kSide, kSide, 0);
  cloud.Draw(canvas.dc);
  // The record holds the rotation as a vector along the axis whose length is the angle in radians.
  RPOINT v = view->RotsSpnr();
  Eigen::Vector3d w(v.x, v.y, v.z);
  ASSERT_GT(w.norm(), 0);
  // A turn of more than pi equals a shorter one about the opposite axis, so the stored length need
  // not exceed pi. The small allowance is for rounding.
  EXPECT_LE(w.norm(), kPi + 1e-12);
  Eigen::Matrix3d stored = Eigen::AngleAxisd(w.norm(), w.normalized()).toRotationMatrix();
  EXPECT_LT((stored - composed(turns)).cwiseAbs().maxCoeff(), 1e-9);
  // Beside the total rotation the record keeps the last step alone: its axis at unit length, here
  // (0.2, -1, 3) normalized, and its angle of 2.5.
  RPOINT u = view->UpdateRotationAxisSpnr();
  Eigen::Vector3d last = turns.back().axis.normalized();
  EXPECT_LT((Eigen::Vector3d(u.x, u.y, u.z) - last).norm(), 1e-12);
  EXPECT_DOUBLE_EQ(view->UpdateThetaSpnr(), 2.5);
}

// Each axis to [-1, 1] by its own range, or all by the widest so the cloud keeps its shape; over
// all points or the included ones; the axes from the chosen columns, a missing value unplotted.
TEST_F(SpinCloudTest, ScalingByRangeOrDataOverAllOrIncludedPointsOfTheChosenColumns) {
  // Columns: x in [0, 4], y in [0, 2], z in [0, 1]; row 3 is excluded and holds the extremes.
  auto* m = new Matrix(3, 4);
  m->AddRef();
  const float values[4][3] = {{0, 0, 0}, {4, 2, 1}, {8, 6, 5}, {2, kMissingFloat, 0.5f}};
  for (ULONG r = 0; r < 4; ++r)
    for (ULONG c = 0; c < 3; ++c) m->Set(c + 1, r + 1, values[r][c]);
  DataBitmap excluded(4, false, 1);
  // Offset 2 from the base index is the third row, (8, 6, 5). Mapped rows 1, 2 and 3 are then
  // matrix rows 1, 2 and 4, so mapped row 3 is the one with the missing y.
  excluded.SetBit(excluded.GetBaseIndex() + 2, true);
  data = new MappedMatrix(m, nullptr, nullptr, nullptr, &excluded);
  data->AddRef();
  ASSERT_EQ(data->GetRows(), 3u) << "the excluded row is mapped out";
  // Type 1 scales each axis by its own range and type 0 by the widest; points 1 takes the included
  // rows and 0 all of them. In the second case the widest half range is 2, so y is (2 - 1) / 2 =
  // 0.5 and z is (1 - 0.5) / 2 = 0.25. In the third the excluded row widens y to [0, 6], giving (2
  // - 3) / 3 = -1/3.
  struct Case {
    ULONG type, points, x, y, z;
    Vec3 second;  // where the mapped row 2, values (4, 2, 1), lands
  } cases[] = {
      {1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {1, 1, 1}},
      {0, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {1, 0.5, 0.25}},
      {1, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {0, -1 / 3.0, -0.6}},
      {0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, {0, -0.25, -0.375}},
      {1, 1, 3, 1, 2, {1, 1, 1}},
      {0, 1, 3, 1, 9, {0.25, 1, 0.25}},
  };
  for (const Case& c : cases) {
    view->ScalingTypeSpnr_Set(c.type);
    view->ScalingPointsSpnr_Set(c.points);
    // The index 0xFFFFFFFF leaves an axis on its own column. An index beyond the matrix does the
    // same: z = 9 gives 0.25, the value from column 3.
    view->IdxAxisXSpnr_Set(c.x), view->IdxAxisYSpnr_Set(c.y), view->IdxAxisZSpnr_Set(c.z);
    SpinCloud cloud;
    cloud.SetPlotData(plot, data);
    Vec3 p{0, 0, 0};
    ASSERT_TRUE(cloud.ScaledPoint(2, p));
    EXPECT_NEAR(p.x, c.second.x, 1e-6) << "type " << c.type << " points " << c.points << " x " << c.x;
    EXPECT_NEAR(p.y, c.second.y, 1e-6) << "type " << c.type << " points " << c.points << " x " << c.x;
    EXPECT_NEAR(p.z, c.second.z, 1e-6) << "type " << c.type << " points " << c.points << " x " << c.x;
    // Mapped row 3 lacks its value in column 2. It can be placed only in the last case, where x
    // and z both read column 3 and y reads column 1.
    EXPECT_EQ(cloud.ScaledPoint(3, p), c.x == 3 && c.z == 9) << "a missing value is not plotted";
  }
  m->Release();
}

// Rotation vectors near a half turn lose the skew part the axis is usually read from.
TEST(RotationTest, TheRotationVectorComesBackForAnglesUpToAHalfTurn) {
  // The axes include one with a negative direction and some with mixed signs, since the signs are
  // what is hard to recover near a half turn.
  const Eigen::Vector3d axes[] = {{1, 0, 0}, {0, -1, 0}, {0.3, 0.4, -0.5}, {-2, 1, 1}};
  for (const Eigen::Vector3d& a : axes)
    for (double angle : {0.0, 1e-7, 0.5, 2.0, kPi - 1e-9, kPi}) {
      Eigen::Vector3d u = a.normalized();
      Rotation r = Rotation::AboutAxis(Vec3{u.x(), u.y(), u.z()}, angle);
      Eigen::Matrix3d expected = Eigen::AngleAxisd(angle, u).toRotationMatrix();
      Vec3 v = r.ToVector();
      // The matrices are compared and not the vectors, because at exactly pi the vectors v and -v
      // describe the same rotation. At angle 0 the axis is lost, and the zero vector must give the
      // identity.
      Rotation again = Rotation::FromVector(v);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          EXPECT_NEAR(r.m[i][j], expected(i, j), 1e-12);
          // The tolerance is wider than for the direct matrix, since the way through the vector
          // loses precision where sin(angle) is close to 0.
          EXPECT_NEAR(again.m[i][j], expected(i, j), 1e-6) << "angle " << angle;
        }
    }
}

// A drag by the spin tool: the cylinder turns about the vertical by pi dx / w, the sphere rolls a
// ball of radius min(w, h) / 2 from one point of it to the other.
TEST_F(SpinCloudTest, ADragTurnsByCylinderOrSphere) {
  load(cloudtest::cubeCorners());
  // The plot is 200 pixels wide, so 100 to the right gives pi * 100 / 200 = pi / 2, and 50 to the
  // left gives -pi / 4 whatever the vertical movement. The ball's radius is 100: from its centre,
  // 48 to the right turns by asin(0.48) about y, and 30 upwards by asin(0.3) about -x.
  struct Case {
    bool sphere;
    tagPOINT from, to;
    Eigen::Matrix3d expected;
  } cases[] = {
      {false, {50, 100}, {150, 100}, Eigen::AngleAxisd(kPi / 2, Eigen::Vector3d::UnitY()).toRotationMatrix()},
      {false, {120, 30}, {70, 160}, Eigen::AngleAxisd(-kPi / 4, Eigen::Vector3d::UnitY()).toRotationMatrix()},
      {true, {100, 100}, {148, 100}, Eigen::AngleAxisd(std::asin(0.48), Eigen::Vector3d::UnitY()).toRotationMatrix()},
      {true, {100, 100}, {100, 70}, Eigen::AngleAxisd(std::asin(0.3), -Eigen::Vector3d::UnitX()).toRotationMatrix()},
  };
  for (const Case& c : cases) {
    SpinCloud cloud;
    prepare(cloud, sequence());
    cloud.SetSphereDrag(c.sphere);
    Canvas canvas(kSide, kSide, 0);
    MvPointerEvent down, up;
    down.x = c.from.x, down.y = c.from.y, down.dc.Set(0, canvas.hdc(), 0);
    up.x = c.to.x, up.y = c.to.y, up.dc.Set(0, canvas.hdc(), 0);
    // No move event comes between press and release, so the release alone must account for the
    // whole drag. Both answer 1.
    EXPECT_EQ(cloud.LButtonDown(down), 1);
    EXPECT_EQ(cloud.LButtonUp(up), 1);
    down.dc.Clear(), up.dc.Clear();
    Rotation r = cloud.GetRotation();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], c.expected(i, j), 1e-9) << "sphere " << c.sphere;
  }
}

// Numbers are written to the right of their points; the hidden types draw none.
TEST_F(SpinCloudTest, PointLabelsShowForTypesThreeToFiveOnly) {
  load({{-1, -1, 0}, {1, 1, 0}});
  Eigen::Vector2i p = pixel(Eigen::Vector3d(-1, -1, 0));
  for (ULONG type : {1u, 4u}) {
    SpinCloud cloud;
    view->PtLabelTypeSpnr_Set(type);
    prepare(cloud, sequence());
    Canvas canvas(kSide, kSide, 0);
    cloud.Draw(canvas.dc);
    // The window starts 8 pixels to the right of the point, clear of its symbol, and the other
    // point is at the opposite corner, so ink found here comes from a label.
    int inked = 0;
    for (int y = p.y() - 12; y <= p.y() + 12; ++y)
      for (int x = p.x() + 8; x <= p.x() + 30; ++x) inked += canvas.at(x, y) != cloudtest::kWhite;
    EXPECT_EQ(inked > 0, type == 4) << "type " << type;
  }
}

TEST_F(SpinCloudTest, TheArrowKeysTurnByTheStepAboutTheScreenAxes) {
  load(cloudtest::cubeCorners());
  SpinCloud cloud;
  prepare(cloud, sequence());
  Canvas canvas(kSide, kSide, 0);
  MvTextEvent key;
  key.dc.Set(0, canvas.hdc(), 0);
  key.key = VK_UP;
  EXPECT_EQ(cloud.KeyDown(key), 1);
  key.key = VK_LEFT;
  EXPECT_EQ(cloud.KeyDown(key), 1);
  // A key with no meaning for the cloud answers 0 and must leave the rotation as the two arrows
  // made it.
  key.key = 'A';
  EXPECT_EQ(cloud.KeyDown(key), 0);
  key.dc.Clear();
  // Up turns by 0.01 about x, then Left by 0.01 about -y. The second turn uses the screen's axis,
  // not one already moved by the first.
  Eigen::Matrix3d expected = composed({{Eigen::Vector3d(1, 0, 0), 0.01}, {Eigen::Vector3d(0, -1, 0), 0.01}});
  Rotation r = cloud.GetRotation();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], expected(i, j), 1e-12);
}

TEST_F(SpinCloudTest, TheNearestPointIsStrictlyNearerAndTheEarliestRowKeepsATie) {
  // Rows 2 and 3 share a pixel; row 1 is a corner away.
  load({{1, 1, 1}, {-1, -1, 0}, {-1, -1, 0}, {-1, 1, -1}});
  SpinCloud cloud;
  prepare(cloud, sequence());
  Canvas canvas(kSide, kSide, 0);
  cloud.Draw(canvas.dc);
  Eigen::Vector2i shared = pixel(Eigen::Vector3d(-1, -1, 0));
  // Rows 2 and 3 are equally far from this position. The answer 2 shows that a later row has to be
  // strictly nearer to replace an earlier one.
  EXPECT_EQ(cloud.NearestPoint(tagPOINT{shared.x() + 2, shared.y()}), 2u);
  Eigen::Vector2i corner = pixel(Eigen::Vector3d(1, 1, 1));
  EXPECT_EQ(cloud.NearestPoint(tagPOINT{corner.x() - 1, corner.y() + 1}), 1u);
  EXPECT_STREQ(cloud.InfoText(2), "#2: ");
}

TEST_F(SpinCloudTest, ABoxOverTwoOfFivePointsPublishesThemAndAnEmptyClickClears) {
  load({{-1, -1, 0}, {-0.8, -0.8, 0.5}, {1, 1, 0}, {1, -1, 1}, {-1, 1, -1}});
  SpinCloud cloud;
  cloud.SetNamesLinked(true);
  prepare(cloud, sequence());
  Canvas canvas(kSide, kSide, 0);
  cloud.Draw(canvas.dc);
  // The second point has z = 0.5 but is looked up with 0, which gives the same pixel because depth
  // does not shift a point.
  Eigen::Vector2i a = pixel(Eigen::Vector3d(-1, -1, 0)), b = pixel(Eigen::Vector3d(-0.8, -0.8, 0));
  // Screen y grows downwards, so the higher point b supplies the top edge and a the bottom one.
  // The margin of 2 pixels keeps both points inside the box.
  cloud.SelectPoints(canvas.dc, tagRECT{a.x() - 2, b.y() - 2, b.x() + 2, a.y() + 2}, 0, 0);
  auto* stored = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel("Picked"));
  ASSERT_NE(stored, nullptr);
  // The bitmap's numbering starts at its base index, so row 1 is bit base + 0.
  ULONG base = stored->GetBaseIndex();
  std::vector<bool> bits;
  for (ULONG i = 0; i < 5; ++i) bits.push_back(stored->TestBit(base + i));
  EXPECT_EQ(bits, (std::vector<bool>{true, true, false, false, false}));
  // The selected points are filled.
  EXPECT_EQ(canvas.at(a.x(), a.y()), cued(kColours[0], 0));

  // A box without width or height stands for a click. It lies 10 pixels right of the middle, where
  // no point is.
  cloud.SelectPoints(canvas.dc, tagRECT{kSide / 2 + 10, kSide / 2, kSide / 2 + 10, kSide / 2}, 0, 0);
  stored = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel("Picked"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->TotalSet(), 0u) << "a click on empty space clears";
}

TEST_F(SpinCloudTest, BlankingHidesTheSelectedOrTheOthers) {
  load({{-1, -1, 0}, {1, 1, 0}});
  SpinCloud cloud;
  cloud.SetNamesLinked(true);
  prepare(cloud, sequence());
  Canvas canvas(kSide, kSide, 0);
  cloud.Draw(canvas.dc);
  Eigen::Vector2i a = pixel(Eigen::Vector3d(-1, -1, 0)), b = pixel(Eigen::Vector3d(1, 1, 0));
  // The box holds the first point alone, so each state below treats the two points differently.
  cloud.SelectPoints(canvas.dc, tagRECT{a.x() - 1, a.y() - 1, a.x() + 1, a.y() + 1}, 0, 0);
  struct Case {
    int state;
    bool first, second;
  } cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
  // State 0 shows both points, 1 hides the selected one and 2 hides the one that is not selected.
  for (const Case& c : cases) {
    cloud.SetBlankState(c.state);
    cloud.Draw(canvas.dc);
    EXPECT_EQ(canvas.at(a.x() - 4, a.y()) != cloudtest::kWhite, c.first) << "state " << c.state;
    EXPECT_EQ(canvas.at(b.x() - 4, b.y()) != cloudtest::kWhite, c.second) << "state " << c.state;
  }
}

TEST_F(SpinCloudTest, AZoomBoxFillsThePlotAndStepsBack) {
  load({{-1, -1, 0}, {1, 1, 0}, {0.5, 0.5, 0}});
  SpinCloud cloud;
  prepare(cloud, sequence());
  Canvas canvas(kSide, kSide, 0);
  cloud.Draw(canvas.dc);
  Eigen::Vector2i a = pixel(Eigen::Vector3d(0.5, 0.5, 0)), b = pixel(Eigen::Vector3d(1, 1, 0));
  // The box runs from the point of row 3 at its lower left to the point of row 2 at its upper
  // right.
  cloud.ZoomTo(tagRECT{a.x(), b.y(), b.x(), a.y()});
  cloud.Draw(canvas.dc);
  // The box's corners reach the edges of the square plot.
  EXPECT_EQ(cloud.NearestPoint(tagPOINT{0, kSide}), 3u);
  EXPECT_EQ(cloud.NearestPoint(tagPOINT{kSide, 0}), 2u);
  // One zoom was made, so one step back ends it and the points return to their first pixels.
  cloud.UnzoomStep();
  cloud.Draw(canvas.dc);
  EXPECT_EQ(cloud.NearestPoint(tagPOINT{a.x(), a.y()}), 3u);
  EXPECT_FALSE(cloud.IsZoomed());
}

}  // namespace

/*
 * Exercises the Use, Return and Free protocol that the GDI wrappers share, through pens, brushes
 * and clip regions. Use selects the object and remembers what was there, and Return puts that back
 * on the same DC. Every case runs in a fixture that starts error handling before it and halts it
 * afterwards, so that posted messages can be counted in the log.
 */
#include "grafon/drawing/graph_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "grafon/drawing/brush.h"
#include "grafon/drawing/clip_region.h"
#include "grafon/drawing/pen.h"
#include "platform/kernel/ini_file.h"
#include "shared/pointer_text.h"
#include "testing/mv_canvas.h"
#include "testing/scratch_log.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/log_file.h"

namespace {

using Canvas = testkit::MvCanvas;

// Each test gets a configuration naming a fresh log folder, so posted messages can be read back
// from the log.
class GraphObjects : public ::testing::Test {
 protected:
  void SetUp() override { errors_ = err_StartErrorHandling(); }
  void TearDown() override { err_HaltErrorHandling(errors_); }
  std::string logText() const { return log_.Text(); }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character on, so overlapping matches count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Built with the fixture before SetUp and destroyed after TearDown, so it outlives the error
  // handling that writes to it.
  testkit::ScratchLog log_;
  ULONG errors_ = 0;
};

TEST_F(GraphObjects, UseSelectsAndReturnPutsBackThePreviousObjectAndMode) {
  Canvas c(10, 10);
  Pen pen(0xFF, 0, PS_SOLID, TRANSPARENT);
  HGDIOBJ before = GetCurrentObject(c.hdc(), OBJ_PEN);
  pen.Use(c.dc);
  EXPECT_EQ(GetCurrentObject(c.hdc(), OBJ_PEN), pen.GetHandle());
  EXPECT_EQ(GetBkMode(c.hdc()), TRANSPARENT);
  pen.Return(c.dc);
  EXPECT_EQ(GetCurrentObject(c.hdc(), OBJ_PEN), before);
  // A new DC starts in OPAQUE mode, which tells the restored mode from the pen's own.
  EXPECT_EQ(GetBkMode(c.hdc()), OPAQUE);
}

TEST_F(GraphObjects, ReturnWithoutUseDoesNothing) {
  Canvas c(10, 10);
  Brush brush(BS_SOLID, 0xFF00, 0, TRANSPARENT);
  Brush other(BS_SOLID, 0xFF, 0, TRANSPARENT);
  other.Use(c.dc);
  // Set by hand to differ from the brushes' TRANSPARENT, so that a stray mode change by Return
  // would show.
  SetBkMode(c.hdc(), OPAQUE);
  brush.Return(c.dc);
  EXPECT_EQ(GetCurrentObject(c.hdc(), OBJ_BRUSH), other.GetHandle());
  EXPECT_EQ(GetBkMode(c.hdc()), OPAQUE);
  other.Return(c.dc);
}

TEST_F(GraphObjects, FreeWhileInUsePostsItsMessageAndFreesAllTheSame) {
  Canvas c(10, 10);
  {
    // Freeing an idle pen posts nothing, so the single message counted later comes from the pen in
    // use.
    Pen idle(0xFF, 0, PS_SOLID, TRANSPARENT);
    idle.Free();
  }
  EXPECT_EQ(count(logText(), "GraphObject::Free"), 0u);
  {
    Pen pen(0xFF, 0, PS_SOLID, TRANSPARENT);
    pen.Use(c.dc);
    // Free zeroes the pen's own handle, so a copy is needed to ask GDI about the object
    // afterwards.
    HGDIOBJ h = pen.GetHandle();
    pen.Free();
    EXPECT_EQ(pen.GetHandle(), 0u);
    EXPECT_FALSE(pen.IsOwned());
    // Type 0 means that the handle no longer names an object.
    EXPECT_EQ(GetObjectType(h), 0u);
    std::string expected = ": GraphObject::Free called on InUse object " + PointerText(&pen) + "\r\n";
    EXPECT_EQ(count(logText(), "GraphObject::Free"), 1u);
    EXPECT_EQ(count(logText(), expected), 1u) << logText();
    pen.Return(c.dc);
  }
}

TEST_F(GraphObjects, BrushSetColorWithoutAHandleOnlyRecordsTheColour) {
  Brush brush(BS_SOLID, 0xFF, 0, TRANSPARENT);
  HGDIOBJ first = brush.GetHandle();
  brush.SetColor(0xFF00);
  EXPECT_NE(brush.GetHandle(), 0u);
  LOGBRUSH lb;
  GetObjectA(brush.GetHandle(), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, 0xFF00u);
  // Recolouring makes a new brush and deletes the first one.
  EXPECT_EQ(GetObjectType(first), 0u);
  brush.Free();
  brush.SetColor(0xFF0000);
  EXPECT_EQ(brush.GetHandle(), 0u);
  EXPECT_EQ(brush.GetColor(), 0xFF0000u);
}

TEST_F(GraphObjects, ClipRegionUseAndReturnRestoresTheClipBox) {
  Canvas c(40, 30);
  // A clip already narrower than the canvas: Return has to bring back this box, not just remove
  // clipping.
  IntersectClipRect(c.hdc(), 2, 3, 35, 25);
  RECT before, during, after;
  GetClipBox(c.hdc(), &before);
  ClipRegion clip({10, 10, 20, 15});
  clip.Use(c.dc);
  GetClipBox(c.hdc(), &during);
  EXPECT_EQ(during.left, 10);
  EXPECT_EQ(during.bottom, 15);
  clip.Return(c.dc);
  GetClipBox(c.hdc(), &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_FALSE(clip.IsInUse());
  // A second Return changes nothing either way.
  clip.Return(c.dc);
  GetClipBox(c.hdc(), &after);
  EXPECT_EQ(after.right, 35);
}

}  // namespace

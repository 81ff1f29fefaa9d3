/*
 * Builds, colours and draws a list of shapes that the table holds by reference count. InitAdd
 * takes one reference for each shape and Clear gives it back. Before Draw, SetRect must supply the
 * plot rectangle and CalculatePlotParameters the column pair, since shapes that do not fit that
 * pair are skipped.
 */
#include "grafon/plot/ref_line_table.h"

#include "grafon/drawing/clip_region.h"
#include "velmar/errors/no_memory.h"

RefLine* RefLineTable::InitAdd(UINT xColumn, UINT yColumn) {
  if (shapes_.size() == shapes_.capacity()) shapes_.reserve(shapes_.size() + 2);
  auto* shape = new RefLine();
  if (NoMemoryFor(shape, "RefLineTable::InitAdd")) return nullptr;
  shape->AddRef();
  shape->SetPen(&ReferencePen());
  shape->SetColumns(xColumn, yColumn);
  shape->SetRect(plotRect_);
  shapes_.push_back(shape);
  return shape;
}

RefLine* RefLineTable::add(float x, float y, float angle, UINT xColumn, UINT yColumn) {
  RefLine* shape = InitAdd(xColumn, yColumn);
  shape->SetLine(x, y, angle);
  return shape;
}

RefLine* RefLineTable::AddRect(float x1, float y1, float x2, float y2, UINT xColumn, UINT yColumn) {
  RefLine* shape = InitAdd(xColumn, yColumn);
  shape->SetRectangle(x1, y1, x2, y2);
  return shape;
}

RefLine* RefLineTable::AddOval(float cx, float cy, float rx, float ry, UINT xColumn, UINT yColumn) {
  RefLine* shape = InitAdd(xColumn, yColumn);
  shape->SetOval(cx, cy, rx, ry);
  return shape;
}

void RefLineTable::Clear() {
  for (RefLine* shape : shapes_) shape->Release();
  shapes_.clear();
}

// Adds fresh shapes rather than sharing the other table's, so they start with the common pen, this
// table's rectangle and no visibility until CalculatePlotParameters runs.
void RefLineTable::Replace(RefLineTable* other) {
  // Replacing a table by itself would clear the source before it is read.
  if (!other || other == this) return;
  Clear();
  for (RefLine* source : other->shapes_) InitAdd(source->GetXColumn(), source->GetYColumn())->CopyShape(*source);
}

void RefLineTable::CalculatePlotParameters(UINT xColumn, UINT yColumn) {
  for (RefLine* shape : shapes_) shape->DeterminePlotParams(xColumn, yColumn);
}

void RefLineTable::SetRect(const tagRECT& rect) {
  plotRect_ = rect;
  for (RefLine* shape : shapes_) shape->SetRect(rect);
}

void RefLineTable::SetAllColors(ULONG colour) {
  // New shapes share the pen of ReferencePen, so this also recolours shapes in other tables that
  // still use it.
  for (RefLine* shape : shapes_)
    if (Pen* pen = shape->GetPen()) pen->SetColor(colour);
  colour_ = colour;
}

void RefLineTable::SetAllFonts(Font* font) {
  for (RefLine* shape : shapes_) shape->SetFont(font);
}

void RefLineTable::Draw(MvDC dc, PlotAxis& x, PlotAxis& y, int noClip) {
  ClipRegion clip(plotRect_);
  if (!noClip) clip.Use(dc);
  for (RefLine* shape : shapes_) {
    if (!shape->WillShow()) continue;
    // Repeated at each draw, so the pixels follow the current axes.
    shape->InitDraw(x, y);
    shape->Draw(dc);
  }
  if (!noClip) clip.Return(dc);
}

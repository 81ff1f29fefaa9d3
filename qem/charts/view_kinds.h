#pragma once
// The kinds of view a plot descriptor names, and the classes of data a view shows.
#include "platform/kernel/types.h"

// A plain type, as the view factory and the drawing library have it, so the headers go together.
typedef ULONG VIEWID;
constexpr VIEWID VID_LinePlot = 1, VID_FactorSelection = 2, VID_ArrayPlot = 3, VID_Scatter2D = 4, VID_Plot3D = 5,
                 VID_DataTable = 6, VID_Dendrogram = 7, VID_Notes = 8;

enum VIEWCLASS : ULONG {
  VCL_Array = 1,
  VCL_Matrix = 2,
  VCL_ClusterTree = 3,
  VCL_Notes = 5,
};

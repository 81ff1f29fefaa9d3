/*
 * Formats a point for the message log and measures straight-line distance.
 */
#include "ondrel/drawing/mv_point.h"

#include <cmath>
#include <cstdio>

#include "velmar/errors/error_manager.h"

namespace ondrel {

MvPoint::~MvPoint() {}

void MvPoint::Report(const char* text) const {
  char line[1100];
  if (text)
    std::snprintf(line, sizeof line, "%.1023s x:%i y:%i", text, x, y);
  else
    std::snprintf(line, sizeof line, "x:%i y:%i", x, y);
  err_PostMessage(line);
}

double MvPoint::DistanceTo(const MvPoint& q) const {
  // Subtracting in double avoids int overflow: from -2000000000 to 2000000000 the difference is
  // 4000000000, too large for an int.
  double dx = static_cast<double>(q.x) - x, dy = static_cast<double>(q.y) - y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace ondrel

// The smallest structure the de-embedding roads know: one port on the left wall, whose standard
// is a 2-port, and no other side with ports.
#pragma once

#include "netdata/touchstone_export.h"

namespace quelmar {

inline ExportInputs OnePortOnTheLeftWall(const PortReference& port, const ExportEnvironment& env = {}) {
  ExportInputs in;
  in.Setup.n = 1;
  in.Setup.StandardPortCounts = {2, 0, 0, 0};
  ShapePorts shape;
  shape.PortL = 0;
  in.Setup.Shapes = {shape};
  in.Setup.SideHasPorts = {true, false, false, false};
  in.Ports = {port};
  in.Env = env;
  return in;
}

} // namespace quelmar

// The geometry part of the ".kvx" project file: format tags, header, shape records with the
// port indices they carry, the variables and optimization table and the layer names, in the
// current format (index 15, tag "ORLIX_11_1") and the fourteen older ones that are still read.
// Lengths in metres; lines end in CR LF; reals are the width-23 scientific text. The writer
// appends to a PascalTextWriter and cannot fail; the reader fills a ProjectGeometry of its own
// (never the editor's lists) and returns an I/O result code, so a refused or broken file
// changes nothing. The solver-settings section that follows is not handled here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "project/variable_models.h"

namespace quelmar {

class PascalTextReader;
class PascalTextWriter;

inline constexpr int kCurrentFileVersion = 15;
inline constexpr std::string_view kCurrentFormatTag = "ORLIX_11_1";
inline constexpr std::string_view kVariablesTableTitle = "//Table of variables and optimization";

// The format index of a tag line (compared whole and with letter case), 0 for an unknown tag.
int FileVersionFromTag(std::string_view tag);
std::string_view FormatTagOf(int fileVersion); // "" outside 1..15

// Header lines 2 to 7.
struct ProjectHeader {
  double LengthUnit = 0.001; // [m] per displayed length unit
  double BoxDimX = 0.0;      // [m]
  double BoxDimZ = 0.0;      // [m]
  int NSubs = 0;
  int ResultFrequencyCount = 0;
  bool SaveMatrix = false; // "save matrix" / "no matrix"
};

// A project's geometry part as read from a file, before it replaces the open project.
struct ProjectGeometry {
  int FileVersion = kCurrentFileVersion;
  ProjectHeader Header;
  TShapeList Shapes;
  TPortList Ports;                // position i holds the port stored with index i
  bool HasVariablesTable = false; // format 12 on
  VariableTable Table;
  std::vector<std::string> LayerNames; // exactly NSubs entries
  // Why the geometry was refused when a value read cannot describe a layout (a box size, shape
  // position, size or vertex that is no number or lies beyond a kilometre); empty otherwise.
  std::string Fault;
};

// Writes the tag line and everything up to and including the layer names in the current
// format. Exactly NSubs layer-name lines are written, missing names as empty lines, so that the
// solver-settings section always starts where a reader looks for it. Texts holding a line break
// have it written as a blank (a break would shift every later line).
void WriteProjectGeometry(PascalTextWriter& w, const ProjectHeader& header, const TShapeList& shapes,
                          const TPortList& ports, const VariableTable& table,
                          const std::vector<std::string>& layerNames);

// Reads everything after the tag line up to and including the layer names for the given format
// index. Returns 0, or the I/O result code of the first failure: a text where a number belongs
// (kInvalidFormat), the file ending inside the geometry part (kReadError), or values that cannot
// describe a project (a layer count outside 1..MaxLayers, a port index stored twice or leaving a
// gap, a length that is not finite or beyond a kilometre: kInvalidFormat, the last with Fault). The reader is
// left after the layer names on success. Formats before 3 stored no permittivity per shape: it is taken from
// the stack as it stands (EpsLayer), which only matters for dielectric bricks, and those formats had none.
int ReadProjectGeometry(PascalTextReader& r, int fileVersion, ProjectGeometry& out);

// Hatch of a shape drawn on layer dLayer of a stack of nSubs layers.
TBrushStyle LayerHatch(int nSubs, int dLayer);

} // namespace quelmar

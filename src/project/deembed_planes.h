// De-embedding planes: the command that asks each side's reference-plane distance for the sides
// on which the selected shape has ports (the material window in its distance guise), and the
// check that remarks when a plane leaves the enclosure and the calibration standard with
// different numbers of propagating box modes. Distances in metres, never negative; frequencies
// in GHz. The check only writes remarks to the message log; it never blocks.
#pragma once

#include <string>

#include "layout/shape.h"
#include "project/material_dialog.h"

namespace quelmar {

// Remarks for sides whose plane changes the count of propagating modes; clears the message log
// when no side has one.
void VeriFyDeEmbeddingPlanes();

std::string PlaneAccuracyRemark(double cutoffGHz, const char* sideName);
inline constexpr const char* PlaneAccuracyHint =
    "Hint: if this is the case you could try by displacing the de-embedding plane or add to your "
    "structure top and bottom metal covers";

class TDeEmbeddingPlaneHost {
public:
  virtual ~TDeEmbeddingPlaneHost() = default;
  virtual TMyShape* SelectedShape() = 0;
  virtual std::string UnitName() { return "mm"; }
  virtual int ShowModal(TResistDlg1& dlg) = 0; // the window's modal result
  virtual void DisableResultCommands() {}      // 3D graph, line parameters; hides their window
};

// "Specify de-Em&bedding plane": one pass of the window per side with a port. OK with an edited
// distance stores its absolute value. Only a distance or a calibration box that differs after a
// pass (the box counts under Cancel too, as the window sets it at once) drops the stored results:
// Cancel, or OK without a change, keeps them. The message log is emptied after the passes however
// they closed, unless a side's plane is remarked on (VeriFyDeEmbeddingPlanes). A distance text that
// does not evaluate ends the command with the parser's message: that side and the sides not yet
// asked keep their distances.
void SpecifydeEmbeddingplane1Click(TDeEmbeddingPlaneHost& host);
// The reference plane of one wall (0 left, 1 right, 2 top, 3 bottom), from a port: one pass as
// above.
void EditReferencePlane(TDeEmbeddingPlaneHost& host, int side);

} // namespace quelmar

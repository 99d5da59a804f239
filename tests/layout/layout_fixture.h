// Resets the layout's globals to known values before each test.
#pragma once

#include <gtest/gtest.h>

#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "platform/message_log.h"

namespace quelmar {

class LayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    ListaOggetti.clear();
    ListaPorte.clear();
    BoxDimX = 0.01;
    BoxDimZ = 0.01;
    GridX = GridZ = 100;
    FitInGrid = false;
    LengthUnit = 0.001;
    Mode25D = false;
    FileVersion = 15;
    ResultsValid = true;
    ProjectModified = false;
    DeEmbDistance = {};
    MeshWarningShown = false;
    MeshHelpPending = true;
    RefPlaneCheckPending = false;
    SuggestedModesX = SuggestedModesZ = 0;
    BandMax = 1000;
    Image1 = {0, 0, 1000, 1000};
    CurrentDLayer = 0;
    ShowAlllayers1Checked = false;
    Mesh1Checked = false;
    DisableMeshWarnings1Checked = false;
    CbAutoresizeChecked = false;
    RadioCalibrationIndex = 0;
    NSubs = 5;
    HLayer.fill(0.0);
    NfyLayer.fill(1);
    HLayer[1] = 1000;
    HLayer[2] = 0.001;
    HLayer[3] = 1e-8;
    HLayer[4] = 0.001;
    HLayer[5] = 1000;
    NumConductorLevels = 1;
    RightWallPMC = LowerWallPMC = false;
    AbortRequested = false;
    FMinGHz = 1;
    FMaxGHz = 2;
    ResultsFromFile = false;
    ResultFrequencyCount = 7;
    HStdBoxSize = VStdBoxSize = 0;
    LayoutServices = {};
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    ClearCells();
  }
  // Every cell list, port list of the standards, count and empty flag starts empty.
  static void ClearCells() {
    ListaJx.clear();
    ListaJy.clear();
    ListaJz.clear();
    ListaSpecialJx.clear();
    ListaSpecialJz.clear();
    for (TJxList* l : {&ListaJxDL, &ListaJxDR, &ListaJxDT, &ListaJxDB})
      l->clear();
    for (TJyList* l : {&ListaJyDL, &ListaJyDR, &ListaJyDT, &ListaJyDB})
      l->clear();
    for (TJzList* l : {&ListaJzDL, &ListaJzDR, &ListaJzDT, &ListaJzDB})
      l->clear();
    for (TSpecialJxList* l : {&ListaSpecialJxDL, &ListaSpecialJxDR, &ListaSpecialJxDT, &ListaSpecialJxDB})
      l->clear();
    for (TSpecialJzList* l : {&ListaSpecialJzDL, &ListaSpecialJzDR, &ListaSpecialJzDT, &ListaSpecialJzDB})
      l->clear();
    for (TPortList* l : {&ListaPorteDL, &ListaPorteDR, &ListaPorteDT, &ListaPorteDB, &ListaPortePlaneDL,
                         &ListaPortePlaneDR, &ListaPortePlaneDT, &ListaPortePlaneDB})
      l->clear();
    for (NfyType* a :
         {&VDimx, &VDimY, &VDimz, &VNdimx, &VNDimz, &VDimxDL, &VDimYDL, &VDimzDL, &VNdimxDL, &VNDimzDL})
      a->fill(0);
    EmptyLayer.fill(false);
  }
  void TearDown() override {
    ClearCells();
    ListaOggetti.clear();
    ListaPorte.clear();
    LayoutServices = {};
  }
};

} // namespace quelmar

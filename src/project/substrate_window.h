// Substrate information and general options
// The model of the substrate and general options window (DataForm): the controls of its two
// tabs under their names and their handlers. The window keeps no settings of its own: every
// handler writes its value into the solver's settings at once (frequencies in GHz, lengths in
// metres) and marks the project changed as far as that value requires. The boxes that stand for
// a solver flag (walls, de-embedding, asymptotic switches, 2.5D) read the flag itself, so the
// window always shows the settings in force. settingCheckBox is set while a project file's
// values are put into the window: the handlers then apply the value but mark nothing, drop no
// results and ask nothing. Handlers report wrong input through the platform's dialogs; a text
// the expression parser refuses raises its error (the window's guard shows it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/edit_field.h"
#include "project/stack_picture.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

struct SolverSectionData;
class TOKRightDlg;
class TFmDeleteDialog;

// The editor's layer tabs after a stack command: captions "Layer 1" .. "Layer NSubs-3", the
// position where a tab was inserted or deleted (-1: appended at the end) and the tab selected.
struct TLayerTabsChange {
  enum class Kind { Append, Insert, Delete } kind = Kind::Append;
  int Position = -1;
  std::vector<std::string> Captions;
  int Selected = 0;
};

// What the window asks of the editor and of its own dialogs. Each hook may be left empty: the
// headless program then skips the call (a dialog counts as cancelled).
struct TDataFormServices {
  std::function<int(TOKRightDlg&)> ShowLayerDialog;      // modal result (1 OK)
  std::function<int(TFmDeleteDialog&)> ShowDeleteDialog; // modal result (1 OK)
  std::function<void()> ShowModal;                       // the window itself
  std::function<void(const TLayerTabsChange&)> LayerTabsChanged;
  std::function<void()> TabControl1Change;
  // Edge-port tool and entry, via-port tool and entry.
  std::function<void(bool edgePortTools, bool viaPortTools)> EnablePortTools;
  std::function<void()> SenseLayerReleased;      // the sense-layer button up, its entry reset
  std::function<void(bool mode25D)> ModeChanged; // N25DMode1 and the status panel
  std::function<void()> DisableResultCommands;   // "3&D Graph" and ToolBCurrents
  std::function<void()> PushListeOggetti;        // one undo snapshot
  std::function<bool()> MainFormShown;           // false while serving an automation host
};
extern TDataFormServices DataFormServices;

// The suggested involved modes of the asymptotic estimate for the present stack, box, sweep and
// layout: Nx, Nz as the labels show them, and two more (within NMax, MMax) for the fields.
struct TModeSuggestion {
  int Nx = 3, Nz = 3;
  int FieldNx = 3, FieldNz = 3;
};
TModeSuggestion SuggestInvolvedModes();
// In 2.5D mode: a shape lies on a via layer (an even display number 2..48).
bool ObjectsOnViaLayers();

class TDataForm {
public:
  // While a run goes the window only shows what is computed: an edit of any of its fields is
  // refused with a beep and the field shows the value in force again (true: refused).
  bool RefusedWhileRunning();
  static constexpr int HelpContext = 340;
  static constexpr int OptionsHelpTopic = 1400;
  static constexpr int CellUpdateHelpTopic = 3602;
  static constexpr int TabOption = 0;
  static constexpr int TabDielectrics = 1;

  bool settingCheckBox = false;
  int PageControl1 = TabOption; // active page

  // --- "Comp. options" ---
  TEditField EStartf{"1.0"}, EStop{"2.0"}, EStep{"2"}, Enmax{"50"}, Emmax{"50"};
  std::string LabDeltaF = "Freq. Step: 0";
  bool Label3Enabled = true; // "Num. Points" and the step label, off while Zentrix is automatic
  bool CbAutoZentrix = false;
  bool CkSaveMatrix = true; // the current distribution is saved with the results
  std::string LbSnmax = "no suggestion available", LbSmmax = "no suggestion available";
  bool BapplyEnabled = false;
  bool cbAlwaysUseSuggmodes = true;
  bool CBAutoDel = false;
  TEditField ELimit{"1000"};
  TEditField Enapp{"5"}, Emapp{"5"};
  std::string Labsuggnapp = "3", Labsuggmapp = "3";
  // The asymptotic information's indicator and its discard button, as the solver reports them.
  AsymIndicatorState LedAsAvailable = AsymIndicatorState::NotAvailable;
  std::string LedAsAvailableHint = "Asymptotic Information not available";
  bool BDiscardEnabled = false;
  bool CbUseFreqList = false;
  bool CbUseFreqListVisible = true;
  bool GRFreqListVisible = false;
  std::vector<std::string> ListofFreq;
  int ListofFreqIndex = -1;
  std::string ListofFreqHint;
  TEditField EAddingFreq{"1.0"};
  bool BDelFreqEnabled = false;
  std::string EOutFileName = "Y";

  // Boxes that show a solver flag.
  bool CkAutomaticDembd() const;
  bool CbApprox() const;
  bool CbSaveAsymp() const;
  bool CbTwoAndHalf() const;
  bool GroupAsympVisible() const { return CbApprox(); }
  bool ELimitEnabled() const { return CBAutoDel; }
  bool LNyVisible() const; // the sub-section line of the hover data, in 3D mode only

  // --- "Enclosure/dielectrics": wall radio groups as items of the solver's flags ---
  int RadioTop() const;
  int RadioBottom() const;
  int RadioRightWall() const;
  int RadioBottomWall() const;

  // The stack picture and list of the last drawing and the hover data.
  TStackPicture Picture;
  int Image1Width = 320, Image1Height = 360, TextHeight = 13; // set by the window
  int HoveredImageItem = -1;
  // The layer (or wall: its `index`) whose data the group shows, -1 none: a new drawing shows its
  // new data, so an edit does not leave the old values there.
  int ShownImageLayer = -1;
  std::string GData = "Data about.....", Lthk = "Thickness:", Ler = "Permittivity:", lmur = "Mag. perm.:",
              LSigma = "Conductivity:", ltand = "tand:", LNy = "Ny:";

  // --- handlers of "Comp. options" ---
  void EStartfChange();
  void EStartfExit();
  void EStopChange();
  void EStopExit();
  void EStepChange();
  void EStepExit();
  void EnmaxChange();
  void EnmaxExit();
  void EmmaxChange();
  void EmmaxExit();
  void EnappChange(); // leaving Enapp
  void EmappChange(); // leaving Emapp
  void SetCbApprox(bool checked);
  void SetCbSaveAsymp(bool checked);
  void BDiscardClick();
  void SetCkAutomaticDembd(bool checked);
  void BapplyClick();
  void SetCBAutoDel(bool checked);
  void ELimitChange();
  void ELimitExit();
  void MarkLimitChanged() const;
  void SetCbAutoZentrix(bool checked);
  // The user's ticks of boxes the project file keeps that change no result: a change marks the
  // project modified and keeps the results.
  void CbAutoZentrixClick(bool checked);
  void CkSaveMatrixClick(bool checked);
  void CbAlwaysUseSuggmodesClick(bool checked);
  void SetCbTwoAndHalf(bool checked);
  void SetCbUseFreqList(bool checked);
  void BAddFreqClick();
  void ListofFreqClick(int index);
  void BDelFreqClick();
  void ListofFreqKeyDown(int key);
  // The output base name: refused (false, message shown) when it would name a file outside
  // the project's folder.
  bool SetEOutFileName(const std::string& name);

  // --- handlers of "Enclosure/dielectrics" ---
  void SetRadioTop(int item);
  void SetRadioBottom(int item);
  void SetRadioRightWall(int item);
  void SetRadioBottomWall(int item);
  void BAddClick();
  void BInsertClick();
  void BDeleteClick();
  void ModifyLayer(int index);
  void Image1MouseMove(int x, int y);
  void ShowImageItem(const TImageItem& item); // in the group "Data about....."
  void Image1Click();
  void ListView1Click(int entry);
  // Draws the stack picture for the present stack into Picture.
  void DrawDielectricStack();

  // Refreshes the label of the sweep step.
  void RefreshStep();
  // The suggested involved modes and default cell size for the present settings: the labels and
  // the mesh options' cell-size fields. Returns the suggestion.
  TModeSuggestion ShowSuggestion();
  // Puts the solver's sweep and mode counts into their fields (no handler runs).
  void ShowSweep();
  // After a project's solver section was read: the window shows its values (settingCheckBox set
  // around the boxes' handlers). Before writing: the window's values go into the section.
  void ShowSolverData(const SolverSectionData& data);
  void CollectSolverData(SolverSectionData& data) const;

  // Set by the window: re-read the model after code changed it.
  std::function<void()> Changed;
  void NotifyChanged() {
    if (Changed) Changed();
  }

private:
  void NewStopFrequency(double value);
  void UpdateShapeCellSizes();
  void ModeCountChange(TEditField& field, int TModeCounts::*count, bool leaving, const char* wrongFormat);
  void InvolvedModesExit(TEditField& field, int TModeCounts::*count, int limit, const char* direction);
  void FillFrequencyList();
  void AfterWallChange();
};

extern TDataForm DataForm;

} // namespace quelmar

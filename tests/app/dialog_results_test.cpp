// A dialog the user only looks at keeps the results: after a run, or with results read back from
// the files, each dialog of the selected shape, and the layer dialog on each road into it, is
// opened and closed with Cancel or with OK and nothing changed, and the save then places every
// result file and the reopened project shows its frequencies. A dialog that does change the structure still
// marks the results out of date, and the save then keeps none of them.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/shape_tools.h"
#include "editor/translate_window.h"
#include "frame_host_fixture.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "project/computation_command.h"
#include "project/layer_stack.h"
#include "project/material_dialog.h"
#include "project/mesh_options.h"
#include "project/project_commands.h"
#include "project/substrate_window.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// The substrate of the example, the second layer from the bottom.
constexpr int kSubstrate = 2;

// The Touchstone files beside a saved project.
FolderFiles SavedTouchstone(const std::string& folder) {
  FolderFiles files;
  for (const auto& [name, bytes] : ReadFolder(folder, false)) {
    // The extension keeps its dot, so ".Y2p" has four characters: index 1 is the letter, index 2
    // the port count, which is not looked at, and index 3 a lower-case "p". The project's own
    // ".kvx" fails at index 1.
    const std::string ext = std::filesystem::path(name).extension().string();
    if (ext.size() == 4 && (ext[1] == 'y' || ext[1] == 'Y') && ext[3] == 'p') files[name] = bytes;
  }
  return files;
}

class DialogResultsTest : public FrameHostTest {
protected:
  // The dialog handlers sit in program-wide objects that outlive the test, so one left installed
  // would answer a dialog of a later test. FmDialogTransl is replaced whole, which also drops the
  // text typed into it.
  void TearDown() override {
    FmEditShape.ShowMeshOptionsDialog = nullptr;
    FmEditShape.ShowReferencePlaneDialog = nullptr;
    FmEditShape.ShowMaterialDialog = nullptr;
    FmEditShape.ShowShapeDialog = nullptr;
    FmCircleDLG.ShowModal = nullptr;
    FmDialogTransl = TFmDialogTransl{};
    DataFormServices.ShowLayerDialog = nullptr;
    // Also cleared at the end of each row, but a failed ASSERT leaves the test before it gets
    // there.
    FmEditShape.pastingCond = false;
    FrameHostTest::TearDown();
  }
  std::string Folder(const std::string& name) const { return folder_.Path() + "/" + name; }
  // Opens a saved project as File > Open does, loading its results when it has some.
  void Open(const std::string& project) {
    // Queued before the click, because the question comes up inside it.
    dialogs_.QueueAnswer(mrOk); // "Load results from file?"
    // A failed ASSERT ends only this helper and the calling test goes on, so a caller that depends
    // on the results has to check for them itself.
    ASSERT_TRUE(ToolBOpenClick(project));
    dialogs_.Clear();
  }
};

TEST_F(DialogResultsTest, ADialogClosedWithoutAChangeKeepsTheResultsAndAChangeDropsThem) {
  // The reference: the example computed and saved with no dialog opened.
  std::filesystem::create_directory(Folder("base"));
  const std::string base = Folder("base/p.kvx");
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", base);
  ASSERT_EQ(FrameRunCommandLine({base}), 0);
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  // Later rows compare bytes with this copy, so the test relies on a run of the same structure
  // giving identical files each time.
  const FolderFiles reference = SavedTouchstone(Folder("base"));
  ASSERT_EQ(reference.size(), 4u); // raw, de-embedded and the two standards
  // The names the project file records are checked apart from the files in the folder, since
  // either could be right without the other.
  const std::set<std::string> names = NamedResultFiles(base);
  ASSERT_EQ(names.size(), 4u);
  // Kept as a number because FrequencyList is shared state that later rows load again.
  const std::size_t frequencies = FrequencyList.size();
  ASSERT_EQ(frequencies, 6u);

  const auto cancelTranslation = [](TFmDialogTransl& d) {
    d.BCancelClick();
    return d.ModalResult;
  };
  // Generic, so that one lambda serves both TResistDlg1 and TOKRightDlg. It goes through the
  // button's handler and returns the result set there, not a fixed code.
  const auto cancel = [](auto& dialog) {
    dialog.CancelBtnClick();
    return dialog.ModalResult;
  };
  const auto ok = [](TResistDlg1& d) {
    d.OKBtnClick();
    return d.ModalResult;
  };
  // An editor's command whose window answers as `answer` does.
  const auto answering = [](auto& window, void (TFmEditShape::*command)()) {
    // `window` is held by reference because it is a handler slot in the global FmEditShape, while
    // `answer` is copied because the lambdas written in the table are gone by the time the row
    // runs.
    return [&window, command](auto answer) {
      return std::function<void()>([&window, command, answer] {
        // The handler is installed only when the row runs, so building the table changes nothing
        // and each row replaces the answer of the one before.
        window = answer;
        (FmEditShape.*command)();
      });
    };
  };
  const auto meshOptions = answering(FmEditShape.ShowMeshOptionsDialog, &TFmEditShape::MeshOptions1Click);
  const auto planes =
      answering(FmEditShape.ShowReferencePlaneDialog, &TFmEditShape::SpecifydeEmbeddingplane1Click);
  const auto material = answering(FmEditShape.ShowMaterialDialog, &TFmEditShape::Resistivity1Click);
  const auto dimensions = answering(FmEditShape.ShowShapeDialog, &TFmEditShape::xdimension1Click);
  const auto circle = [](bool setCenter) {
    return [setCenter] {
      // Radius and centre are filled in either way, so the two circle rows differ in Set Center
      // alone.
      FmCircleDLG.ShowModal = [setCenter](TFmCircleDLG& d) {
        d.SetSetCenter(setCenter);
        d.ERadius.SetText("0.5");
        d.Ex.SetText("5");
        d.Ez.SetText("2");
        return static_cast<int>(mrOk);
      };
      ToolBAddCircleClick(FmEditShape);
    };
  };
  // The layer dialog answering as `answer` does, reached by `road`.
  const auto layerDialog = [](std::function<void()> road) {
    // The road is bound first and the answer later, so the same Cancel or OK can be tried on each
    // way into the dialog.
    return [road](std::function<int(TOKRightDlg&)> answer) {
      return std::function<void()>([road, answer] {
        DataFormServices.ShowLayerDialog = answer;
        road();
      });
    };
  };
  const auto fromPicture = layerDialog([] {
    // Drawn first, because the loop below looks up the layer's rectangle among the drawn items.
    DataForm.DrawDielectricStack();
    for (const TImageItem& item : DataForm.Picture.ImageItems)
      if (item.index == kSubstrate)
        DataForm.Image1MouseMove((item.rect.Left + item.rect.Right) / 2,
                                 (item.rect.Top + item.rect.Bottom) / 2);
    // The click carries no position: the layer is the one under the last mouse move, made to the
    // middle of its rectangle. Edges at 10 and 50, for example, give 30.
    DataForm.Image1Click();
  });
  const auto fromList = layerDialog([] {
    DataForm.DrawDielectricStack();
    const auto& list = DataForm.Picture.ListView1;
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.Layer == kSubstrate; });
    // The handler takes a position in the list, not a layer number, hence the search for the
    // entry.
    DataForm.ListView1Click(static_cast<int>(entry - list.begin()));
  });
  const auto currentLayer = layerDialog([] { FmEditShape.EditPropertiesofthecurrentlayer1Click(); });
  const auto addLayer = layerDialog([] { DataForm.BAddClick(); });
  const auto insertLayer = layerDialog([] { DataForm.BInsertClick(); });
  const auto layerOk = [](TOKRightDlg& d) {
    d.OKBtnClick();
    return d.ModalResult;
  };
  // The layer translation answering as `answer` does; its fields keep the last use's text.
  const auto translate = [](std::function<int(TFmDialogTransl&)> answer) {
    return std::function<void()>([answer] {
      FmDialogTransl.ShowModal = [answer](TFmDialogTransl& d) {
        // Without this reset the last row's shift of 0.1 would still be in the field when the
        // second pass reaches the Cancel and no-shift rows.
        d.Disx.UserEdit("0");
        d.Disz.UserEdit("0");
        d.CBCopy = false;
        return answer(d);
      };
      TranslateCopyMoveAllObjectsinlayer1Click(FmEditShape);
    });
  };
  // `changes` is the one expectation of a row: it decides the mark after the dialog, the files
  // after the save and the results after reopening.
  struct Row {
    const char* name;
    std::function<void()> road;
    bool changes;
  };
  const std::vector<Row> rows = {
      {"Mesh Options, Cancel", meshOptions([](TFmMeshOption& d) {
         d.Button2Click();
         return d.ModalResult;
       }),
       false},
      {"Mesh Options, OK", meshOptions([](TFmMeshOption& d) { return d.Button1Click() ? d.ModalResult : 2; }),
       false},
      {"Mesh Options, Apply to all objects",
       meshOptions([](TFmMeshOption& d) { return d.BapplyToAllClick() ? d.ModalResult : 2; }), false},
      {"Mesh Options, OK on a finer cell", meshOptions([](TFmMeshOption& d) {
         // Only the x cell is altered, so a change in one direction must be enough to drop the
         // results.
         d.Ex = "0.1";
         return d.Button1Click() ? d.ModalResult : 2;
       }),
       true},
      {"Specify de-Embedding plane, Cancel on both sides", planes(cancel), false},
      {"Specify de-Embedding plane, OK on the distance typed again", planes([ok](TResistDlg1& d) {
         // The modified flag is set although the value is the same, so the row fails if the flag
         // alone marks the results out of date.
         d.LocalModified = true; // the field typed over with the text it showed
         return ok(d);
       }),
       false},
      {"Specify de-Embedding plane, OK on another distance", planes([ok](TResistDlg1& d) {
         // The planes and the material share TResistDlg1, so here EResistivity holds the distance.
         // The flag is set by hand, as assigning the text does not go through typing.
         d.EResistivity = "1";
         d.LocalModified = true;
         return ok(d);
       }),
       true},
      {"Material, Cancel", material(cancel), false},
      {"Material, OK", material(ok), false},
      {"Material, OK on another resistivity", material([ok](TResistDlg1& d) {
         d.EResistivity = "1e-6";
         d.LocalModified = true;
         return ok(d);
       }),
       true},
      {"Dimension and Position, Cancel", dimensions([](TDLGBoxDim&) { return static_cast<int>(mrCancel); }),
       false},
      {"Dimension and Position, OK", dimensions([](TDLGBoxDim&) { return static_cast<int>(mrOk); }), false},
      {"Dimension and Position, OK on a narrower strip", dimensions([](TDLGBoxDim& d) {
         d.Eb.UserEdit("0.5");
         return static_cast<int>(mrOk);
       }),
       true},
      {"Add Circle, OK without Set Center (nothing placed yet)", circle(false), false},
      {"Add Circle, OK with Set Center", circle(true), true},
      {"Layer Parameters from the stack picture, Cancel", fromPicture(cancel), false},
      {"Layer Parameters from the stack picture, OK", fromPicture(layerOk), false},
      {"Layer Parameters from the layer list, OK", fromList(layerOk), false},
      {"Edit Properties of the current layer, OK", currentLayer(layerOk), false},
      {"Layer Parameters, OK on another permittivity", fromList([layerOk](TOKRightDlg& d) {
         // The example has 10.2 in this layer, so 9.8 is a real change.
         d.Eer1 = "9.8";
         return layerOk(d);
       }),
       true},
      {"Add new layer (bottom), Cancel", addLayer(cancel), false},
      {"Insert new layer, Cancel", insertLayer(cancel), false},
      {"Add new layer (bottom), OK", addLayer(layerOk), true},
      {"Translate/Move/Copy, Cancel", translate(cancelTranslation), false},
      {"Translate/Move/Copy, OK with no shift", translate([](TFmDialogTransl& d) {
         d.BOkClick();
         return d.ModalResult;
       }),
       false},
      {"Translate/Move/Copy, OK on a shift in z", translate([](TFmDialogTransl& d) {
         // Runs after `translate` has put "0" in both fields, so the shift is 0 in x and 0.1 in z.
         d.Disz.UserEdit("0.1");
         d.BOkClick();
         return d.ModalResult;
       }),
       true},
  };

  for (const bool reopened : {false, true}) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const Row& row = rows[r];
      SCOPED_TRACE(std::string(row.name) + (reopened ? ", results read back" : ", results of a run"));
      // A folder for each row and pass, such as "run0" and "open0", keeps one row's files from
      // being counted as another's.
      const std::string folder = Folder((reopened ? "open" : "run") + std::to_string(r));
      std::filesystem::create_directory(folder);
      // The same file name as the reference project, so that the result names can be compared
      // directly.
      const std::string project = folder + "/p.kvx";
      if (reopened) {
        // The whole folder is copied, because the project finds its results through the files it
        // names beside it.
        for (const auto& [name, bytes] : ReadFolder(Folder("base"), false))
          std::filesystem::copy_file(Folder("base/" + name), folder + "/" + name);
        Open(project);
        // Without loaded results, the rows that expect them to be dropped would pass without
        // testing anything.
        ASSERT_TRUE(ProjectResults.ResultsAvailable);
      } else {
        // Only the project file is copied, so any result file found later in this folder was
        // placed by this row's save.
        std::filesystem::copy_file(base, project);
        ASSERT_EQ(FrameRunCommandLine({project}), 0);
        ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
      }
      // Taken after the project is open and not used once the road has run, since the road may
      // change the list of shapes.
      TMyShape& strip = *ListaOggetti.at(0);
      // The position is relative to the shape, so half its width and height hits the middle. The
      // editor's shape commands need this selection.
      FmEditShape.OnClickDw({&strip}, true, false, strip.Width / 2, strip.Height / 2);
      ASSERT_EQ(FmEditShape.LastSelectedShape(), &strip);

      row.road();
      // Checked before the save, so a wrong mark shows up apart from what the save makes of it.
      EXPECT_EQ(ResultsOutOfDate(), row.changes);
      ASSERT_TRUE(Save2Click());
      if (row.changes) {
        EXPECT_TRUE(NamedResultFiles(project).empty());
        // Files read back stay beside the project, unnamed; a run's are never placed.
        if (!reopened) {
          EXPECT_TRUE(SavedTouchstone(folder).empty());
        }
      } else {
        EXPECT_EQ(NamedResultFiles(project), names);
        EXPECT_EQ(SavedTouchstone(folder), reference);
      }

      // Reopening reads the state back from disk, so the checks below do not rest on what the save
      // left in memory.
      Open(project);
      EXPECT_EQ(ProjectResults.ResultsAvailable, !row.changes);
      EXPECT_EQ(ResultFrequencyCount, row.changes ? 0 : static_cast<int>(frequencies));
      if (!row.changes) {
        EXPECT_EQ(FrequencyList.size(), frequencies);
      }
      FmEditShape.pastingCond = false; // a template left unplaced
    }
  }
}

} // namespace
} // namespace quelmar

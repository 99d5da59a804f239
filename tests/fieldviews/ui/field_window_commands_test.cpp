// The selector binding the field windows share: each user choice lands in its own model field
// and redraws once, a new level lists its slices first, and the model's choices show back. The
// drawing's gate without results warns the user who asked in a box, and only logs a refresh.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "fieldviews/field_window.h"
#include "fieldviews/ui/field_window_commands.h"
#include "frame/ui/picture_files.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "save_dialog_answer.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// One widget of every kind that TFieldSelectors names, so the tests can bind and show selectors
// without a field window. The combos and button groups are created with owner as parent, which
// deletes them; selectors only refers to them, so a Panel must outlive every use of its selectors.
struct Panel {
  QWidget owner;
  TFieldSelectors selectors;
  QComboBox* Combo() {
    auto* c = new QComboBox(&owner);
    c->addItems({"1", "2", "3"});
    return c;
  }
  QButtonGroup* Group(int buttons) {
    auto* g = new QButtonGroup(&owner);
    // The loop index becomes the button id, so button(1) is the second entry and a click reports
    // the same number that the checks compare.
    for (int i = 0; i < buttons; ++i)
      g->addButton(new QRadioButton(&owner), i);
    return g;
  }
  Panel() {
    selectors = {Combo(), Combo(), Combo(), Combo(), Combo(), Group(2), Group(3)};
    // Component gets one entry more than the other combos, which keep "1" to "3".
    selectors.Component->addItem("4");
  }
};

TEST(FieldDrawingGate, WithoutResultsTheUserIsWarnedInABoxAndARefreshOnlyLogs) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  const int count = ResultFrequencyCount;
  struct Case {
    int resultCount;
    bool runHasResults;
    TDrawCause cause;
    bool draws;
    bool box;
  };
  // Drawing needs both a non-zero result count and a run with results, so each is taken away in
  // turn, once per cause. For {0, true, User} the call returns false and shows one box with
  // nothing logged; the same state with Program shows no box and logs the warning.
  const Case cases[] = {
      {3, true, TDrawCause::User, true, false},  {3, true, TDrawCause::Program, true, false},
      {0, true, TDrawCause::User, false, true},  {0, true, TDrawCause::Program, false, false},
      {3, false, TDrawCause::User, false, true}, {3, false, TDrawCause::Program, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resultCount << " " << c.runHasResults << " " << int(c.cause));
    // Box texts and log lines pile up, so both are emptied for each case; a warning left from an
    // earlier row would otherwise count for this one.
    dialogs.Clear();
    FmEvents.Memo1.Lines.Clear();
    ResultFrequencyCount = c.resultCount;
    EXPECT_EQ(ResultsToDisplay(c.runHasResults, c.cause), c.draws);
    EXPECT_EQ(dialogs.Texts().size(), c.box ? 1u : 0u);
    const bool logged = FmEvents.Memo1.Lines.IndexOf(NoResultWarning) >= 0;
    EXPECT_EQ(logged, !c.draws && !c.box);
  }
  // The count and the dialog service are global. The service must be put back before dialogs goes
  // out of scope, or later tests would reach a destroyed object.
  ResultFrequencyCount = count;
  SetDialogService(previous);
}

TEST(FieldSelectors, EachChoiceLandsInItsFieldAndRedrawsOnce) {
  Panel panel;
  TFieldWindowModel model;
  TSolvedRunData run;
  run.NSubs = 4;
  run.NfyLayer = {0, 0, 3, 0}; // level 1 (layer 2) has three slices
  model.Run = TSolvedRun(run);
  model.CCLayerItems = {"1", "2"};
  int redraws = 0, listed = 0, display = -1;
  // The three callbacks only record: redraws counts drawings, listed counts slice listings, and
  // display keeps the id of the last display button, starting at -1, which no button has.
  BindFieldSelectors(
      &panel.owner, panel.selectors, model, [&] { ++redraws; }, [&] { ++listed; },
      [&](int id) { display = id; });
  // Qt emits activated for a user's choice only, not for setCurrentIndex, so it is emitted by
  // hand. This also makes choosing entry 0 count when the combo already stands there, as in the
  // component and level cases.
  const auto choose = [](QComboBox* c, int i) {
    c->setCurrentIndex(i);
    emit c->activated(i);
  };
  const struct {
    const char* what;
    std::function<void()> act;
    std::function<bool()> landed;
  } cases[] = {
      {"port", [&] { choose(panel.selectors.Port, 2); }, [&] { return model.ComboPortIndex == 2; }},
      {"frequency", [&] { choose(panel.selectors.Frequency, 1); },
       [&] { return model.CFrequency.Index == 1; }},
      {"slice", [&] { choose(panel.selectors.Slice, 2); }, [&] { return model.CNyLayerIndex == 2; }},
      {"component", [&] { choose(panel.selectors.Component, 0); },
       [&] { return model.CJcomp == TFieldComponent::Jx; }},
      {"termination", [&] { panel.selectors.Termination->button(1)->click(); },
       [&] { return model.GTermination == TTermination::Loads; }},
      {"display", [&] { panel.selectors.Display->button(2)->click(); },
       [&] { return model.RadioAnimate == TFieldDisplay::Time && display == 2; }},
      {"level", [&] { choose(panel.selectors.Level, 0); },
       [&] {
         // The slice case before left CNyLayerIndex at 2, so the 0 here shows that a new level
         // resets the slice. Level entry 0 is layer 2, whose count of 3 gives the items "1" to
         // "3".
         return model.CCLayerIndex == 0 && model.CNyLayerItems == std::vector<std::string>{"1", "2", "3"} &&
                model.CNyLayerIndex == 0 && listed == 1;
       }},
  };
  for (const auto& c : cases) {
    // The model and counters carry over between cases, so the redraw is measured as a difference.
    // A binding that also drew on currentIndexChanged would add two for a choice that moves the
    // combo.
    const int before = redraws;
    c.act();
    EXPECT_TRUE(c.landed()) << c.what;
    EXPECT_EQ(redraws, before + 1) << c.what;
  }
  EXPECT_EQ(listed, 1); // only the level lists slices
}

TEST(FieldSelectors, ShowTheModelsChoicesAndTheTerminationsState) {
  Panel panel;
  TFieldWindowModel model;
  model.ComboPortItems = {"1", "2"};
  model.ComboPortIndex = 1;
  model.CNyLayerItems = {"1", "2", "3", "4"};
  model.CNyLayerIndex = 3;
  model.CJcomp = TFieldComponent::Jz;
  model.GTermination = TTermination::Loads;
  model.GTerminationEnabled = false;
  model.RadioAnimate = TFieldDisplay::OverPhase;
  ShowFieldSelectors(panel.selectors, model);
  EXPECT_EQ(panel.selectors.Port->count(), 2);
  EXPECT_EQ(panel.selectors.Port->currentIndex(), 1);
  EXPECT_EQ(panel.selectors.Slice->count(), 4);
  EXPECT_EQ(panel.selectors.Slice->currentIndex(), 3);
  // The model has no frequencies, so the three entries the Panel put in must be gone: showing
  // replaces a combo's items, it does not add to them.
  EXPECT_EQ(panel.selectors.Frequency->count(), 0);
  EXPECT_EQ(panel.selectors.Component->currentIndex(), 2);
  EXPECT_TRUE(panel.selectors.Termination->button(1)->isChecked());
  EXPECT_FALSE(panel.selectors.Termination->button(0)->isEnabled());
  EXPECT_FALSE(panel.selectors.Termination->button(1)->isEnabled());
  EXPECT_TRUE(panel.selectors.Display->button(0)->isChecked());

  // A window without a time entry shows the time display on its last entry.
  TFieldSelectors twoModes = panel.selectors;
  // The copy still refers to the panel's other widgets; only Display is replaced, by a group with
  // ids 0 and 1. Time, button 2 of the full group, must therefore land on button 1.
  twoModes.Display = panel.Group(2);
  model.RadioAnimate = TFieldDisplay::Time;
  ShowFieldSelectors(twoModes, model);
  EXPECT_TRUE(twoModes.Display->button(1)->isChecked());
}

// Reads the bytes unchanged, without line-end translation. A file that cannot be opened gives an
// empty text, which differs from the "old" the test expects.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The field windows' "Save View" and "Export Matrix" ask before replacing a file with the
// program's own question, never Qt's: Cancel keeps the file, OK replaces it, and a name typed
// without an extension is asked about with the one it gets.
TEST(FieldWindowFiles, SavingOverAFileAsksTheProgramsQuestion) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    TempFolder folder;
    // The matrix name ends in capital TXT because that is the extension handed to AskSaveFileName
    // below, and the names are compared exactly.
    const std::string view = folder.Path("view.png"), matrix = folder.Path("currents.TXT");
    for (const std::string& path : {view, matrix})
      std::ofstream(path) << "old";
    // Qt's own question would show over the file dialog: counted, refused, and the file dialog
    // cancelled with it.
    std::vector<std::string> qtBoxes;
    // The save calls block in a modal dialog, so the check runs from a timer, which keeps firing
    // inside the dialog's own event loop.
    QTimer qtBox;
    QObject::connect(&qtBox, &QTimer::timeout, [&qtBoxes] {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          qtBoxes.push_back(box->text().toStdString());
          box->reject();
          // The file dialog's reject is queued so that the message box can return from its own
          // event loop first.
          if (auto* dialog = qobject_cast<QFileDialog*>(box->parentWidget()))
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    });
    qtBox.start(10);
    QWidget owner;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);

    dialogs.QueueAnswer(mrCancel);
    {
      // The named object lives to the end of the block and so spans the blocking save call; a
      // discarded temporary would be gone before the dialog opened.
      const auto answer = AnswerSaveDialog(QString::fromStdString(view));
      SavePictureToFile(&owner, picture, "Save View");
    }
    EXPECT_EQ(FileText(view), "old");
    dialogs.QueueAnswer(mrOk);
    {
      const auto answer = AnswerSaveDialog(QString::fromStdString(view));
      SavePictureToFile(&owner, picture, "Save View");
    }
    // The file held the text "old", which loads as a null image of size 0 x 0, so a size of 40 x
    // 30 shows that the picture replaced it.
    EXPECT_EQ(QImage(QString::fromStdString(view)).size(), picture.size());

    dialogs.QueueAnswer(mrOk);
    QString chosen;
    {
      const auto answer = AnswerSaveDialog(QString::fromStdString(folder.Path("currents")));
      chosen = AskSaveFileName(&owner, "Export matrix", QString::fromStdString(folder.Path("")),
                               "Text (*.txt *.TXT);;All files (*.*)", nullptr, "TXT");
    }
    // AskSaveFileName gives back the path: the typed "currents" comes out as "currents.TXT".
    EXPECT_EQ(chosen.toStdString(), matrix);

    const std::string question = " does exist: overwrite? ";
    // Texts are not cleared between the saves, so the list also proves the number and order of
    // questions: one for the cancelled save, one for the confirmed save, one for the matrix.
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"File " + view + question, "File " + view + question,
                                                         "File " + matrix + question}));
    EXPECT_EQ(qtBoxes, std::vector<std::string>{});
  }
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar

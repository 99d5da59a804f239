// The preferences window ("Preferences") over FmPreferences and its handlers: tabs "Editor",
// "Computation" and "Mesh", and "Ok". The style list holds the program's start style and the
// styles Qt offers; "Apply Syle" switches the whole application to the chosen one for the rest
// of the session.
#pragma once

#include <QDialog>

namespace quelmar {

class ModelBinding;

class PreferencesWindow : public QDialog {
public:
  explicit PreferencesWindow(QWidget* parent = nullptr);

  // Re-reads the models, after the preferences file was read for instance.
  void Pull();

private:
  QWidget* EditorTab();
  QWidget* ComputationTab();
  QWidget* MeshTab();

  ModelBinding* binding_ = nullptr;
};

} // namespace quelmar

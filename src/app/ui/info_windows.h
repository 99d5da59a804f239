// The Qt faces of the information windows (models in app/info_windows.h and
// app/description_window.h): the About box, the new-version dialog, the system information, the
// quick calculator, the project description (an MDI child), the splash and the start-up
// information window. Links go to the desktop only when the model says they may be opened.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QTextEdit;
class QCheckBox;

namespace quelmar {

class ModelBinding;
class WindowFrame;

// Hands a link to the desktop; nothing for an empty (refused) link.
void OpenLink(const std::string& link);

class AboutBoxWindow : public QDialog {
public:
  explicit AboutBoxWindow(QWidget* parent = nullptr);
};

class DialogDownloadWindow : public QDialog {
public:
  explicit DialogDownloadWindow(QWidget* parent = nullptr);
  // The update check's findings, then exec().
  void Show(const std::string& full, const std::string& exe, const std::string& information,
            bool programOnly);

private:
  ModelBinding* binding_;
};

class SysInfoWindow : public QWidget {
public:
  explicit SysInfoWindow(QWidget* parent = nullptr);

protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  ModelBinding* binding_;
};

class CalculatorWindow : public QWidget {
public:
  explicit CalculatorWindow(QWidget* parent = nullptr);
  std::function<void(bool visible)> VisibilityChanged;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  ModelBinding* binding_;
  QPlainTextEdit* expressions_;
};

class DescriptionWindow : public QWidget {
public:
  explicit DescriptionWindow(QWidget* parent = nullptr);
  QTextEdit* Editor() const { return edit_; }
  void Print1Click();
  void Font1Click();
  void Pull();

private:
  QTextEdit* edit_;
  bool pulling_ = false;
};

class SplashWindow : public QWidget {
public:
  SplashWindow();
};

class StartupInfoDialog : public QDialog {
public:
  explicit StartupInfoDialog(QWidget* parent = nullptr);

private:
  QCheckBox* dontShow_;
};

// Registers the long-lived windows and their commands: "SystemInfo1", "Projectdescription1",
// "ShowCalculator1", "About2".
void InstallInfoWindows(WindowFrame& frame);

// The splash for its time, then the start-up information window when the plan asks for them.
void ShowStartupWindows(bool splash, bool startupInfo);

} // namespace quelmar

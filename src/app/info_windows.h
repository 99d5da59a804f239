// The windows that inform rather than edit: the splash, the start-up information window, the About
// box, the new-version dialog, the system information and the quick calculator. Models only (no
// Qt); memory figures are bytes read from /proc and shown in whole Mb and Kb (remainder dropped).
// Handlers throw std::exception-derived errors: the calculator the parser's own message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine_memory.h"
#include "platform/version.h"

namespace quelmar {

inline constexpr const char* ProgramBitsText = sizeof(void*) == 8 ? "64 bit version" : "32 bit version";

// Whether a link a label shows may be handed to the desktop to open: only web pages and mail
// messages, never a local file, a program or another scheme's handler.
bool IsOpenableLink(const std::string& url);

// "SplashForm": the start picture with the version, shown while the windows are made.
struct TSplashForm {
  std::string Label1 = std::string("Ver ") + ProgramVersionText;
  std::string labbit = ProgramBitsText;
  bool Timer1Enabled = true;
  static constexpr int Timer1Interval = 3000; // [ms]
  void Timer1Timer() { Timer1Enabled = false; }
};

// The optional file whose rich text replaces the built-in start-up notice, and its size cap.
inline constexpr const char* StartupNoticeFile = "StartupNotice.html";
inline constexpr std::uint64_t StartupNoticeMaxBytes = 256 * 1024; // [B]

// "Information": the start-up notice. "Do not show any more" leaves the marker file whose
// existence keeps the window away at later starts.
struct TFmInfo {
  bool cbDontShow = false;
  bool cbDontShowVisible = true;
  // The notice's rich text (HTML) from the optional file, and the folder it was read from (the
  // only place its pictures are taken from); both empty: the built-in notice.
  std::string RichEdit1, RichEdit1Folder;
  // Reads StartupNoticeFile from the config folder, else from beside the program. Only a regular
  // file of at most StartupNoticeMaxBytes replaces the built-in notice.
  void FormCreate();
  // Creates the marker when asked; returns 0 or the I/O result code of the failed creation.
  int BokClick();
};

// "About".
struct TAboutBox {
  std::string ProductName = ProductNameText;
  std::string Version = std::string("Version ") + ProgramVersionText;
  std::string labbit = ProgramBitsText;
  std::string URL = MakerHomePage;
  std::string email = MakerSupportMail;
  // The link each label opens; empty when it is not one a desktop may be asked to open.
  std::string URLClick() const;
  std::string emailClick() const;
};

// "Brenvik: new version available": the update check fills the three links.
struct TDialogDownload {
  std::string LabDownloadFull, LabDownloadExe, LabInformation;
  bool ProgramOnlyVisible = true; // LabInfoExe with LabDownloadExe
  // The label's text when it may be opened, else empty.
  static std::string LinkToOpen(const std::string& label);
};

// "System Info".
struct TFmSysInfo {
  std::string LabSize, Labphysfremem, LabFreevirtmem, LabTotPhysmem, labtotvirtmem;
  // Each activation: the memory status and the editor's estimate of the main matrices [B].
  void FormActivate(const MemoryStatus& memory, std::uint64_t matrixBytes);
  // The live figures: /proc and the estimate of the current structure (which meshes it).
  void FormActivate();
};
extern TFmSysInfo FmSysInfo;

// "Calculator": one expression a line, evaluated with the project's variables.
struct TFmCalculator {
  std::string MemoExpression;          // lines as typed, "\n" between them
  std::vector<std::string> MemoResult; // one value a line
  bool Visible = false;
  std::function<void()> Changed;
  // Leaving the expressions, and "Evaluate Expressions": results of the lines before a
  // rejected one stay, the parser's error propagates, the rest are not evaluated.
  void MemoExpressionExit();
};
extern TFmCalculator FmCalculator;

} // namespace quelmar

// Fetching the update check's version file over Qt Network: HTTPS only, with the request headers
// the maker's server expects, a time-out, a cap on the reply's size and no redirect to a less safe
// address. Runs a local event loop until the reply ends; the reply is judged by
// EvaluateUpdateReply. CheckForUpdates is the user's command: it fetches from the address of the
// preferences and shows the outcome (the new-version dialog through the installed hook, else a
// message box with the links as plain text).
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

#include "editor/update_check.h"

class QWidget;

namespace quelmar {

struct TUpdateFetchOptions {
  QUrl Address{QString::fromLatin1(DefaultUpdateAddress)};
  int TimeoutMs = 15000;
  qint64 MaxBytes = 64 * 1024; // a version line and three links
  // Tests serve the file from 127.0.0.1 over plain HTTP; nothing else may lift the HTTPS rule.
  bool AllowLoopbackHttp = false;
};

TUpdateCheckResult FetchUpdateInformation(const TUpdateFetchOptions& options);

// Shows a new version; i43's new-version dialog installs itself here. Unset: a message box.
extern std::function<void(QWidget*, const TUpdateCheckResult&)> ShowNewVersionHook;

// "Ch&eck out for updates": only ever run because the user asked.
void CheckForUpdates(QWidget* parent);

} // namespace quelmar

/*
 * Downloads the version file and reports to the user what it says. CheckForUpdates chooses the
 * address, FetchUpdateInformation waits for the reply and turns failures of address, transfer or
 * size into a Failed result, and the outcome then selects a message box or the installed hook. The
 * waiting runs a local event loop, so other events of the program are still handled before the
 * call returns.
 */
#include "editor/ui/update_fetch.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "project/preferences.h"

namespace quelmar {

std::function<void(QWidget*, const TUpdateCheckResult&)> ShowNewVersionHook;

namespace {

// The host must be a literal address such as 127.0.0.1. QHostAddress does not look up names, so
// "localhost" is not accepted.
bool LoopbackHttp(const QUrl& url) {
  return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

} // namespace

TUpdateCheckResult FetchUpdateInformation(const TUpdateFetchOptions& options) {
  const QUrl& url = options.Address;
  if (!url.isValid() || url.host().isEmpty()) return UpdateCheckFailed("(no valid address)");
  if (url.scheme() != QLatin1String("https") && !(options.AllowLoopbackHttp && LoopbackHttp(url)))
    return UpdateCheckFailed("(only https addresses are used: " + url.toString().toStdString() + ")");

  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "text/html, */*");
  request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(options.TimeoutMs);
  QNetworkReply* reply = manager.get(request);
  bool tooLarge = false;
  QEventLoop loop;
  // The total is -1 while the length is unknown, so the received count is tested as well. With the
  // default limit of 65536, an announced length of 70000 stops the transfer at the first progress
  // signal. abort() also makes the reply finish, which ends the loop.
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
    if (received > options.MaxBytes || total > options.MaxBytes) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer time-out covers a silent server; this one also ends a trickling one.
  QTimer::singleShot(options.TimeoutMs + 1000, &loop, [&] { reply->abort(); });
  // If the reply has already finished, its quit has passed and would not end a loop started
  // afterwards.
  if (!reply->isFinished()) loop.exec();

  TUpdateCheckResult result;
  // Tested first because the abort for size also gives OperationCanceledError, which would
  // otherwise be reported as a time-out.
  if (tooLarge)
    result = UpdateCheckFailed("(the reply is larger than " + std::to_string(options.MaxBytes) + " bytes)");
  else if (reply->error() == QNetworkReply::OperationCanceledError ||
           reply->error() == QNetworkReply::TimeoutError)
    result = UpdateCheckFailed("(no reply in time)");
  else if (reply->error() != QNetworkReply::NoError)
    result = UpdateCheckFailed(reply->errorString().toStdString());
  else {
    // The size is checked again on the complete body, so the limit does not depend on a progress
    // signal having arrived.
    const QByteArray body = reply->readAll();
    result =
        body.size() > options.MaxBytes
            ? UpdateCheckFailed("(the reply is larger than " + std::to_string(options.MaxBytes) + " bytes)")
            : EvaluateUpdateReply(body.toStdString());
  }
  reply->deleteLater();
  return result;
}

void CheckForUpdates(QWidget* parent) {
  TUpdateFetchOptions options;
  // An empty preference leaves the default address of TUpdateFetchOptions in place.
  if (!PreferenceValues.UpdateAddress.empty())
    options.Address = QUrl(QString::fromStdString(PreferenceValues.UpdateAddress));
  const TUpdateCheckResult result = FetchUpdateInformation(options);
  switch (result.Outcome) {
  case TUpdateOutcome::UpToDate:
    QMessageBox::information(parent, QString(), QString::fromStdString(result.Message));
    return;
  case TUpdateOutcome::Failed:
    QMessageBox::critical(parent, QString(), QString::fromStdString(result.Message));
    return;
  case TUpdateOutcome::NewVersion:
    break;
  }
  // An installed hook takes over the whole display, so the text below is not built.
  if (ShowNewVersionHook) {
    ShowNewVersionHook(parent, result);
    return;
  }
  // Without the new-version dialog: the links as plain text, never opened from here.
  QString text = QStringLiteral("A newer version is available: %1\n%2")
                     .arg(QString::fromStdString(result.Reply.Version),
                          QString::fromStdString(result.Reply.FullDownload));
  // Each piece is filled in before it is appended, so a "%1" inside text from the reply is not
  // taken for a placeholder.
  if (result.OfferProgramFile)
    text += QStringLiteral("\nAlternatively you can download and replace only the main exe file from\n%1")
                .arg(QString::fromStdString(result.Reply.ProgramDownload));
  text += QStringLiteral("\n%1").arg(QString::fromStdString(result.Reply.Information));
  QMessageBox::information(parent, QString(), text);
}

} // namespace quelmar

// The update check against a version file served on 127.0.0.1 over plain HTTP (allowed for
// loopback only in these tests): each reply the server can give, a server that never answers,
// one that sends far too much, and the refusal of plain HTTP in normal use.
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "editor/ui/update_fetch.h"

namespace quelmar {
namespace {

// Runs in the test's own thread, so its handlers only fire while the fetch under test lets Qt
// process events. The port is left to the system, which keeps tests from colliding on a fixed one,
// and what a client sends is kept for the tests to inspect.
class VersionServer {
public:
  enum class Mode { Answer, Silent, Flood };
  VersionServer(Mode mode, QByteArray body) : mode_(mode), body_(std::move(body)) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = server_.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        request_ += socket->readAll();
        // A request may arrive in pieces, so nothing is sent before the blank line that ends its
        // headers. Silent stops here too, after recording the request, and leaves the connection
        // open: only the client's timeout can end that fetch.
        if (!request_.contains("\r\n\r\n") || mode_ == Mode::Silent) return;
        // 4 << 20 is 4,194,304 bytes.
        const QByteArray body = mode_ == Mode::Flood ? QByteArray(4 << 20, 'x') : body_;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n");
        // Flood announces no length, so the client cannot refuse the body from its headers and has
        // to notice the excess while receiving.
        if (mode_ != Mode::Flood)
          socket->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n");
        socket->write("\r\n" + body);
        // Closes only after the pending bytes are written; without a length, the close is also
        // what ends the body.
        socket->disconnectFromHost();
      });
    });
  }
  QUrl Url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/files/verinfoorlix.txt").arg(server_.serverPort()));
  }
  const QByteArray& Request() const { return request_; }

private:
  Mode mode_;
  QByteArray body_;
  QByteArray request_;
  // Declared last and so destroyed first: the sockets it owns go with it, while the members their
  // handlers use still exist.
  QTcpServer server_;
};

TUpdateCheckResult Fetch(const VersionServer& server, int timeoutMs = 5000) {
  TUpdateFetchOptions options;
  options.Address = server.Url();
  options.AllowLoopbackHttp = true;
  options.TimeoutMs = timeoutMs;
  return FetchUpdateInformation(options);
}

TEST(UpdateFetch, RepliesOfTheServerAreJudgedByVersion) {
  struct Case {
    const char* body;
    TUpdateOutcome outcome;
  };
  // The expected outcomes hold for a program version from 12.1.4 up to, but not including, 12.2.0.
  const Case cases[] = {{"12.2.0 https://q/full https://q/exe Faster solver", TUpdateOutcome::NewVersion},
                        {"12.1.4 https://q/full https://q/exe Nothing new", TUpdateOutcome::UpToDate},
                        {"12.0.9 https://q/full https://q/exe Old", TUpdateOutcome::UpToDate},
                        {"<html>Please sign in</html>", TUpdateOutcome::Failed}};
  for (const Case& c : cases) {
    VersionServer server(VersionServer::Mode::Answer, c.body);
    const TUpdateCheckResult r = Fetch(server);
    EXPECT_EQ(r.Outcome, c.outcome) << c.body << " " << r.Message;
    EXPECT_TRUE(server.Request().startsWith("GET /files/verinfoorlix.txt ")) << server.Request().constData();
    EXPECT_TRUE(server.Request().contains("User-Agent: Mozilla/3.0 (compatible; Indy Library)"));
  }
}

TEST(UpdateFetch, ASilentOrFloodingServerEndsInAFailure) {
  VersionServer silent(VersionServer::Mode::Silent, {});
  // 300 ms instead of the default 5000 keeps the wait for the timeout short.
  const TUpdateCheckResult late = Fetch(silent, 300);
  EXPECT_EQ(late.Outcome, TUpdateOutcome::Failed);
  EXPECT_EQ(late.Message.rfind(UpdateFailedText, 0), 0u);

  VersionServer flood(VersionServer::Mode::Flood, {});
  const TUpdateCheckResult big = Fetch(flood);
  EXPECT_EQ(big.Outcome, TUpdateOutcome::Failed);
  // The message tells the size limit apart from other failures, such as a timeout.
  EXPECT_NE(big.Message.find("larger than"), std::string::npos) << big.Message;
}

TEST(UpdateFetch, PlainHttpIsRefusedWithoutAnyRequest) {
  VersionServer server(VersionServer::Mode::Answer, "13.0 a b c");
  TUpdateFetchOptions options;
  // AllowLoopbackHttp keeps its default here. The served 13.0 is a newer version, so a fetch that
  // went through would not look like the expected failure.
  options.Address = server.Url();
  const TUpdateCheckResult r = FetchUpdateInformation(options);
  EXPECT_EQ(r.Outcome, TUpdateOutcome::Failed);
  EXPECT_NE(r.Message.find("only https"), std::string::npos);
  EXPECT_TRUE(server.Request().isEmpty());
  options.Address = QUrl("http://www.quelmar.org/files/verinfoorlix.txt");
  options.AllowLoopbackHttp = true; // still not for a remote host
  EXPECT_EQ(FetchUpdateInformation(options).Outcome, TUpdateOutcome::Failed);
}

} // namespace
} // namespace quelmar

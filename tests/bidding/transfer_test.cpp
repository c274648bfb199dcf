// The transfer component's bounds, connections and proxies, against the simulator's faulty
// connections and a proxy of the test's own.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "app/vberror.h"
#include "bidding/bidoutcome.h"
#include "bidding/inet.h"
#include "bidding/proxyrules.h"
#include "support/rawserver.h"
#include "support/simserver.h"
#include "timesync/timepage.h"

namespace {

const QString kStep1 = "MfcISAPICommand=MakeBid&item=42&quant=1&maxbid=9";

sim::Config site(const char* fault = "") {
  sim::Config config;
  sim::Item item;
  item.id = "42";
  item.endMs = sim::nowMs() + 600000;
  config.items.push_back(item);
  config.faultStep = *fault ? 1 : 0;
  config.fault = fault;
  return config;
}

struct Ending {
  TransferEnd end;
  bool sent;
  qint64 ms;
};

Ending post(Inet& inet, const QString& url, const TransferLimits& limits = {}) {
  QElapsedTimer took;
  took.start();
  inet.Execute(url, "POST", kStep1, "Content-Type: application/x-www-form-urlencoded\r\n", limits);
  inet.waitWhileExecuting();
  return {inet.ended(), inet.requestSent(), took.elapsed()};
}

// Sets environment variables for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, QString>> values) {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"}) {
      m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      qunsetenv(name);
    }
    for (const auto& [name, value] : values) qputenv(name, value.toUtf8());
  }
  ~ScopedEnvironment() {
    for (const auto& s : m_saved) s.set ? qputenv(s.name, s.value) : qunsetenv(s.name);
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool set;
  };
  QList<Saved> m_saved;
};

// An https site on loopback (a certificate for 127.0.0.1 that the process trusts while it
// lives): counts the connections that begin their TLS handshake and answers every request with
// "hallo", keeping the connection.
class TlsSite {
 public:
  TlsSite() : m_trusted(QSslConfiguration::defaultConfiguration()) {
    const QString dir = QStringLiteral(GF_SOURCE_DIR "/tests/bidding/tls/");
    QFile keyFile(dir + "key.pem");
    keyFile.open(QIODevice::ReadOnly);
    const auto certificates = QSslCertificate::fromPath(dir + "cert.pem");
    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificateChain(certificates);
    server.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    m_server.setSslConfiguration(server);
    QSslConfiguration client = m_trusted;
    client.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(client);
    QObject::connect(&m_server, &QSslServer::startedEncryptionHandshake, [this] { ++connections; });
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          socket->setProperty("request",
                              socket->property("request").toByteArray() + socket->readAll());
          const QByteArray request = socket->property("request").toByteArray();
          const qsizetype headerEnd = request.indexOf("\r\n\r\n");
          const qsizetype length = request.mid(request.toLower().indexOf("content-length:") + 15, 8)
                                       .trimmed()
                                       .split('\r')
                                       .value(0)
                                       .toLongLong();
          if (headerEnd < 0 || request.size() < headerEnd + 4 + length) return;
          socket->setProperty("request", QByteArray());
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhallo");
        });
      }
    });
    m_server.listen(QHostAddress::LocalHost);
  }
  ~TlsSite() { QSslConfiguration::setDefaultConfiguration(m_trusted); }
  QString url() const {
    return QString("https://127.0.0.1:%1/ws/eBayISAPI.dll").arg(m_server.serverPort());
  }
  int connections = 0;

 private:
  QSslConfiguration m_trusted;
  QSslServer m_server;
};

}  // namespace

// A connection that stays silent is given up after the silence limit; one that trickles a byte
// a second keeps it off and ends at its lifetime instead; a reset one fails at once with the
// reason; without bounds of its own a transfer ends at the component's time-out. Whether the
// request went out tells a connection refused (nothing sent) from one that hung.
TEST(TransferLimits, aTransferEndsAtItsBoundAndSaysWhy) {
  const struct {
    const char* fault;
    TransferLimits limits;
    TransferEnd end;
    bool sent;
    qint64 fromMs, toMs;
  } cases[] = {
      {"", {500, 1000}, TransferEnd::Completed, true, 0, 400},
      {"hang", {500, 0}, TransferEnd::Silent, true, 450, 1400},
      {"trickle", {1500, 2600}, TransferEnd::LifetimeOver, true, 2500, 3500},
      {"hang", {0, 0}, TransferEnd::TimedOut, true, 250, 1200},  // the component's 300 ms
      {"reset", {3000, 0}, TransferEnd::Failed, true, 0, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    SimServer server(site(c.fault));
    Inet inet;
    inet.setTimeoutMs(c.limits.silenceMs == 0 ? 300 : 60000);
    const Ending e = post(inet, server.baseUrl() + "/ws/eBayISAPI.dll", c.limits);
    EXPECT_EQ(e.end, c.end);
    EXPECT_EQ(e.sent, c.sent);
    EXPECT_GE(e.ms, c.fromMs);
    EXPECT_LE(e.ms, c.toMs);
    EXPECT_FALSE(inet.StillExecuting());
    if (c.end == TransferEnd::Failed) {
      EXPECT_EQ(inet.failureText(), "Verbindung von der Gegenstelle getrennt");
    } else if (c.end != TransferEnd::Completed) {
      EXPECT_TRUE(inet.GetChunk(1024).isEmpty());  // nothing of an abandoned body is kept
    }
  }
  // Nobody listens: refused before anything went out.
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost);
  const quint16 port = closed.serverPort();
  closed.close();
  Inet inet;
  const Ending e = post(inet, QString("http://127.0.0.1:%1/").arg(port), {3000, 0});
  EXPECT_EQ(e.end, TransferEnd::Failed);
  EXPECT_FALSE(e.sent);
  EXPECT_EQ(inet.failureText(), "Verbindung abgelehnt");
}

// Requests share a kept-alive connection until a fresh one is asked for; the request that
// stalled on the first connection (whose answer the site holds back for good, so nothing else
// could be answered there) is answered on the fresh one.
TEST(TransferConnections, aFreshConnectionIsOpenedOnlyWhenAsked) {
  SimServer server(site("hang-once"));
  const QString url = server.baseUrl() + "/ws/eBayISAPI.dll";
  Inet inet;
  EXPECT_EQ(post(inet, url, {300, 0}).end, TransferEnd::Silent);
  inet.openFreshConnection();
  EXPECT_EQ(post(inet, url, {1000, 0}).end, TransferEnd::Completed);
  EXPECT_EQ(post(inet, url, {1000, 0}).end, TransferEnd::Completed);
  inet.openFreshConnection();
  EXPECT_EQ(post(inet, url, {1000, 0}).end, TransferEnd::Completed);
  QList<int> ports;  // of the answered requests; the held one is logged only when answered
  for (const QJsonObject& r : server.requests()) ports.append(r["client_port"].toInt());
  ASSERT_EQ(ports.size(), 3);
  EXPECT_EQ(ports[1], ports[0]);
  EXPECT_NE(ports[2], ports[1]);
}

TEST(ProxyRules, theEnvironmentNamesTheProxyOfEachUrl) {
  using proxyrules::Proxy;
  const Proxy proxy{Proxy::Http, "proxy.firma.de", 3128, "", ""};
  const struct {
    QString url;
    QMap<QString, QString> env;
    std::optional<Proxy> expected;
  } cases[] = {
      {"http://offer.ebay.com/x", {{"http_proxy", "http://proxy.firma.de:3128"}}, proxy},
      {"http://offer.ebay.com/x", {{"http_proxy", "proxy.firma.de:3128/"}}, proxy},
      {"http://offer.ebay.com/x", {{"HTTP_PROXY", "proxy.firma.de:3128"}}, std::nullopt},
      {"http://offer.ebay.com/x", {{"https_proxy", "proxy.firma.de:3128"}}, std::nullopt},
      {"https://offer.ebay.com/x", {{"HTTPS_PROXY", "proxy.firma.de:3128"}}, proxy},
      {"https://offer.ebay.com/x",
       {{"https_proxy", "proxy.firma.de:3128"}, {"HTTPS_PROXY", "x:1"}},
       proxy},
      {"http://offer.ebay.com/x",
       {{"http_proxy", "socks5h://anna:g%40heim@socks.firma.de"}},
       Proxy{Proxy::Socks5, "socks.firma.de", 1080, "anna", "g@heim"}},
      {"http://offer.ebay.com/x", {{"http_proxy", "ftp://proxy.firma.de"}}, std::nullopt},
      {"http://offer.ebay.com/x", {{"http_proxy", "http://proxy.firma.de:99999"}}, std::nullopt},
      {"http://offer.ebay.com/x", {{"http_proxy", "http://proxy.firma.de/pfad"}}, std::nullopt},
      {"http://127.0.0.1:8080/x", {{"http_proxy", "proxy.firma.de:3128"}}, std::nullopt},
      {"http://localhost/x", {{"http_proxy", "proxy.firma.de:3128"}}, std::nullopt},
      {"http://[::1]/x", {{"http_proxy", "proxy.firma.de:3128"}}, std::nullopt},
      {"http://offer.ebay.com/x",
       {{"http_proxy", "proxy.firma.de:3128"}, {"no_proxy", "intern, .ebay.com"}},
       std::nullopt},
      {"http://offer.ebay.com/x",
       {{"http_proxy", "proxy.firma.de:3128"}, {"NO_PROXY", "*"}},
       std::nullopt},
      {"http://offer.ebay.com/x",
       {{"http_proxy", "proxy.firma.de:3128"}, {"no_proxy", "ay.com"}},
       proxy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.toStdString() + " " + c.env.keys().join(",").toStdString());
    const auto env = [&](const char* name) { return c.env.value(QString::fromLatin1(name)); };
    EXPECT_EQ(proxyrules::proxyFor(QUrl(c.url), env), c.expected);
  }

  const struct {
    QString host;
    int port;
    QString noProxy;
    bool bypassed;
  } lists[] = {
      {"offer.ebay.com", 80, "ebay.com", true},
      {"offer.ebay.com", 80, "*.ebay.com", true},
      {"ebay.com", 80, ".ebay.com", true},
      {"notebay.com", 80, "ebay.com", false},
      {"offer.ebay.com", 80, "ebay.com:8080", false},
      {"offer.ebay.com", 8080, "ebay.com:8080", true},
      {"10.1.2.3", 80, "10.0.0.0/8", true},
      {"11.1.2.3", 80, "10.0.0.0/8", false},
      {"192.168.0.5", 80, "192.168.0.5", true},
      {"fd00::5", 80, "[fd00::5]:80", true},
      {"fd00::5", 80, "fd00::/8", true},
      {"OFFER.ebay.com", 80, "EBAY.COM", true},
      {"offer.ebay.com", 80, "", false},
      {"offer.ebay.com", 80, " , ", false},
  };
  for (const auto& l : lists)
    EXPECT_EQ(proxyrules::bypassed(l.host, l.port, l.noProxy), l.bypassed)
        << l.host.toStdString() << " " << l.noProxy.toStdString();
}

// The component goes through the proxy the environment names (CONNECT for https), and
// straight to a host no_proxy names.
TEST(ProxyRules, theTransferComponentGoesThroughTheNamedProxy) {
  RawServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhallo");
  ASSERT_TRUE(proxy.listen());
  {
    ScopedEnvironment env({{"http_proxy", "http://" + proxy.hostPort()}});
    Inet inet;
    inet.Execute("http://auktion.example/ws/eBayISAPI.dll?TimeShow");
    inet.waitWhileExecuting();
    EXPECT_EQ(inet.ended(), TransferEnd::Completed);
    EXPECT_EQ(inet.GetChunk(1024), "hallo");
  }
  {
    ScopedEnvironment env({{"https_proxy", proxy.hostPort()}});
    Inet inet;
    inet.Execute("https://auktion.example/", {}, {}, {}, {0, 1500});
    inet.waitWhileExecuting();
  }
  {
    ScopedEnvironment env({{"http_proxy", proxy.hostPort()}, {"no_proxy", "example"}});
    Inet inet;
    inet.Execute("http://auktion.example/", {}, {}, {}, {0, 1500});
    inet.waitWhileExecuting();
    EXPECT_NE(inet.ended(), TransferEnd::Completed);
  }
  EXPECT_EQ(proxy.firstLines,
            QStringList({"GET http://auktion.example/ws/eBayISAPI.dll?TimeShow HTTP/1.1",
                         "CONNECT auktion.example:443 HTTP/1.1"}));
}

// A connection opened ahead carries the next requests to its host, over TLS too (Qt's own
// connectToHostEncrypted files its connection apart from the requests', which then connect
// anew); a failed opening says why.
TEST(TransferConnections, aConnectionOpenedAheadCarriesTheNextRequests) {
  TlsSite site;
  Inet inet;
  QStringList ends;
  QObject::connect(&inet, &Inet::warmUpEnded,
                   [&](const QString& failure) { ends.append(failure); });
  inet.warmUp(site.url());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ends.isEmpty(); }, 10000));
  EXPECT_EQ(ends, QStringList{""});
  EXPECT_EQ(site.connections, 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(post(inet, site.url()).end, TransferEnd::Completed);
    EXPECT_EQ(inet.GetChunk(100), "hallo");
  }
  EXPECT_EQ(site.connections, 1);

  inet.warmUp("http://127.0.0.1:1");  // nobody listens there
  ASSERT_TRUE(QTest::qWaitFor([&] { return ends.size() == 2; }, 10000));
  EXPECT_EQ(ends.last(), "Verbindung abgelehnt");
}

// A header value with its own line break, or a line without a colon, would add a header of its
// own to the request, and one without a name is none: they are refused before anything is sent.
TEST(Inet, headersThatCouldAddALineAreRefused) {
  Inet inet;
  for (const char* headers : {"User-Agent: a\r\nX: b\nInjected: c\r\n", "no colon\r\n",
                              ": no name\r\n", "A: b\r\n\r\nB: c\r\n"}) {
    try {
      inet.Execute("http://127.0.0.1:1/", QString(), QString(), QString::fromLatin1(headers));
      ADD_FAILURE() << headers;
    } catch (const VbError& e) {
      EXPECT_EQ(e.number(), 5) << headers;
      EXPECT_FALSE(inet.StillExecuting()) << headers;
    }
  }
}

// The bid's and the clock's header lines go out first, as one block in their own order; the
// component's own Accept-Encoding only after them.
TEST(TransferHeaders, theCallersBlockGoesOutFirstInItsOrder) {
  const ScopedEnvironment direct({{"no_proxy", "127.0.0.1"}});  // no proxy in between
  RawServer site("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhallo");
  ASSERT_TRUE(site.listen());
  Inet inet;
  for (const QString& block :
       {bidoutcome::requestHeaders("http://x/ws/eBayISAPI.dll"), timepage::kRequestHeaders}) {
    SCOPED_TRACE(block.toStdString());
    site.heard.clear();
    inet.Execute(site.baseUrl() + "/", "POST", "a=1", block);
    inet.waitWhileExecuting();
    const QStringList sent =
        QString::fromLatin1(site.heard).section("\r\n\r\n", 0, 0).split("\r\n").mid(1);
    const QStringList lines = block.split("\r\n", Qt::SkipEmptyParts);
    const qsizetype at = sent.indexOf(lines.first());  // after Qt's own "Host"
    EXPECT_EQ(sent.mid(at, lines.size()), lines);
    EXPECT_GE(sent.indexOf("Accept-Encoding: identity"), at + lines.size())
        << sent.join(" | ").toStdString();
  }
}

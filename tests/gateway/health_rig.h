// What the health tests read the gateway with: an HTTP GET, the Prometheus
// text turned into numbers (refusing a malformed line), and the service
// manager's notification socket, a datagram socket the test binds itself.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "gateway/broker_rig.h"

namespace torix::gateway::testing {

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string contentType;
  std::string body;
};

inline HttpAnswer HttpGet(const std::string& host, int port, const std::string& path) {
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(QString::fromStdString("http://" + host + ":" +
                                                      std::to_string(port) + path)));
  request.setTransferTimeout(5000);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  HttpAnswer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
  answer.body = reply->readAll().toStdString();
  delete reply;
  return answer;
}

// "name{labels}" -> value. A line that is neither a comment nor a sample of
// a family announced with # TYPE makes the whole text nullopt.
inline std::optional<std::map<std::string, double>> ParseMetrics(const std::string& text) {
  static const QRegularExpression sample(
      R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\]|\\.)*"(?:,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\]|\\.)*")*\})? (\S+)$)");
  std::map<std::string, double> out;
  std::set<std::string> typed;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# TYPE ", 0) == 0) {
      typed.insert(line.substr(7, line.find(' ', 7) - 7));
      continue;
    }
    if (line.rfind("# HELP ", 0) == 0) continue;
    const auto m = sample.match(QString::fromStdString(line));
    if (!m.hasMatch() || typed.count(m.captured(1).toStdString()) == 0) return std::nullopt;
    bool ok = false;
    const double value = m.captured(3).toDouble(&ok);
    if (!ok) return std::nullopt;
    out[(m.captured(1) + m.captured(2)).toStdString()] = value;
  }
  return out;
}

inline bool AcceptsOn(const char* address, int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, address, &a.sin_addr);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// NOTIFY_SOCKET as the service manager offers it; keeps every datagram with
// when it came.
class NotifySocket {
 public:
  explicit NotifySocket(const fs::path& dir) : path_((dir / "notify").string()) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
    bound = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~NotifySocket() { close(fd_); }
  const std::string& Path() const { return path_; }

  struct Note {
    std::string text;
    std::chrono::steady_clock::time_point at;
  };
  // Reads what came, waiting at most `wait` for the first datagram.
  void Read(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    pollfd p{fd_, POLLIN, 0};
    int timeout = static_cast<int>(wait.count());
    while (poll(&p, 1, timeout) > 0) {
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      notes.push_back({std::string(buffer, static_cast<size_t>(n)), std::chrono::steady_clock::now()});
      timeout = 0;
    }
  }
  // Reads until a datagram holding `text` came after the first `from` ones.
  bool WaitFor(const std::string& text, size_t from = 0,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (size_t i = from; i < notes.size(); ++i) {
        if (notes[i].text.find(text) != std::string::npos) return true;
      }
      if (std::chrono::steady_clock::now() > end) return false;
      Read(std::chrono::milliseconds(50));
    }
  }
  size_t Count(const std::string& text, size_t from = 0) const {
    size_t n = 0;
    for (size_t i = from; i < notes.size(); ++i) n += notes[i].text.find(text) != std::string::npos;
    return n;
  }

  bool bound = false;
  std::vector<Note> notes;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace torix::gateway::testing

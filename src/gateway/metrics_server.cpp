/*
 * Answers two GET routes, each from a snapshot taken during the request. The constructor sets up
 * the routes, and Listen then opens the port. The handlers capture this, so the object must not
 * move while it serves.
 */
#include "gateway/metrics_server.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include "gateway/gateway_categories.h"
#include "gateway/health_report.h"

namespace torix::gateway {
namespace {

// Tells the scraper which format follows, so it must change together with what MetricsText writes.
constexpr const char* kMetricsType = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace

MetricsServer::MetricsServer(std::function<GatewayHealth()> snapshot)
    : snapshot_(std::move(snapshot)), server_(std::make_unique<QHttpServer>()) {
  server_->route("/metrics", QHttpServerRequest::Method::Get, [this] {
    qCDebug(lcGatewayHealth) << "scrape of /metrics";
    return QHttpServerResponse(kMetricsType, MetricsText(snapshot_()));
  });
  server_->route("/health", QHttpServerRequest::Method::Get, [this] {
    const HealthAnswer answer = HealthVerdict(snapshot_());
    qCDebug(lcGatewayHealth) << "/health answered" << answer.httpStatus;
    return QHttpServerResponse("application/json", answer.json,
                               static_cast<QHttpServerResponse::StatusCode>(answer.httpStatus));
  });
}

// Defined here because the header only declares QHttpServer, and unique_ptr needs the complete
// type to delete it.
MetricsServer::~MetricsServer() = default;

std::optional<std::string> MetricsServer::Listen(const ListenAddress& address) {
  // A server of our own, so that a refusal says why (the address in use).
  auto* tcp = new QTcpServer(server_.get());
  if (!tcp->listen(QHostAddress(QString::fromStdString(address.host)),
                   static_cast<quint16>(address.port))) {
    // The reason is copied out first, as it goes with the socket.
    const std::string why = tcp->errorString().toStdString();
    delete tcp;
    return "METRICS = " + address.Text() + ": cannot listen: " + why;
  }
  port_ = tcp->serverPort();
  // Bound only once it listens, as QHttpServer expects.
  server_->bind(tcp);
  return std::nullopt;
}

}  // namespace torix::gateway

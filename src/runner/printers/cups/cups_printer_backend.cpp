#include "runner/printers/cups/cups_printer_backend.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace runner::printers {

namespace {

// One connection to the scheduler for one operation (libcups connections are
// not shared between threads). Without a named server it is libcups' default
// connection of the calling thread.
class Connection {
 public:
  Connection(const CupsLibrary& cups, const std::string& server) : _cups(cups), _explicit(!server.empty()) {
    if (!_explicit) return;
    std::string host = server;
    int port = cups.ippPort();
    const std::size_t colon = server.rfind(':');
    if (server.front() != '/' && colon != std::string::npos && server.find(']', colon) == std::string::npos) {
      host = server.substr(0, colon);
      port = std::atoi(server.c_str() + colon + 1);
    }
    _http = cups.httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cups.encryption(), 1, 30000, nullptr);
  }
  ~Connection() {
    if (_explicit && _http) _cups.httpClose(_http);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // False when a named server could not be reached (the default connection
  // is made by libcups on first use).
  bool ok() const { return !_explicit || _http; }
  http_t* http() const { return _http; }
  const CupsLibrary& cups() const { return _cups; }

 private:
  const CupsLibrary& _cups;
  bool _explicit;
  http_t* _http = CUPS_HTTP_DEFAULT;
};

struct DestDeleter {
  const CupsLibrary* cups = nullptr;
  void operator()(cups_dest_t* dest) const { cups->freeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

DestPtr namedDest(const Connection& connection, const char* name) {
  if (!connection.ok()) return DestPtr(nullptr, DestDeleter{&connection.cups()});
  return DestPtr(connection.cups().getNamedDest(connection.http(), name, nullptr), DestDeleter{&connection.cups()});
}

bool reasonMeansOffline(std::string_view reason) {
  return reason.starts_with("offline") || reason.ends_with("-error");
}

}  // namespace

CupsPrinterBackend::CupsPrinterBackend(std::string server, std::string soname)
    : _server(std::move(server)), _soname(std::move(soname)) {}

const CupsLibrary* CupsPrinterBackend::cups() {
  std::call_once(_opened, [this] { _cups = CupsLibrary::open(_soname); });
  return _cups.get();
}

std::vector<std::string> CupsPrinterBackend::installedPrinters() {
  std::vector<std::string> names;
  const CupsLibrary* cups = this->cups();
  if (!cups) return names;
  Connection connection(*cups, _server);
  if (!connection.ok()) return names;
  cups_dest_t* dests = nullptr;
  const int count = cups->getDests2(connection.http(), &dests);
  for (int i = 0; i < count; ++i) {
    // Instances (saved option sets of a queue) are not printers of their own.
    if (dests[i].name && !dests[i].instance) names.emplace_back(dests[i].name);
  }
  cups->freeDests(count, dests);
  return names;
}

std::optional<std::string> CupsPrinterBackend::defaultPrinter() {
  const CupsLibrary* cups = this->cups();
  if (!cups) return std::nullopt;
  Connection connection(*cups, _server);
  const DestPtr dest = namedDest(connection, nullptr);
  if (!dest || !dest->name) return std::nullopt;
  return std::string(dest->name);
}

bool CupsPrinterBackend::queryPrinterOffline(const std::string& name) {
  if (name.empty()) return true;
  const CupsLibrary* cups = this->cups();
  if (!cups) return true;
  Connection connection(*cups, _server);
  const DestPtr dest = namedDest(connection, name.c_str());
  if (!dest) return true;
  const char* accepting = cups->getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting && std::strcmp(accepting, "false") == 0) return true;
  const char* reasons = cups->getOption("printer-state-reasons", dest->num_options, dest->options);
  std::string_view rest = reasons ? reasons : "";
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (reasonMeansOffline(rest.substr(0, comma))) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

bool CupsPrinterBackend::canOpenPrinter(const std::string& name) {
  if (name.empty()) return false;
  const CupsLibrary* cups = this->cups();
  if (!cups) return false;
  Connection connection(*cups, _server);
  return namedDest(connection, name.c_str()) != nullptr;
}

bool CupsPrinterBackend::runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  return submit(name, CUPS_FORMAT_RAW, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool CupsPrinterBackend::runTextPrintJob(const std::string& name, const std::string& text) {
  if (text.empty()) return false;
  return submit(name, CUPS_FORMAT_TEXT, text.data(), text.size());
}

bool CupsPrinterBackend::submit(const std::string& name, const char* format, const char* data, std::size_t size) {
  if (name.empty()) return false;
  const CupsLibrary* cups = this->cups();
  if (!cups) return false;
  Connection connection(*cups, _server);
  if (!connection.ok()) return false;
  http_t* http = connection.http();
  const int job = cups->createJob(http, name.c_str(), kJobDocumentName, 0, nullptr);
  if (job <= 0) return false;
  if (cups->startDocument(http, name.c_str(), job, kJobDocumentName, format, 1) != HTTP_STATUS_CONTINUE) {
    cups->cancelJob2(http, name.c_str(), job, 0);
    return false;
  }
  const bool written = size == 0 || cups->writeRequestData(http, data, size) == HTTP_STATUS_CONTINUE;
  const bool finished = cups->finishDocument(http, name.c_str()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  // A document that did not arrive whole is not printed in part.
  if (!written && finished) cups->cancelJob2(http, name.c_str(), job, 0);
  return written && finished;
}

}  // namespace runner::printers

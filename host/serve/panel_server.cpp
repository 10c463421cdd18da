#include "panel_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/strand.hpp>

#include <stdexcept>
#include <thread>
#include <vector>

#include "http_connection.h"
#include "live_panel.h"
#include "server_threads.h"

namespace host::serve {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {
constexpr const char* kLoopback = "127.0.0.1";
// Answers wait for the panel's lock now and then; a few threads keep one
// such wait from holding up the others.
constexpr int kThreads = 4;
}  // namespace

class PanelServer::Impl {
 public:
  explicit Impl(LivePanel& panel) : panel(panel) {}
  LivePanel& panel;
  // Declared before the context: the connections it still holds when it is
  // destroyed take themselves off this table.
  ConnectionTable table;
  asio::io_context context;
  asio::ip::tcp::acceptor acceptor{context};
  asio::steady_timer retry{context};
  std::vector<std::thread> threads;

  void accept() {
    acceptor.async_accept(asio::make_strand(context), [this](error_code error, asio::ip::tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
      if (error) {
        // Out of file descriptors, say: try again shortly instead of spinning.
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](error_code waited) {
          if (!waited) accept();
        });
        return;
      }
      try {
        Connection::open(std::move(socket), table);
      } catch (const std::exception& e) {
        panel.show_fault(LivePanel::Part::Server, std::string("a connection was not opened: ") + e.what());
      }
      accept();
    });
  }

  // What a handler throws ends that handler only: it is shown, and the
  // thread goes on serving the others.
  void run() {
    for (;;) {
      const std::string failed = failure_of([this] { context.run(); });
      if (failed.empty()) return;
      panel.show_fault(LivePanel::Part::Server, failed);
    }
  }
};

PanelServer::PanelServer(LivePanel& panel, ServerLimits limits) : panel_(panel), limits_(limits) {}

PanelServer::~PanelServer() { stop(); }

int PanelServer::start(int port) {
  if (impl_) throw std::runtime_error("the server is already running");
  auto impl = std::make_unique<Impl>(panel_);
  impl->table.limits = limits_;
  impl->table.instance = panel_.instance();
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4(kLoopback), static_cast<unsigned short>(port));
  error_code error;
  // SO_REUSEADDR: a restart may take its port back at once, while a port
  // another server listens on stays refused.
  impl->acceptor.open(endpoint.protocol(), error);
  if (!error) impl->acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) impl->acceptor.bind(endpoint, error);
  if (!error) impl->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw std::runtime_error("cannot listen on " + std::string(kLoopback) + ":" + std::to_string(port) + ": " +
                             error.message());
  }
  port_ = impl->acceptor.local_endpoint().port();
  impl->table.routes.emplace(panel_, port_);
  impl->accept();
  impl->threads.reserve(kThreads);
  try {
    for (int i = 0; i < kThreads; ++i) impl->threads.push_back(start_thread([impl = impl.get()] { impl->run(); }));
  } catch (...) {
    // The threads started stop before the error goes on: none is left to end the process.
    impl->context.stop();
    for (std::thread& thread : impl->threads) thread.join();
    throw;
  }
  impl_ = std::move(impl);
  return port_;
}

// The connections first: once no thread serves them, no new answer is held;
// the held ones are handed to the stopped context, and wake_all() returns
// only once no wake runs, so none posts to the context after it is gone.
// Destroying the context lets their connections go.
void PanelServer::stop() {
  if (!impl_) return;
  impl_->context.stop();
  for (std::thread& thread : impl_->threads) thread.join();
  panel_.wake_all();
  impl_.reset();
}

std::string PanelServer::address() const { return "http://" + std::string(kLoopback) + ":" + std::to_string(port_) + "/"; }

}  // namespace host::serve

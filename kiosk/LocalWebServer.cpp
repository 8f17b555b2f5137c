#include "kiosk/LocalWebServer.h"

#define ASIO_STANDALONE 1
#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <list>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/StringHelpers.h"

namespace kiosk {

// The listener's own thread and everything it owns. Sockets live only here and are used only
// on `thread`; the main thread reaches them solely through asio::post.
struct LocalWebServer::Listener {
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  asio::ip::tcp::acceptor acceptor{io};
  asio::steady_timer retry_timer{io};
  std::thread thread;
  std::atomic<bool> listening{false};
  int head_timeout_ms = 2000;
  int idle_timeout_ms = 10000;
  // Connections open now, and whether accepting waits for one of them to close (listener
  // thread only).
  size_t open_connections = 0;
  bool accept_paused = false;
  // Open connections still reading their request, oldest first (listener thread only): when
  // every place is taken, the oldest of them makes room for a new client.
  std::list<std::weak_ptr<Connection>> reading;
};

// One accepted connection: the request as read so far, and where it came from.
struct LocalWebServer::Connection : std::enable_shared_from_this<Connection> {
  explicit Connection(asio::io_context& io) : socket(io), idle_timer(io) {}

  asio::ip::tcp::socket socket;
  asio::steady_timer idle_timer;
  std::string buffer;
  std::string remote_address;
  // Called once when the connection closes (it frees its place among the open ones).
  std::function<void()> on_closed;
  bool closed = false;
  // Its entry in Listener::reading while the request is being read.
  std::optional<std::list<std::weak_ptr<Connection>>::iterator> reading_entry;
  std::list<std::weak_ptr<Connection>>* reading_list = nullptr;
  // A body is read into this and dropped: no request body is kept.
  std::array<char, 16 * 1024> scratch{};

  void DiscardBody(size_t left, std::function<void()> done) {
    if (left == 0) {
      done();
      return;
    }
    socket.async_read_some(asio::buffer(scratch.data(), std::min(left, scratch.size())),
                           [self = shared_from_this(), left, done = std::move(done)](
                               const asio::error_code& ec, size_t n) mutable {
                             if (ec) {
                               self->Close();
                               return;
                             }
                             self->DiscardBody(left - n, std::move(done));
                           });
  }

  // Closes the connection unless it reaches the next step within `ms`.
  void ArmDeadline(int ms) {
    idle_timer.expires_after(std::chrono::milliseconds(ms));
    idle_timer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) self->Close();
    });
  }

  // The request is in: the connection no longer gives way to new clients.
  void LeaveReadingList() {
    if (reading_entry) reading_list->erase(*std::exchange(reading_entry, std::nullopt));
  }

  void Close() {
    asio::error_code ignored;
    LeaveReadingList();
    idle_timer.cancel();
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    if (!closed) {
      closed = true;
      if (on_closed) std::exchange(on_closed, nullptr)();
    }
  }

  void Write(std::shared_ptr<const std::string> bytes) {
    asio::async_write(socket, asio::buffer(*bytes),
                      [self = shared_from_this(), bytes](const asio::error_code&, size_t) {
                        self->Close();
                      });
  }
};

namespace {

// Content-Length of a request head: 0 when absent, -1 when malformed or too large.
long long BodyLength(std::string_view head) {
  size_t pos = head.find("\r\n");
  while (pos != std::string_view::npos && pos + 2 < head.size()) {
    size_t start = pos + 2;
    size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(start, end - start);
    pos = end;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (!text::EqualsIgnoringCase(line.substr(0, colon), "content-length")) continue;
    const std::string_view value = text::TrimBlanks(line.substr(colon + 1));
    if (value.empty()) return -1;
    long long length = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return -1;
      length = length * 10 + (c - '0');
      if (length > static_cast<long long>(LocalWebServer::kMaxBodyBytes)) return -1;
    }
    return length;
  }
  return 0;
}

}  // namespace

LocalWebServer::LocalWebServer() = default;

LocalWebServer::~LocalWebServer() { StopListener(); }

std::string LocalWebServer::ListenPrefix() const {
  return fmt::format("http://127.0.0.1:{0}/", port);
}

void LocalWebServer::OnCreate() {
  try {
    _httpListener = std::make_unique<Listener>();
    engine::Log::Info("Local web server initialized at " + ListenPrefix());
  } catch (const std::exception& e) {
    _httpListener.reset();
    engine::Log::Error(std::string("Failed to initialize HttpListener: ") + e.what());
  }
}

void LocalWebServer::OnFirstFrame() {
  if (!_httpListener) return;
  try {
    asio::ip::tcp::acceptor& acceptor = _httpListener->acceptor;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                           static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    asio::error_code bind_error;
    acceptor.bind(endpoint, bind_error);
    if (bind_error == asio::error::address_in_use && fall_back_to_free_port && port != 0) {
      acceptor.bind({endpoint.address(), 0});
      engine::Log::Info(fmt::format("Local web server: port {0} is taken; listening on port {1} instead",
                                    port, acceptor.local_endpoint().port()));
    } else if (bind_error) {
      throw asio::system_error(bind_error, "bind");
    }
    acceptor.listen();
    bound_port_ = acceptor.local_endpoint().port();
    _httpListener->head_timeout_ms = head_timeout_ms;
    _httpListener->idle_timeout_ms = idle_timeout_ms;
    _httpListener->listening = true;
    listening_ = true;
    BeginListening();
    Listener* listener = _httpListener.get();
    listener->thread = std::thread([listener] { listener->io.run(); });
    engine::Log::Info("Local web server started.");
  } catch (const std::exception& e) {
    asio::error_code ignored;
    _httpListener->acceptor.close(ignored);
    _httpListener->listening = false;
    listening_ = false;
    bound_port_ = 0;
    engine::Log::Error(std::string("Failed to start HttpListener: ") + e.what());
  }
}

void LocalWebServer::BeginListening() {
  Listener* listener = _httpListener.get();
  if (listener->open_connections >= kMaxConnections && listener->reading.empty()) {
    // Every place holds a request waiting for its answer (within a frame): the rest wait in the
    // system's backlog until one closes, so the kiosk's own descriptors never run out.
    listener->accept_paused = true;
    return;
  }
  auto context = std::make_shared<Connection>(listener->io);
  listener->acceptor.async_accept(context->socket, [this, context](const asio::error_code& ec) {
    if (ec) {
      if (ec != asio::error::operation_aborted) {
        engine::Log::Error("Error handling request: " + ec.message());
      }
      // A persistent failure (out of descriptors, say) must not spin this thread.
      if (_httpListener->listening) {
        _httpListener->retry_timer.expires_after(std::chrono::milliseconds(100));
        _httpListener->retry_timer.async_wait([this](const asio::error_code& wait_ec) {
          if (!wait_ec && _httpListener->listening) BeginListening();
        });
      }
      return;
    }
    Listener* server = _httpListener.get();
    if (server->open_connections >= kMaxConnections && !server->reading.empty()) {
      // Slow or endless requests must not keep a client that asks promptly waiting: the one
      // that has been reading longest gives way.
      if (auto oldest = server->reading.front().lock()) {
        oldest->Close();
      } else {
        server->reading.pop_front();
      }
    }
    ++server->open_connections;
    context->reading_list = &server->reading;
    context->reading_entry = server->reading.insert(server->reading.end(), context);
    context->on_closed = [this, server] {
      --server->open_connections;
      if (server->accept_paused && server->listening) {
        server->accept_paused = false;
        BeginListening();
      }
    };
    HandleRequest(context);
    if (_httpListener->listening) BeginListening();
  });
}

// On the listener thread: reads the request head and body, then hands the request over.
void LocalWebServer::HandleRequest(std::shared_ptr<Connection> context) {
  try {
    asio::error_code ec;
    auto remote = context->socket.remote_endpoint(ec);
    if (!ec) context->remote_address = remote.address().to_string();
    // A deadline for the whole head, not an idle time: a byte now and then does not extend it.
    context->ArmDeadline(_httpListener->head_timeout_ms);
    asio::async_read_until(
        context->socket, asio::dynamic_buffer(context->buffer, kMaxHeadBytes), "\r\n\r\n",
        [this, context](const asio::error_code& head_ec, size_t head_size) {
          if (head_ec) {
            context->Close();
            return;
          }
          const long long body = BodyLength(std::string_view(context->buffer).substr(0, head_size));
          if (body < 0) {
            context->Close();
            return;
          }
          const size_t have = context->buffer.size() - head_size;
          const size_t want = static_cast<size_t>(body);
          // Nothing of the request is looked at: the head and what came of the body go now.
          context->buffer.clear();
          context->buffer.shrink_to_fit();
          auto hand_over = [this, context] {
            context->idle_timer.cancel();
            context->LeaveReadingList();
            EnqueueMainThreadAction([this, context] { ProcessRequest(context); });
          };
          if (have >= want) {
            hand_over();
            return;
          }
          context->ArmDeadline(_httpListener->idle_timeout_ms);
          context->DiscardBody(want - have, hand_over);
        });
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Error handling request: ") + e.what());
  }
}

void LocalWebServer::EnqueueMainThreadAction(std::function<void()> action) {
  _mainThreadActions.enqueue(std::move(action));
}

void LocalWebServer::OnFrame() {
  std::function<void()> action;
  while (_mainThreadActions.try_dequeue(action)) {
    try {
      action();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Error executing main thread action: ") + e.what());
    }
    action = nullptr;
  }
}

std::string LocalWebServer::GetResponseString() {
  std::string text = GameNetwork::GetMacAddress();
  return text.empty() ? std::string(DEFAULT_RESPONSE) : text;
}

void LocalWebServer::ProcessRequest(const std::shared_ptr<Connection>& context) {
  try {
    const std::string text = GetResponseString();
    if (!has_cached_bytes_ ||
        std::string(_cachedResponseBytes.begin(), _cachedResponseBytes.end()) != text) {
      _cachedResponseBytes.assign(text.begin(), text.end());
      has_cached_bytes_ = true;
    }
    auto bytes = std::make_shared<std::string>(
        fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {0}\r\nConnection: close\r\n\r\n",
                    _cachedResponseBytes.size()));
    bytes->append(_cachedResponseBytes.begin(), _cachedResponseBytes.end());
    asio::post(_httpListener->io, [context, bytes = std::shared_ptr<const std::string>(bytes)] {
      context->Write(bytes);
    });
    engine::Log::Info(fmt::format("Processed request from {0}", context->remote_address));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Error processing request: ") + e.what());
  }
}

void LocalWebServer::OnDestroyed() {
  if (_httpListener && listening_) {
    try {
      StopListener();
      engine::Log::Info("Local web server stopped.");
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Failed to stop HttpListener: ") + e.what());
    }
  }
  StopListener();
}

// Stops and joins the listener thread, drops the queued requests (closing their connections
// unanswered) and frees the sockets. Safe to call more than once.
void LocalWebServer::StopListener() {
  if (!_httpListener) return;
  Listener& listener = *_httpListener;
  listener.listening = false;
  listener.io.stop();
  if (listener.thread.joinable()) listener.thread.join();
  asio::error_code ignored;
  listener.acceptor.close(ignored);
  std::function<void()> dropped;
  while (_mainThreadActions.try_dequeue(dropped)) dropped = nullptr;
  listening_ = false;
  bound_port_ = 0;
  // Pending handlers, and the connections they hold, go with the io_context.
  _httpListener.reset();
}

}  // namespace kiosk

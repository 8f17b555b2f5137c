// In-app browser stand-in: opening a page only records its address, logs it and tells the
// listeners, so that tests can check which page a button opens and the executable can print it.
//
//   engine::WebView::Open(url);                        // logs "web view: <url>"
//   EXPECT_EQ(engine::WebView::OpenedUrls().back(), url);
//   int id = engine::WebView::AddListener([](const std::string& url) { std::puts(url.c_str()); });
//   engine::WebView::RemoveListener(id);
//   engine::WebView::Clear();
//
// Nothing comes back from the page: what the player does there reaches the kiosk only through
// its backend.
//
// Lifetime and threading: process-wide; keeps the newest WebView::kCapacity addresses. Every
// function may be called from any thread; listeners run on the calling thread, inside Open.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class WebView {
 public:
  static constexpr size_t kCapacity = 1000;

  WebView() = delete;

  static void Open(const std::string& url);
  // Addresses opened so far, oldest first.
  static std::vector<std::string> OpenedUrls();
  static void Clear();
  // Returns an id (never 0) for RemoveListener.
  static int AddListener(std::function<void(const std::string& url)> listener);
  static void RemoveListener(int id);
};

}  // namespace engine

/*
 * Checks that opening an address records it, logs it and tells the listeners, and that old
 * addresses are dropped at capacity. The record is shared by the whole process, so each test
 * clears it before and after use.
 */
#include "engine/platform/web_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/log_capture.h"

namespace engine {
namespace {

TEST(WebViewTest, OpenRecordsLogsAndTellsListeners) {
  WebView::Clear();
  testing::LogCapture log;
  std::vector<std::string> heard;
  const int id = WebView::AddListener([&](const std::string& url) { heard.push_back(url); });
  WebView::Open("https://pay.example.com/a");
  // The listener holds a reference to a local vector, so it must be removed before the test ends.
  WebView::RemoveListener(id);
  WebView::Open("https://pay.example.com/b");

  EXPECT_EQ(WebView::OpenedUrls(),
            (std::vector<std::string>{"https://pay.example.com/a", "https://pay.example.com/b"}));
  EXPECT_EQ(heard, std::vector<std::string>{"https://pay.example.com/a"});
  EXPECT_TRUE(log.Contains(LogType::kInfo, "web view: https://pay.example.com/b"));
  WebView::Clear();
  EXPECT_TRUE(WebView::OpenedUrls().empty());
}

TEST(WebViewTest, KeepsOnlyTheNewestAddresses) {
  WebView::Clear();
  // Opens "0" to "1004", five more than fit, so "0" to "4" are dropped and "5" is the oldest left.
  for (size_t i = 0; i < WebView::kCapacity + 5; ++i) WebView::Open(std::to_string(i));
  const auto urls = WebView::OpenedUrls();
  ASSERT_EQ(urls.size(), WebView::kCapacity);
  EXPECT_EQ(urls.front(), "5");
  EXPECT_EQ(urls.back(), std::to_string(WebView::kCapacity + 4));
  WebView::Clear();
}

}  // namespace
}  // namespace engine

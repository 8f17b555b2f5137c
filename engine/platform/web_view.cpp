#include "engine/platform/web_view.h"

#include "engine/core/log.h"
#include "engine/core/observable_journal.h"

namespace engine {

namespace {

ObservableJournal<std::string>& Journal() {
  // Never destroyed, like the log, so late callers at process exit stay safe.
  static auto* journal = new ObservableJournal<std::string>(WebView::kCapacity);
  return *journal;
}

}  // namespace

void WebView::Open(const std::string& url) {
  Log::Info("web view: " + url);
  Journal().Record(url);
}

std::vector<std::string> WebView::OpenedUrls() { return Journal().Entries(); }
void WebView::Clear() { Journal().Clear(); }
int WebView::AddListener(std::function<void(const std::string& url)> listener) {
  return Journal().AddListener(std::move(listener));
}
void WebView::RemoveListener(int id) { Journal().RemoveListener(id); }

}  // namespace engine

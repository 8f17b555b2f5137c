/*
 * Turns the distance between GameNetwork's end time and its clock into a countdown text,
 * recomputed from both on each repeat instead of counted down, so no drift builds up.
 */
#include "scenes/SessionTimeLabel.h"

#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/ui/ui_text.h"
#include "kiosk/GameNetwork.h"

namespace scenes {

std::string SessionTimeLabel::Format(long long seconds) {
  if (seconds <= 0) return "";
  const long long days = seconds / 86400;
  const long long hours = seconds / 3600 % 24;
  const long long minutes = seconds / 60 % 60;
  const long long rest = seconds % 60;
  // The text starts at the largest non-zero unit and keeps zeros after it: 3605 s gives 1小时0分钟5秒.
  if (days > 0) return fmt::format("剩余时间 {}天{}小时{}分钟{}秒", days, hours, minutes, rest);
  if (hours > 0) return fmt::format("剩余时间 {}小时{}分钟{}秒", hours, minutes, rest);
  return fmt::format("剩余时间 {}分钟{}秒", minutes, rest);
}

void SessionTimeLabel::OnCreate() {
  RegisterMethod("Refresh", [this] { Refresh(); });
  InvokeRepeating("Refresh", 0, 0.5);
}

void SessionTimeLabel::Refresh() {
  if (timeText == nullptr) return;
  auto* network = GetEngine().FindComponent<kiosk::GameNetwork>();
  // Without a GameNetwork the end counts as 0, which blanks the label.
  const long long end = network != nullptr ? network->EndTime() : 0;
  timeText->text = end > 0 ? Format(end - kiosk::GameNetwork::GetNowTime()) : "";
}

}  // namespace scenes

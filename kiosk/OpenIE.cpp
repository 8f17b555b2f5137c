#include "kiosk/OpenIE.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_text.h"
#include "engine/platform/web_view.h"
#include "kiosk/GameNetwork.h"

namespace kiosk {

void OpenIE::OnCreate() {
  if (deviceidText != nullptr) {
    deviceidText->text =
        "编号：" + GameNetwork::deviceid + "-" + std::to_string(GameNetwork::GetBusinessid());
  }
  if (showPaidui != nullptr) {
    showPaidui->SetActive(false);
  } else {
    engine::Log::Warning("showPaidui变量未赋值，请在Inspector中赋值");
  }
  if (myIE != nullptr) myIE->text = GameNetwork::isShowShop ? "隐私政策" : "敬请期待";
}

void OpenIE::OnFirstFrame() {
  url = GameNetwork::CustomerService != 0
            ? GameNetwork::quorinServerUrl + "h5/displayPrivacyPolicy.html"
            : GameNetwork::quorinServerUrl;
}

void OpenIE::OnClickOpenIE() {
  if (GameNetwork::isShowShop) engine::WebView::Open(url);
}

void OpenIE::OnClickOpenIEtoURL(const std::string& page) { engine::WebView::Open(page); }

std::string OpenIE::DescribeFields() const { return "url=" + url; }

}  // namespace kiosk

/*
 * Draws the payment code for member or non-member payment and runs a timed pop-up with a sound.
 * The first frame selects the payment-way object before the base class checks the network, so that
 * choice is made even offline. SetObjectShake opens the pop-up, and the delayed closeObjectShake
 * hides it.
 */
#include "kiosk/QR2.h"

#include "engine/media/audio.h"
#include "engine/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "kiosk/GameNetwork.h"
#include "kiosk/GameVideo.h"

namespace kiosk {

namespace {

// Tolerates a short list or a null entry, so a scene may leave out either object.
void SetActiveIfSet(const std::vector<engine::GameObject*>& objects, size_t index, bool active) {
  if (index < objects.size() && objects[index] != nullptr) objects[index]->SetActive(active);
}

}  // namespace

void QR2::OnCreate() {
  PaymentQR::OnCreate();
  RegisterMethod("closeObjectShake", [this] { closeObjectShake(); });
}

void QR2::OnFirstFrame() {
  const bool local = GameNetwork::isLocalPay;
  SetActiveIfSet(QRSelectObject, 0, local);
  SetActiveIfSet(QRSelectObject, 1, !local);
  PaymentQR::OnFirstFrame();
}

void QR2::OnDestroyed() {
  PaymentQR::OnDestroyed();
  CancelInvoke("closeObjectShake");
}

std::string QR2::PagePath() const {
  return GameNetwork::ismemberPay ? "api-wx/wx/lakalawxinfo5/" : "api-wx/wx/lakalawxinfoNoMember/";
}

void QR2::on_generate_show(const std::string& url) {
  engine::Log::Info("code = " + url);
  ShowOn(raw_image_qr_code, url);
  ShowOn(raw_image_qr_code2, url);
}

void QR2::SetObjectShake() {
  if (QRObject != nullptr) QRObject->SetActive(true);
  if (audioSource != nullptr) audioSource->PlayOneShot(audioClipStart);
  // Once the close has run nothing is pending, so the next choice gets a full 30 s.
  if (!IsInvoking("closeObjectShake")) Invoke("closeObjectShake", kPopupSeconds);
}

void QR2::closeObjectShake() {
  if (QRObject != nullptr) QRObject->SetActive(false);
}

void QR2::BeginSetAudioVolume(float num) {
  if (GameVideo* preview = GetEngine().FindComponent<GameVideo>()) preview->SetAudioVolume(num);
}

}  // namespace kiosk

// Payment code of the carousel scenes, with the two payment-way objects and the pay pop-up
// that appears when a game is chosen without a paid session.
//
//   // scene builder, inside a CreationBatch
//   auto* pay = object->AddComponent<kiosk::QR2>();
//   pay->raw_image_qr_code = code_a;
//   pay->raw_image_qr_code2 = code_b;
//   pay->audioSource = source;
//   pay->audioClipStart = engine.resources().Load<engine::AudioClip>("start");
//   pay->QRObject = popup;
//   pay->QRSelectObject = {local_way, other_way};
//   ...
//   engine.FindComponent<kiosk::QR2>()->SetObjectShake();   // pop-up with its sound for 30 s
//
// The member page is used while GameNetwork::ismemberPay is set, the non-member page
// otherwise. SetObjectShake plays the sound every time but closes the pop-up 30 s after the
// first call of a showing: a pending "closeObjectShake" is not pushed back.
//
// Lifetime and threading: a scene component, main thread only; the object references point
// into its scene. Its delayed calls die with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kiosk/PaymentQR.h"

namespace engine {
class AudioClip;
class AudioSource;
class GameObject;
}  // namespace engine

namespace kiosk {

class QR2 : public PaymentQR {
 public:
  static constexpr double kPopupSeconds = 30.0;

  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> audioClipStart;
  engine::GameObject* QRObject = nullptr;
  // Entry 0: local payment; entry 1: the other way.
  std::vector<engine::GameObject*> QRSelectObject;

  // `raw_image_qr_code` first, then `raw_image_qr_code2`.
  void on_generate_show(const std::string& url);
  void SetObjectShake();
  void closeObjectShake();
  // Volume of the first preview video player of the scene.
  void BeginSetAudioVolume(float num);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

 protected:
  std::string PagePath() const override;
  void ShowCode(const std::string& url) override { on_generate_show(url); }
};

}  // namespace kiosk

#include "services/device/back_key.h"

namespace dp {
namespace {

bool isDown = false;
bool wasPressed = false;

}  // namespace

void BackKey::Press() {
  // Key repeat sends more downs while held; only the first is a new press.
  if (!isDown) wasPressed = true;
  isDown = true;
}

void BackKey::Release() { isDown = false; }
bool BackKey::IsHeldThisFrame() { return isDown || wasPressed; }
bool BackKey::WasPressedThisFrame() { return wasPressed; }
void BackKey::EndFrame() { wasPressed = false; }

void BackKey::Reset() {
  isDown = false;
  wasPressed = false;
}

}  // namespace dp

/*
 * Keeps one non-owning pointer to the settings store in a function-local static; whoever sets it
 * must clear it before the store is destroyed.
 */
#include "platform/prefs.h"

#include <cstdlib>

#include "services/log/log.h"

namespace dp {
namespace {

SettingsStore*& Slot() {
  static SettingsStore* store = nullptr;
  return store;
}

}  // namespace

SettingsStore& Prefs::Current() {
  if (!Slot()) {
    Log::Error("Prefs::Current: no settings store is set");
    std::abort();
  }
  return *Slot();
}

bool Prefs::HasCurrent() { return Slot() != nullptr; }

void Prefs::SetCurrent(SettingsStore* store) { Slot() = store; }

}  // namespace dp

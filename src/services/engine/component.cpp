/*
 * Implements what components share: going live and back, the table of named methods, and the names
 * used in log lines. SetEnabled combines the component's own flag with its node's state and passes
 * the result to SetLive, which runs the matching hook on a change. Exceptions from those hooks and
 * from named methods are caught and logged here. Tasks and delayed calls are handed to the current
 * Engine, with this component as their owner.
 */
#include "services/engine/component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <typeinfo>

#include "services/engine/engine.h"
#include "services/engine/node.h"
#include "services/log/log.h"

namespace dp {

void Component::SetEnabled(bool enabled) {
  isEnabled_ = enabled;
  // Without a node only the flag is stored. Under a node that is not live, enabling does not make
  // the component live, so OnEnable does not run yet.
  if (node_) SetLive(node_->IsLive() && enabled);
}

void Component::RegisterMethod(std::string name, Method method) {
  auto found = std::find_if(methods_.begin(), methods_.end(), [&](const auto& entry) { return entry.first == name; });
  // Replacing in place keeps one entry per name, so the first match is always the latest
  // registration.
  if (found != methods_.end()) {
    found->second = std::move(method);
  } else {
    methods_.emplace_back(std::move(name), std::move(method));
  }
}

void Component::RegisterMethod(std::string name, std::function<void()> method) {
  RegisterMethod(std::move(name), Method([method = std::move(method)](const std::string&) { method(); }));
}

bool Component::HasMethod(std::string_view name) const {
  return std::any_of(methods_.begin(), methods_.end(), [&](const auto& entry) { return entry.first == name; });
}

bool Component::CallMethod(std::string_view name, const std::string& text) {
  auto found = std::find_if(methods_.begin(), methods_.end(), [&](const auto& entry) { return entry.first == name; });
  if (found == methods_.end()) return false;
  // The method may register others and so move the vector; call a copy.
  Method method = found->second;
  try {
    method(text);
  } catch (const std::exception& error) {
    Log::Error(std::string(name) + " of " + Describe() + " failed: " + error.what());
  } catch (...) {
    Log::Error(std::string(name) + " of " + Describe() + " failed with an unknown exception");
  }
  // True means the method was found, even if it threw; DelayedCalls::RunDue relies on this to log
  // only missing methods.
  return true;
}

TaskHandle Component::StartTask(Task task) { return Engine::Current().StartTask(*this, std::move(task)); }

void Component::StopAllTasks() { Engine::Current().StopAllTasks(*this); }

void Component::Invoke(std::string method, double seconds) {
  Engine::Current().Invoke(*this, std::move(method), seconds);
}

void Component::CancelInvoke(std::string_view method) { Engine::Current().CancelInvoke(*this, method); }

void Component::CancelAllInvokes() { Engine::Current().CancelAllInvokes(*this); }

bool Component::IsInvoking(std::string_view method) const { return Engine::Current().IsInvoking(*this, method); }

std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so it must be released with free, not delete.
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Log lines read better without our namespace and the test-local ones.
  for (std::string_view noise : {"dp::", "(anonymous namespace)::"}) {
    // Repeats because a name can hold several: dp::Box<dp::Item> becomes Box<Item>.
    for (auto at = name.find(noise); at != std::string::npos; at = name.find(noise)) name.erase(at, noise.size());
  }
  return name;
}

std::string Component::Describe() const {
  return TypeName() + " on '" + (node_ ? node_->FullPath() : std::string("(no node)")) + "'";
}

void Component::SetLive(bool live) {
  if (live == isLive_) return;
  // Set before the hook runs, so a nested call compares against the new state: SetEnabled(false)
  // inside OnEnable runs OnDisable at once.
  isLive_ = live;
  ++Node::treeVersion_;
  if (live) {
    // Not cleared when the component stops being live, since OnDestroy depends on whether it ever
    // was.
    hasBeenLive_ = true;
    RunHook(&Component::OnEnable, "OnEnable");
  } else {
    RunHook(&Component::OnDisable, "OnDisable");
  }
}

// A call through a pointer to a virtual member still dispatches virtually, so the derived class's
// override runs.
void Component::RunHook(void (Component::*hook)(), const char* hookName) {
  try {
    (this->*hook)();
  } catch (const std::exception& error) {
    Log::Error(std::string(hookName) + " of " + Describe() + " failed: " + error.what());
  } catch (...) {
    Log::Error(std::string(hookName) + " of " + Describe() + " failed with an unknown exception");
  }
}

}  // namespace dp

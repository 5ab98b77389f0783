/*
 * A component for tests that notes its hooks in a list several recorders can share, so one
 * comparison covers the order across nodes.
 */
#pragma once

#include <string>
#include <vector>

#include "services/engine/component.h"

namespace dp::testing {

// Writes every hook it gets into a shared journal as "label:Hook".
class Recorder : public Component {
 public:
  Recorder(std::vector<std::string>& journal, std::string label) : journal_(journal), label_(std::move(label)) {}

  void OnEnable() override { Write("OnEnable"); }
  void OnDisable() override { Write("OnDisable"); }
  void Start() override { Write("Start"); }
  void Update() override { Write("Update"); }
  void OnDestroy() override { Write("OnDestroy"); }

  void Write(const std::string& what) { journal_.push_back(label_ + ":" + what); }

 private:
  // Held by reference: the list must outlive the component, which still writes while it is being
  // destroyed.
  std::vector<std::string>& journal_;
  std::string label_;
};

}  // namespace dp::testing

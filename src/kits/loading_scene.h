#pragma once

#include "services/engine/component.h"

namespace dp {

// The simpler start screen: copies nothing, starts the ads bridge and after
// 3.5 s opens "MainMenu". Main thread only.
class LoadingScene : public Component {
 public:
  static constexpr const char* kMenuScreen = "MainMenu";

  int appOpen = 0;
  float speed = 20;

  LoadingScene();
  void Start() override;
  void IniAds();
  void LoadMenuScene();
};

}  // namespace dp

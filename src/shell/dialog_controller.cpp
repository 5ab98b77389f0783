#include "shell/dialog_controller.h"

namespace dp {

namespace {
std::string Flag(bool show) { return show ? " true" : " false"; }
}  // namespace

void DialogController::CloseAllDialog() { calls_.push_back("CloseAllDialog"); }

void DialogController::ShowEditItemController(bool show) { calls_.push_back("ShowEditItemController" + Flag(show)); }

void DialogController::ShowPlayDialog(bool show) { calls_.push_back("ShowPlayDialog" + Flag(show)); }

void DialogController::OnClickTutorialFirst() { calls_.push_back("OnClickTutorialFirst"); }

}  // namespace dp

#pragma once

#include <nlohmann/json.hpp>

namespace dp::content {

// {"term": {"English": "...", "Indonesian": "..."}, ...} for every term the app looks up.
nlohmann::ordered_json LocalizationTable();

}  // namespace dp::content

#pragma once
// The hardware layer's dictionary, named without the JSON library that holds it: the property
// values carry one, but most of their readers never open it. Dictionary.hpp makes and reads them.

#include <nlohmann/json_fwd.hpp>

namespace tavrix::coreaudio {

using Dictionary = nlohmann::ordered_json;

} // namespace tavrix::coreaudio

/*
 * Keeps one optional time per thread, which Scope sets and then restores, and gives it to requests
 * in place of the mixer's clock.
 */
#include "services/audio/input_stamp.h"

#include "services/audio/mixer.h"

namespace dp {
namespace {
thread_local std::optional<std::int64_t> current;
}  // namespace

InputStamp::Scope::Scope(std::int64_t arrivalNs) : previous_(current) { current = arrivalNs; }

InputStamp::Scope::~Scope() { current = previous_; }

std::optional<std::int64_t> InputStamp::Current() { return current; }

std::int64_t InputStamp::RequestNs(const Mixer& mixer) { return current.value_or(mixer.NowNs()); }

}  // namespace dp

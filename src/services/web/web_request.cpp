/*
 * Forwards requests to the WebClient and reads the state shared with it; a default-made request
 * has no state and counts as done, with zero bytes.
 */
#include "services/web/web_request.h"

#include "services/web/web_client.h"
#include "services/web/web_request_state.h"

namespace dp {

WebRequest WebRequest::Get(const std::string& url, const WebOptions& options, Callback onDone) {
  return WebClient::Instance().Get(url, options, std::move(onDone));
}

void WebRequest::Cancel() {
  if (!state_) return;
  // Does not wait for the worker, which notices the flag by itself.
  state_->cancelled = true;
  state_->done = true;
}

bool WebRequest::IsDone() const { return !state_ || state_->done; }
std::uint64_t WebRequest::BytesReceived() const { return state_ ? state_->received.load() : 0; }
std::uint64_t WebRequest::BytesExpected() const { return state_ ? state_->expected.load() : 0; }

}  // namespace dp

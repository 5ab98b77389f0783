/*
 * Starts a GET and passes its answer to the awaiting task through a Meeting that both callbacks
 * own, so neither callback refers to the WebGet itself.
 */
#include "services/web/web_get.h"

#include <utility>

namespace dp {

WebGet::WebGet(const std::string& url, const WebOptions& options)
    : meeting_(std::make_shared<Meeting>()),
      request_(WebRequest::Get(url, options,
                               [meeting = meeting_](Result<WebResponse> answer) {
                                 if (meeting->done) return meeting->done(std::move(answer));
                                 meeting->answer = std::move(answer);
                               })),
      awaiter_([meeting = meeting_](Awaiter::Done done) {
        // The exchange empties the slot, so a stored answer is delivered once.
        if (meeting->answer) return done(std::move(*std::exchange(meeting->answer, std::nullopt)));
        meeting->done = std::move(done);
      }) {}

WebGet::WebGet(const std::string& url) : WebGet(url, WebOptions{}) {}

}  // namespace dp

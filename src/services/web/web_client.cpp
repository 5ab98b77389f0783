/*
 * Fetches http, https and file addresses on a small pool of threads. Get wraps the request in a
 * WebJob with a main-thread ticket and queues it; a worker takes it in WorkerLoop, and Run picks
 * the network or file path and completes the ticket with the result. The job's state is shared
 * with the caller's WebRequest, which is how cancelling and progress cross threads. The mutex
 * guards the queue, the workers, the roots and stopping_, and is not held during a fetch. Shutdown
 * sets the stop flags before it joins the workers.
 */
#include "services/web/web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "services/engine/main_thread_queue.h"
#include "services/log/log.h"
#include "services/web/web_request_state.h"

namespace dp {

// Owned by one holder at a time, first the queue and then the worker running it; only the state is
// shared with the request handle.
struct WebJob {
  std::string url;
  WebOptions options;
  WebRequest::Callback onDone;
  std::shared_ptr<WebRequestState> state;
  WorkTicket ticket;
};

namespace {

struct CurlEasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

// What the curl callbacks see of one transfer.
struct Transfer {
  std::vector<std::uint8_t> body;
  std::size_t maxBytes = 0;
  bool overLimit = false;
  // Borrowed from the job and the client, both of which outlive the blocking transfer.
  const std::atomic<bool>* cancelled = nullptr;
  const std::atomic<bool>* aborting = nullptr;
  WebRequestState* state = nullptr;
};

// Returning fewer bytes than offered makes curl stop the transfer. With a limit of 10 and 8 bytes
// held, a chunk of 2 fits exactly, while a chunk of 3 sets overLimit and ends it.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Counted as the bytes arrive: a chunked reply announces no length, so curl
  // cannot refuse it up front.
  if (transfer->body.size() + bytes > transfer->maxBytes) {
    transfer->overLimit = true;
    return 0;
  }
  transfer->body.insert(transfer->body.end(), data, data + bytes);
  return bytes;
}

// A nonzero return aborts the transfer, which is how Cancel and Shutdown reach one already
// running. Zero totals mean nothing is known yet and are not stored.
int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (downloadTotal > 0) transfer->state->expected = static_cast<std::uint64_t>(downloadTotal);
  if (downloadNow > 0) transfer->state->received = static_cast<std::uint64_t>(downloadNow);
  return (*transfer->cancelled || *transfer->aborting) ? 1 : 0;
}

Result<WebResponse> FetchNetwork(const WebJob& job, const std::atomic<bool>& aborting) {
  CurlEasy curl(curl_easy_init());
  if (!curl) return Fail("GET " + job.url + ": cannot create a transfer");
  Transfer transfer;
  transfer.maxBytes = job.options.maxBodyBytes;
  transfer.cancelled = &job.state->cancelled;
  transfer.aborting = &aborting;
  transfer.state = job.state.get();
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects have a protocol list of their own, so a reply cannot lead the transfer to another
  // scheme.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, job.options.maxRedirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, job.options.connectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, job.options.totalTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, job.options.lowSpeedBytesPerSecond);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, job.options.lowSpeedSeconds);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.options.maxBodyBytes));
  // Keeps curl from using signals for timeouts, which do not work with transfers on several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "drumpads");
  if (!job.options.noProxy.empty()) curl_easy_setopt(c, CURLOPT_NOPROXY, job.options.noProxy.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  // curl calls the progress function only when this is 0; without it a running transfer could not
  // be cancelled.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode code = curl_easy_perform(c);
  // Checked before the general error, because a stop from OnBody would otherwise read as a plain
  // write failure.
  if (transfer.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
    return Fail("GET " + job.url + ": body over the limit of " + std::to_string(job.options.maxBodyBytes) + " bytes");
  }
  if (code != CURLE_OK) {
    return Fail("GET " + job.url + ": " + (errorText[0] ? errorText : curl_easy_strerror(code)));
  }
  WebResponse response;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  char* effective = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  response.url = effective ? effective : job.url;
  // curl counts an HTTP error reply as a successful transfer, so the status needs its own check.
  if (response.status < 200 || response.status > 299) {
    return Fail("GET " + job.url + ": HTTP " + std::to_string(response.status));
  }
  response.bytes = std::move(transfer.body);
  return response;
}

// Whether path lies inside root, both already canonical.
bool IsBelow(const std::filesystem::path& path, const std::filesystem::path& root) {
  // Compares whole path components, so /data/app2 is not below /data/app. The root must be used up
  // with something left in the path: /data/app/a.txt passes, /data/app itself does not.
  auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end() && pathAt != path.end();
}

// The path of a file address is taken as written: the program builds these
// addresses by joining plain paths, so nothing is percent-decoded.
Result<WebResponse> FetchFile(const WebJob& job, const std::vector<std::filesystem::path>& roots) {
  std::string path = job.url.substr(std::string_view("file://").size());
  if (StartsWithNoCase(path, "localhost/")) path.erase(0, std::string_view("localhost").size());
  if (path.empty() || path.front() != '/') return Fail("GET " + job.url + ": not a local absolute path");
  std::error_code error;
  // Resolves "..", and links, so the root check sees where the file really is.
  const auto real = std::filesystem::weakly_canonical(path, error);
  if (error) return Fail("GET " + job.url + ": " + error.message());
  // With no roots set, every file is refused.
  if (std::none_of(roots.begin(), roots.end(), [&](const auto& root) { return IsBelow(real, root); })) {
    return Fail("GET " + job.url + ": outside the folders the program may read");
  }
  if (!std::filesystem::exists(real, error)) return Fail("GET " + job.url + ": No such file");
  if (!std::filesystem::is_regular_file(real, error)) return Fail("GET " + job.url + ": not a file");
  const auto size = std::filesystem::file_size(real, error);
  if (error) return Fail("GET " + job.url + ": " + error.message());
  // Checked before the buffer is sized, so an oversized file costs no memory.
  if (size > job.options.maxBodyBytes) {
    return Fail("GET " + job.url + ": body over the limit of " + std::to_string(job.options.maxBodyBytes) + " bytes");
  }
  WebResponse response;
  response.status = 200;
  response.url = job.url;
  response.bytes.resize(size);
  std::ifstream in(real, std::ios::binary);
  // A file that shrank since its size was taken gives a short read, which fails here instead of
  // returning a zero-padded body.
  if (!in || !in.read(reinterpret_cast<char*>(response.bytes.data()), std::streamsize(size))) {
    return Fail("GET " + job.url + ": cannot be read");
  }
  return response;
}

}  // namespace

WebClient& WebClient::Instance() {
  // The queue must outlive the client, whose shutdown still closes tickets.
  MainThreadQueue::Instance();
  static WebClient client;
  return client;
}

WebClient::WebClient() { curl_global_init(CURL_GLOBAL_DEFAULT); }

WebClient::~WebClient() { Shutdown(); }

// Roots are stored in the same canonical form FetchFile gives its paths, which IsBelow relies on.
// The new list replaces the old one whole, without the folders that are empty or cannot be
// resolved.
void WebClient::SetAllowedRoots(std::vector<std::string> roots) {
  std::vector<std::filesystem::path> canonical;
  for (const auto& root : roots) {
    std::error_code error;
    auto path = std::filesystem::weakly_canonical(root, error);
    if (error || root.empty()) {
      Log::Warning("Web: allowed folder " + root + " ignored: " + (error ? error.message() : "empty"));
      continue;
    }
    canonical.push_back(std::move(path));
  }
  std::lock_guard lock(mutex_);
  roots_ = std::move(canonical);
}

// Returns a copy, so the file checks run without the lock.
std::vector<std::filesystem::path> WebClient::AllowedRoots() const {
  std::lock_guard lock(mutex_);
  return roots_;
}

WebRequest WebClient::Get(const std::string& url, const WebOptions& options, WebRequest::Callback onDone) {
  auto job = std::make_unique<WebJob>();
  job->url = url;
  job->options = options;
  job->onDone = std::move(onDone);
  job->state = std::make_shared<WebRequestState>();
  job->ticket = MainThreadQueue::Instance().StartWork();
  WebRequest handle(job->state);
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      // Threads start with the first request, so a program that fetches nothing has none.
      if (workers_.empty()) {
        for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
      }
      queue_.push_back(std::move(job));
    }
  }
  // A job still held here was not queued. Run then reports the shutdown error through the ticket,
  // like any other result.
  if (job) {
    Run(*job);  // refused at once: the client is shut down
  } else {
    wake_.notify_one();
  }
  return handle;
}

void WebClient::WorkerLoop() {
  for (;;) {
    std::unique_ptr<WebJob> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping comes before the queue, so no further job is started once Shutdown has begun.
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    Run(*job);
  }
}

void WebClient::Run(WebJob& job) {
  // This error stands when none of the schemes below match.
  Result<WebResponse> result = Fail("GET " + job.url + ": unsupported address (only http, https and file)");
  bool stopped;
  {
    std::lock_guard lock(mutex_);
    stopped = stopping_;
  }
  if (stopped) {
    result = Fail("GET " + job.url + ": the web client is shut down");
  } else if (StartsWithNoCase(job.url, "http://") || StartsWithNoCase(job.url, "https://")) {
    result = FetchNetwork(job, aborting_);
  } else if (StartsWithNoCase(job.url, "file://")) {
    result = FetchFile(job, AllowedRoots());
  }
  // A transfer cut short by Shutdown answers nobody: the program is leaving.
  if (!stopped && aborting_) job.state->cancelled = true;
  // The closure holds the state itself, since the job is gone by the time it may run. It checks
  // cancelled again, so a Cancel after the transfer finished still silences the callback, and sets
  // done first so that IsDone is true inside it.
  job.ticket.Complete([state = job.state, onDone = std::move(job.onDone), result = std::move(result)]() mutable {
    if (state->cancelled) return;
    state->done = true;
    if (onDone) onDone(std::move(result));
  });
}

// The threads are joined outside the lock, because a worker needs the mutex to wake and see
// stopping_. A second call, such as the destructor's, finds both containers empty and does nothing
// more.
void WebClient::Shutdown() {
  std::vector<std::thread> workers;
  std::deque<std::unique_ptr<WebJob>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    aborting_ = true;
    workers.swap(workers_);
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& worker : workers) worker.join();
  // Dropping the jobs closes their tickets without a callback.
  for (auto& job : dropped) job->state->cancelled = true;
}

}  // namespace dp

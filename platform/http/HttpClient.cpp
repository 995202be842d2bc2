// The libcurl worker: one thread drives a multi handle; requests are handed over through a locked queue and
// curl_multi_wakeup, so the worker sleeps in curl_multi_poll while nothing is due.
#include "platform/http/HttpClient.h"


#include <algorithm>
#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace qb::http {

namespace {

// Runs HTTP transfers on a single worker thread. Send checks the request, wraps it in a Job and
// queues it; Run starts queued jobs, drops canceled ones, lets libcurl move data and passes
// finished ones to Finish, which calls the job's callback. The queue and the stop flag are shared
// under the mutex, while the running map and the easy handles belong to the worker alone. Both
// Send forms differ only in their `done` and `canceled` functions.
std::once_flag curlInit;

// Lives on the heap at a fixed address from Send until Finish or cancellation, because libcurl
// keeps raw pointers into it.
struct Job {
  HttpRequest request;
  HttpClient::Completion done;
  std::function<bool()> canceled; // polled by the worker; true aborts the transfer silently
  std::string body;
  bool bodyTooLarge = false;
  curl_slist* headers = nullptr;
  CURL* easy = nullptr;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  Job& job = *static_cast<Job*>(user);
  const std::size_t n = size * count;
  // Compares with the room left, so nothing can wrap: with a bound of 10 and 8 bytes stored, 4
  // more exceed the remaining 2. The flag lets Finish tell this abort from other write errors.
  if (n > job.request.maxBodyBytes - std::min(job.body.size(), job.request.maxBodyBytes)) {
    job.bodyTooLarge = true;
    return 0; // anything but n aborts the transfer
  }
  job.body.append(data, n);
  return n;
}

bool Startable(const HttpRequest& request, std::string& error) {
  if (request.method != "GET" && request.method != "POST") {
    error = "unsupported HTTP method";
    return false;
  }
  if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) {
    error = "unsupported URL scheme";
    return false;
  }
  return true;
}

} // namespace

struct HttpClient::Worker {
  CURLM* multi = nullptr;
  std::mutex mutex; // guards incoming and stopping
  std::deque<std::unique_ptr<Job>> incoming;
  bool stopping = false;
  std::unordered_map<CURL*, std::unique_ptr<Job>> running; // worker thread only
  std::thread thread;

  Worker() {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
    // Started last, since Run uses `multi` at once.
    thread = std::thread([this] { Run(); });
  }

  // The order matters: raise the flag, wake the worker, join it, and only then free the multi
  // handle it was using.
  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    thread.join();
    curl_multi_cleanup(multi);
  }

  void Enqueue(std::unique_ptr<Job> job) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(job));
    }
    // A wake-up sent while the worker is busy makes its next poll return at once, so a new job
    // does not wait out the time-out.
    curl_multi_wakeup(multi);
  }

  void Start(std::unique_ptr<Job> job) {
    CURL* easy = curl_easy_init();
    const HttpRequest& r = job->request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is returned to the caller as an ordinary response, so headers and body go to no
    // other address.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which is unsuitable in a threaded program.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
    // A body announced longer than the bound is refused before any of it arrives.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBodyBytes));
    for (const auto& [name, value] : r.headers)
      job->headers = curl_slist_append(job->headers, (name + ": " + value).c_str());
    if (r.method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      // libcurl does not copy this buffer; it stays valid because the Job owns the body. The
      // explicit size above lets it contain zero bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
      // "Content-Type:" alone removes libcurl's default form type, so a bodiless POST claims no format.
      job->headers = curl_slist_append(
          job->headers, r.contentType.empty() ? "Content-Type:" : ("Content-Type: " + r.contentType).c_str());
      // Suppresses "Expect: 100-continue", which could hold back a larger body while waiting for
      // the server's go-ahead.
      job->headers = curl_slist_append(job->headers, "Expect:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headers);
    job->easy = easy;
    curl_multi_add_handle(multi, easy);
    running.emplace(easy, std::move(job));
  }

  // The status is read before Release destroys the handle. The callback runs last, with no lock
  // held, so it may call Send; while it runs, every other transfer waits.
  void Finish(CURL* easy, CURLcode code) {
    auto it = running.find(easy);
    if (it == running.end()) return;
    std::unique_ptr<Job> job = std::move(it->second);
    running.erase(it);
    HttpResponse response;
    if (code == CURLE_OK) {
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
      response.body = std::move(job->body);
    } else if (job->bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      response.transportError =
          "the reply body is over the bound of " + std::to_string(job->request.maxBodyBytes) + " bytes";
    } else {
      response.transportError = curl_easy_strerror(code);
    }
    Release(*job);
    if (!job->canceled()) job->done(std::move(response));
  }

  // The handle leaves the multi handle before it is cleaned up, and the header list is freed last
  // because the handle refers to it.
  void Release(Job& job) {
    curl_multi_remove_handle(multi, job.easy);
    curl_easy_cleanup(job.easy);
    curl_slist_free_all(job.headers);
    job.easy = nullptr;
    job.headers = nullptr;
  }

  void Run() {
    for (;;) {
      std::deque<std::unique_ptr<Job>> fresh;
      bool stop = false;
      {
        std::lock_guard lock(mutex);
        fresh.swap(incoming);
        stop = stopping;
      }
      // Jobs taken from the queue but not started have no handles yet and are simply destroyed
      // with `fresh`.
      if (stop) {
        for (auto& [easy, job] : running) Release(*job);
        running.clear(); // their promises fault as abandoned
        return;
      }
      for (auto& job : fresh) Start(std::move(job));
      // Drop transfers whose reader has canceled.
      for (auto it = running.begin(); it != running.end();) {
        if (it->second->canceled()) {
          Release(*it->second);
          it = running.erase(it);
        } else {
          ++it;
        }
      }
      int active = 0;
      curl_multi_perform(multi, &active);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued))
        if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
      // Cancellation sends no wake-up, so while transfers run the poll lasts at most 50 ms to
      // notice it soon.
      curl_multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 50, nullptr);
    }
  }
};

HttpClient::HttpClient() : worker_(std::make_unique<Worker>()) {}
HttpClient::~HttpClient() = default;

bool HttpClient::Send(HttpRequest request, Completion done, std::string& error) {
  if (!Startable(request, error)) return false;
  auto job = std::make_unique<Job>();
  job->request = std::move(request);
  job->done = std::move(done);
  job->canceled = [] { return false; };
  worker_->Enqueue(std::move(job));
  return true;
}

Async<HttpResponse> HttpClient::Send(HttpRequest request) {
  std::string error;
  if (!Startable(request, error)) return MakeFaultedAsync<HttpResponse>(error);
  auto promise = std::make_shared<Promise<HttpResponse>>();
  Async<HttpResponse> result = promise->GetAsync();
  auto job = std::make_unique<Job>();
  job->request = std::move(request);
  job->done = [promise](HttpResponse response) { promise->SetResult(std::move(response)); };
  // A canceled Async leaves its promise settled, which is what the worker polls for. Both
  // functions share the promise, so destroying the job unanswered abandons it.
  job->canceled = [promise] { return promise->IsSettled(); };
  worker_->Enqueue(std::move(job));
  return result;
}

} // namespace qb::http

/*
 * Sends form-encoded POST requests through one curl multi handle, without threads or locks, so
 * each call on a client belongs on the same thread. Post builds a Transfer keyed by its curl
 * handle and either starts it or leaves it waiting in its named queue. Poll drives curl, whose
 * callbacks fill the request's body and headers, and passes each completed handle to Impl::Finish,
 * which settles the request's state. Transfers end in Drop, which frees the curl objects and
 * starts the next of the queue.
 */
#include "platform/http.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

namespace aq {

namespace {

// A save text is tens of kilobytes; anything far beyond that is not an answer of ours and
// must not grow memory without bound.
constexpr size_t kMaxBody = 64u << 20;

// Several clients may be created, but curl's global set-up runs once, before the first multi
// handle exists.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '*';
}

// Bytes are taken as unsigned, so a UTF-8 byte above 0x7f gives valid table indexes. For example
// "a b&c" becomes "a+b%26c": '&' is 0x26, high digit 2, low digit 6.
void AppendEncoded(std::string& out, std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// A header name or value that could end the header line early and start another one.
bool HeaderSafe(std::string_view s) {
    // The unsigned loop variable matters: UTF-8 bytes pass, whereas as negative chars they would
    // count as below 0x20. A tab is refused too.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

const std::string& HttpRequest::header(std::string_view name) const {
    if (!ok()) return empty_;
    // OnHeader stores names in lower case, so lowering the wanted name once is enough. With a
    // repeated header the first one received wins.
    const std::string want = Lower(name);
    for (const auto& [n, v] : headers_)
        if (n == want) return v;
    return empty_;
}

std::string HttpForm::Encode() const {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '&';
        AppendEncoded(out, fields[i].first);
        out += '=';
        AppendEncoded(out, fields[i].second);
    }
    return out;
}

// ---- client ---------------------------------------------------------------------------------------

struct HttpClient::Impl {
    // Curl holds raw pointers to this struct and its form text. Map nodes do not move when others
    // come or go, so both stay valid until Drop erases the entry.
    struct Transfer {
        HttpRequestPtr request;
        curl_slist* headers = nullptr;
        std::string form; // kept alive while curl reads it
        float timeout = 0;
        bool tooLarge = false;
        bool started = false; // handed to the multi handle (a queued one waits its turn)
        std::string queue;
    };
    CURLM* multi = nullptr;
    std::map<CURL*, Transfer> transfers;
    std::map<std::string, std::deque<CURL*>> queues; // front: the one in flight

    // Hands the transfer to curl; false (and the request failed, the transfer dropped) when
    // curl refuses it.
    bool Start(CURL* easy) {
        auto it = transfers.find(easy);
        if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
            it->second.started = true;
            return true;
        }
        // Drop may go on to start the next waiting transfer, which can fail the same way, so a
        // refusal works its way through the queue instead of blocking it.
        Fail(*it->second.request, "the HTTP client could not queue the transfer");
        Drop(it);
        return false;
    }

    static size_t OnBody(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string& body = t->request->body_;
        const size_t len = size * n;
        // Checked before appending, so the body never exceeds the limit; exactly kMaxBody bytes
        // still pass. The flag lets Finish tell this abort from other write errors.
        if (body.size() + len > kMaxBody) {
            t->tooLarge = true;
            return 0; // makes curl abort the transfer
        }
        body.append(data, len);
        return len;
    }

    // One header line of the answer ("Name: value\r\n"); a status line starts a new set, so
    // only the final answer's headers are kept after a redirect or a 100 Continue.
    static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        std::string_view line(data, len);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        auto& headers = t->request->headers_;
        if (line.rfind("HTTP/", 0) == 0) {
            headers.clear();
            return len;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || headers.size() >= 100) return len;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        headers.emplace_back(Lower(line.substr(0, colon)), std::string(value));
        return len;
    }

    // Clears what has arrived so far, so an error page or half a body is not kept. The status
    // stays, which is how a failed request can still report 500.
    static void Fail(HttpRequest& r, std::string why) {
        r.body_.clear();
        r.headers_.clear();
        r.error_ = std::move(why);
        r.state_ = HttpRequest::State::Failed;
    }

    void Finish(CURL* easy, CURLcode code) {
        auto it = transfers.find(easy);
        if (it == transfers.end()) return;
        Transfer& t = it->second;
        HttpRequest& r = *t.request;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // Stored before the outcome is chosen, because failed requests report it as well. Curl
        // counts a transfer with status 404 as CURLE_OK, hence the separate test of the status
        // range.
        r.status_ = status;
        if (code == CURLE_OK && status >= 200 && status < 300) {
            r.state_ = HttpRequest::State::Answered;
        } else if (code == CURLE_OK) {
            Fail(r, "HTTP status " + std::to_string(status));
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            Fail(r, "time-out after " + fmtSeconds(t.timeout));
        } else if (t.tooLarge) {
            Fail(r, "response larger than " + std::to_string(kMaxBody) + " bytes");
        } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST) {
            Fail(r, std::string("no connection: ") + curl_easy_strerror(code));
        } else {
            Fail(r, curl_easy_strerror(code));
        }
        // Must come last: it erases the Transfer, so t dangles afterwards, and r too if the caller
        // has let go of the request.
        Drop(it);
    }

    // Ends a transfer; the next of its queue, if any, starts.
    void Drop(std::map<CURL*, Transfer>::iterator it) {
        CURL* easy = it->first;
        // Curl wants a handle out of the multi handle before its cleanup, and the header list must
        // outlive the transfer using it. A waiting transfer was never added, so there is nothing
        // to remove.
        if (it->second.started) curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(it->second.headers);
        // Copied out because the erase below destroys the entry, while the queue handling still
        // needs both values.
        const std::string queue = std::move(it->second.queue);
        const bool started = it->second.started;
        transfers.erase(it);
        if (queue.empty()) return;
        auto q = queues.find(queue);
        if (q == queues.end()) return;
        std::deque<CURL*>& line = q->second;
        // The dropped handle need not be at the front, since cancelling goes in map order. An
        // emptied queue is removed, so the next post under that name starts at once.
        line.erase(std::find(line.begin(), line.end(), easy));
        if (line.empty()) {
            queues.erase(q);
            return;
        }
        // A waiting one dropped (cancelled) leaves the one in flight alone.
        if (started) Start(line.front());
    }

    static std::string fmtSeconds(float s) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g s", static_cast<double>(s));
        return buf;
    }
};

HttpClient::HttpClient(float timeoutSeconds) : impl_(std::make_unique<Impl>()), timeout_(timeoutSeconds) {
    GlobalInit();
    impl_->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Dropping a transfer in flight may hand its successor to curl, but nothing drives curl in
    // this loop, and the successor is cancelled in a later pass. Each pass removes at least one
    // entry, so the loop ends.
    while (!impl_->transfers.empty()) {
        auto it = impl_->transfers.begin();
        Impl::Fail(*it->second.request, "cancelled");
        impl_->Drop(it);
    }
    curl_multi_cleanup(impl_->multi);
}

HttpRequestPtr HttpClient::Post(const std::string& url, const HttpForm& form, const HttpHeaders& headers,
                                const std::string& queue) {
    auto request = std::make_shared<HttpRequest>();
    request->url_ = url;
    // Checked before any curl object exists, so this return has nothing to free. A colon in a name
    // would move the point where the name ends.
    for (const auto& [name, value] : headers)
        if (name.empty() || !HeaderSafe(name) || !HeaderSafe(value) || name.find(':') != std::string::npos) {
            Impl::Fail(*request, "a request header holds a line break or a control character");
            return request;
        }
    CURL* easy = impl_->multi ? curl_easy_init() : nullptr;
    if (!easy) {
        Impl::Fail(*request, "the HTTP client could not start a transfer");
        return request;
    }
    Impl::Transfer& t = impl_->transfers[easy];
    t.request = request;
    t.form = form.Encode();
    t.timeout = timeout_;
    t.headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    for (const auto& [name, value] : headers)
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Only web addresses: a configured address must not reach files or other protocols.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Curl does not copy this text, so it has to point into t.form and not at a temporary.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.form.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.form.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // Rounded up because curl reads 0 ms as no limit: 0.0004 s becomes 1 ms. A limit of zero or
    // less sets none. A queued request keeps the limit in force when it was posted.
    if (timeout_ > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(timeout_ * 1000.f)));
    if (!queue.empty()) {
        // With A, B and C posted to one queue, A starts now; B starts when Drop removes A, then C
        // when B goes. Waiting ones already count as pending.
        t.queue = queue;
        std::deque<CURL*>& line = impl_->queues[queue];
        line.push_back(easy);
        if (line.size() > 1) return request; // starts when the one before it ends
    }
    impl_->Start(easy);
    return request;
}

void HttpClient::Poll() {
    if (impl_->transfers.empty()) return;
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    // The handle and result are passed by value, as the message m points to is no longer valid
    // once Drop removes the handle.
    while (CURLMsg* m = curl_multi_info_read(impl_->multi, &left))
        if (m->msg == CURLMSG_DONE) impl_->Finish(m->easy_handle, m->data.result);
}

void HttpClient::Finish(float seconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<float>(seconds);
    while (!impl_->transfers.empty() && Clock::now() < end) {
        Poll();
        // Sleeps until there is network activity, at most 20 ms, instead of spinning. The test
        // before it avoids a last wait once everything has ended.
        if (!impl_->transfers.empty()) curl_multi_poll(impl_->multi, nullptr, 0, 20, nullptr);
    }
    while (!impl_->transfers.empty()) {
        auto it = impl_->transfers.begin();
        Impl::Fail(*it->second.request, "cancelled");
        impl_->Drop(it);
    }
}

int HttpClient::pending() const {
    return static_cast<int>(impl_->transfers.size());
}

HttpRequestPtr Http::Post(const std::string& url, const HttpForm& form, const HttpHeaders& headers,
                          const std::string& queue) {
    return Engine::current().http().Post(url, form, headers, queue);
}

// The lambda shares ownership, so the request lives on while awaited even if the caller drops it.
// A null request counts as done.
detail::WaitAwaiter WaitFor(HttpRequestPtr request) {
    return {{RoutineWait::Phase::Frame, [r = std::move(request)] { return !r || r->isDone(); }}};
}

} // namespace aq

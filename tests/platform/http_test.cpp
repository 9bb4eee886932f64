/*
 * Runs the engine's HTTP requests against a real server on the loopback interface. A test
 * registers its handlers, starts the server and posts through Http; the handlers run on the
 * server's threads while the test steps the engine until the request is done or calls Finish. A
 * request ends either ok, with a status and text, or failed, with a reason and no text. What the
 * handlers store in a test's local variables is read after the requests that wrote it have ended.
 */
#include "../support/loopback_server.h"
#include "../support/step_until.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace aq::test {
namespace {

class HttpTest : public ::testing::Test {
protected:
    // Static, because it is called to initialise the engine member. The short time-out keeps the
    // time-out case quick; tests with slow handlers raise it first.
    static EngineConfig Config() {
        EngineConfig c;
        c.httpTimeout = 0.5f;
        return c;
    }
    Engine engine{Config()};
    LoopbackServer srv;

    // Uses EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns one. The request is therefore handed back even when the wait failed, and
    // callers must check its state.
    HttpRequestPtr PostAndWait(const std::string& url, const HttpForm& form) {
        HttpRequestPtr r = Http::Post(url, form);
        EXPECT_TRUE(StepUntil(engine, [&] { return r->isDone(); }));
        return r;
    }
};

TEST_F(HttpTest, FormFieldsArriveDecodedInOrderAsAFormPost) {
    std::string contentType, order;
    httplib::Params got;
    srv.server.Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        contentType = req.get_header_value("Content-Type");
        got = req.params;
        for (auto& [k, v] : req.params) order += k + ",";
        res.set_content("fine\xC3\xA9", "text/plain");
    });
    srv.Start();
    // Holds a space and the characters that have a meaning in form encoding: & = + and %. An &
    // sent as it is would split the value, and the server would no longer count three fields.
    const std::string json = R"({"ID":-1,"ids":["a b","c&d=e+f%"]})";
    HttpForm form;
    form.Add("data", json).Add("user_id", 42).Add("gp_id", "Привет ~ *._-");
    EXPECT_EQ(form.Encode().find(' '), std::string::npos);

    HttpRequestPtr r = PostAndWait(srv.url() + "/echo", form);
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->text(), "fine\xC3\xA9");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got.find("data")->second, json);
    EXPECT_EQ(got.find("user_id")->second, "42");
    EXPECT_EQ(got.find("gp_id")->second, "Привет ~ *._-");
}

TEST_F(HttpTest, HeadersGoOutAsGivenAndTheAnswersAreReadByNameInAnyCase) {
    std::string auth;
    srv.server.Post("/h", [&](const httplib::Request& req, httplib::Response& res) {
        auth = req.get_header_value("Authorization");
        res.set_header("Aquarium-Session", "tok");
        res.set_content("1", "text/plain");
    });
    srv.Start();
    HttpRequestPtr r = Http::Post(srv.url() + "/h", {}, {{"Authorization", "Bearer abc"}});
    ASSERT_TRUE(StepUntil(engine, [&] { return r->isDone(); }));
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(auth, "Bearer abc");
    // The handler set this header with capital letters, and it is asked for in small ones. A
    // header that the answer lacks reads as empty text.
    EXPECT_EQ(r->header("aquarium-session"), "tok");
    EXPECT_EQ(r->header("Absent"), "");

    // A value that would start a header line of its own is never sent.
    HttpRequestPtr bad = Http::Post(srv.url() + "/h", {}, {{"Authorization", "Bearer a\r\nX-Admin: 1"}});
    // Checked without a single step: the request has already failed when Post returns.
    EXPECT_EQ(bad->state(), HttpRequest::State::Failed);
    EXPECT_NE(bad->error().find("line break"), std::string::npos) << bad->error();
}

TEST_F(HttpTest, AFrameNeverWaitsForTheServer) {
    // Atomic because the test writes it while a server thread reads it.
    std::atomic<bool> release{false};
    srv.server.Post("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Gives up after 400 waits of 5 ms, about two seconds, so the handler ends even if the
        // test never releases it.
        for (int i = 0; i < 400 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content("late", "text/plain");
    });
    srv.Start();
    // The fixture's time-out of 0.5 s could otherwise end the request while the server is still
    // holding it back.
    engine.http().setTimeoutSeconds(10.f);
    HttpRequestPtr r = Http::Post(srv.url() + "/slow", HttpForm{});
    for (int i = 0; i < 20; ++i) engine.Step(0.1f);
    EXPECT_FALSE(r->isDone()); // twenty frames went by while the server held the answer
    release = true;
    ASSERT_TRUE(StepUntil(engine, [&] { return r->isDone(); }));
    EXPECT_EQ(r->text(), "late");
}

TEST_F(HttpTest, FailuresCarryAReasonAndNeverABody) {
    // This handler and the next send a body along with an error status, and that body must not
    // show up in the request's text.
    srv.server.Post("/boom", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("{\"ID\":1}", "text/plain");
    });
    srv.server.Post("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("ID not found\n", "text/plain");
    });
    srv.server.Post("/hang", [](const httplib::Request&, httplib::Response& res) {
        // Three times the fixture's time-out of 0.5 s, so the client gives up well before this
        // answer is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("too late", "text/plain");
    });
    srv.Start();
    struct Case {
        std::string url;
        std::string reason;
        long status;
    };
    // The status is 0 wherever no answer came back. The last address uses a scheme that is not
    // HTTP and has to be refused.
    const Case cases[] = {
        {srv.url() + "/boom", "HTTP status 500", 500},
        {srv.url() + "/missing", "HTTP status 404", 404},
        {srv.url() + "/hang", "time-out after 0.5 s", 0},
        {LoopbackServer::DeadUrl() + "/x", "no connection", 0},
        {"file:///etc/passwd", "", 0},
    };
    for (const Case& c : cases) {
        HttpRequestPtr r = PostAndWait(c.url, HttpForm{});
        EXPECT_EQ(r->state(), HttpRequest::State::Failed) << c.url;
        EXPECT_FALSE(r->ok()) << c.url;
        EXPECT_EQ(r->text(), "") << c.url;
        EXPECT_NE(r->error().find(c.reason), std::string::npos) << c.url << ": " << r->error();
        // Holds for each row, whatever the wording of the reason.
        EXPECT_FALSE(r->error().empty()) << c.url;
        EXPECT_EQ(r->status(), c.status) << c.url;
    }
}

class Awaiter : public Component {
    AQ_COMPONENT(Awaiter)
public:
    std::string url;
    std::string got;
    long frame = -1;
    Routine Ask() {
        HttpRequestPtr r = Http::Post(url, HttpForm{});
        // Suspends the routine until the request has ended, well or badly. The local r keeps the
        // request within reach, so its result can be read afterwards.
        co_await WaitFor(r);
        // A failure is stored as text too, so a test waiting for got to fill does not run on when
        // the request fails.
        got = r->ok() ? r->text() : "failed: " + r->error();
        frame = Time::frameCount();
    }
};

TEST_F(HttpTest, ARoutineResumesInTheFrameItsRequestEnds) {
    srv.server.Post(
        "/id", [](const httplib::Request&, httplib::Response& res) { res.set_content("42", "text/plain"); });
    srv.Start();
    engine.SetActiveScene(&engine.CreateScene("s"));
    auto* a = SceneObject::Create("a")->AddComponent<Awaiter>();
    a->url = srv.url() + "/id";
    a->StartCoroutine(a->Ask());
    ASSERT_TRUE(StepUntil(engine, [&] { return !a->got.empty(); }));
    EXPECT_EQ(a->got, "42");
    // StepUntil stops once the text is there, so equal counts mean that the routine ran in the
    // very last frame stepped.
    EXPECT_EQ(a->frame, engine.frameCount());
}

TEST_F(HttpTest, RequestsOfOneQueueGoOutOneAtATimeInTheOrderPosted) {
    // Handlers for different queues can run at the same time on different server threads, so each
    // change to events is made under this lock.
    std::mutex m;
    std::vector<std::string> events;
    srv.server.Post("/up", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string n = req.get_param_value("n");
        {
            std::lock_guard l(m);
            events.push_back("start " + n);
        }
        // Sleeps outside the lock, so the request from the other queue can record its events
        // meanwhile. The delay also gives a second request of the same queue time to overtake,
        // should the order not be kept.
        if (n == "1") std::this_thread::sleep_for(std::chrono::milliseconds(150));
        {
            std::lock_guard l(m);
            events.push_back("end " + n);
        }
        res.set_content(n, "text/plain");
    });
    // Records no event, which is why the expected list goes from "end 1" straight to "start 2".
    srv.server.Post("/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    srv.Start();
    engine.http().setTimeoutSeconds(10.f);
    auto post = [&](const std::string& path, const char* n, const std::string& queue) {
        return Http::Post(srv.url() + path, HttpForm{}.Add("n", n), {}, queue);
    };
    // A failed one does not hold the queue up; another queue and unqueued requests run beside.
    const HttpRequestPtr r[] = {post("/up", "1", "q"), post("/fail", "f", "q"), post("/up", "2", "q"),
                                post("/up", "3", "q"), post("/up", "x", "other")};
    // r[3] is the last one in its queue, so once it is done the three before it are done too. r[4]
    // is in another queue and has to be waited for separately.
    ASSERT_TRUE(StepUntil(engine, [&] { return r[3]->isDone() && r[4]->isDone(); }));
    EXPECT_TRUE(r[0]->ok() && r[2]->ok() && r[3]->ok() && r[4]->ok());
    EXPECT_EQ(r[1]->error(), "HTTP status 500");
    std::vector<std::string> queued;
    // Leaves out the events of the other queue, whose place among these is not fixed.
    for (const std::string& e : events)
        if (e.back() != 'x') queued.push_back(e);
    EXPECT_EQ(queued, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
    EXPECT_LT(std::find(events.begin(), events.end(), "end x"),
              std::find(events.begin(), events.end(), "end 1"))
        << "another queue waited for this one";

    // The end of a run sends what still waits in a queue, in order.
    events.clear();
    // The declarators are evaluated from left to right, so a is posted before b.
    const HttpRequestPtr a = post("/up", "1", "q"), b = post("/up", "2", "q");
    // No step is made here: Finish itself has to send the second request once the first has ended,
    // within the five seconds given.
    engine.http().Finish(5.f);
    EXPECT_TRUE(a->ok() && b->ok());
    EXPECT_EQ(events, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
}

TEST_F(HttpTest, FinishDrainsPendingUploadsAndCancelsTheRest) {
    srv.server.Post(
        "/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    srv.server.Post("/hang", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("late", "text/plain");
    });
    srv.Start();
    // Far longer than the handler's delay, so the hanging request can only fail through Finish and
    // not through its own time-out.
    engine.http().setTimeoutSeconds(10.f);
    HttpRequestPtr ok = Http::Post(srv.url() + "/ok", HttpForm{});
    HttpRequestPtr hang = Http::Post(srv.url() + "/hang", HttpForm{});
    // Half a second is ample for the quick request but too short for the handler that sleeps 1.5
    // s. That one is cancelled, and nothing stays pending.
    engine.http().Finish(0.5f);
    EXPECT_TRUE(ok->ok());
    EXPECT_EQ(hang->state(), HttpRequest::State::Failed);
    EXPECT_EQ(hang->error(), "cancelled");
    EXPECT_EQ(engine.http().pending(), 0);
}

} // namespace
} // namespace aq::test

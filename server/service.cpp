// Sections: helpers, the login, the save, the load, routing.
#include "server/service.h"

#include "server/form.h"

#include <chrono>

namespace aqs {
namespace {

// ---- helpers

constexpr const char* kNotSetId = "NotSet";

// Wall-clock seconds, because the results are stored as expiry times and compared again by later
// requests, possibly after a restart; a steady clock has no such fixed origin.
std::int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Reply Text(unsigned status, std::string body) {
    return Reply{status, std::move(body), {}};
}

Reply Unauthorized(std::string why) {
    Reply r = Text(401, std::move(why));
    r.headers.emplace_back("WWW-Authenticate", "Bearer");
    return r;
}

// A slow or overloaded database answers at once with a hint to come back, instead of a
// queue that holds the client; any other failure is the server's own.
Reply StoreFailure(const std::string& error) {
    // The store's error text only selects the status; the client gets a fixed message and not the
    // database's own words.
    if (!IsStoreBusy(error)) return Text(500, "storage error\n");
    Reply r = Text(503, "server busy; retry later\n");
    r.headers.emplace_back("Retry-After", "1");
    return r;
}

// The token from "Authorization: Bearer <token>", or empty.
std::string BearerToken(std::string_view header) {
    constexpr std::string_view prefix = "Bearer ";
    // The scheme must match exactly, including case and the single space. This tests only the
    // token's form; whether a session exists is decided later, inside the store job.
    if (header.size() <= prefix.size() || header.substr(0, prefix.size()) != prefix) return {};
    std::string_view token = header.substr(prefix.size());
    if (token.size() != 43) return {}; // 32 bytes in unpadded base64url
    for (char c : token)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return {};
    return std::string(token);
}

struct LoginOutcome {
    std::int64_t player = 0;
};

// Returns the player of the first linked id in the order gp, fb, gc, links the posted ids not
// yet linked to anyone, and creates a player when none is linked. An id linked to another
// player stays with that player.
std::int64_t LoginPlayer(Db& db, const std::array<std::string, 3>& ids, std::int64_t now) {
    // Kept per service so the second loop can tell an id with no link from one that belongs to
    // another player. With gp unlinked, fb linked to 7 and gc linked to 9, the player is 7, gp
    // gets linked to 7, and gc stays with 9.
    std::array<std::optional<std::int64_t>, 3> linked;
    std::int64_t player = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i].empty()) continue;
        linked[i] = db.FindLink(kServices[i], ids[i]);
        if (linked[i] && player == 0) player = *linked[i];
    }
    // Zero stands for "none found yet", which relies on player ids starting at 1. Linking waits
    // for a second loop because the player is not settled until the lookups are done.
    if (player == 0) player = db.CreatePlayer(now);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Losing the race means another instance linked the id meanwhile: start again and find it.
        if (!ids[i].empty() && !linked[i] && !db.AddLink(kServices[i], ids[i], player))
            throw RetryTransaction();
    }
    return player;
}

} // namespace

SaveService::SaveService(ServiceConfig config, Store& store, Metrics& metrics)
    : config_(std::move(config)), store_(store), metrics_(metrics),
      loginLimiter_(config_.loginRatePerSecond, config_.loginBurst) {
    // Filling the empty slots here lets Login call a verifier without a null check.
    for (auto& v : config_.verifiers)
        if (!v) v = std::make_shared<NoKeyVerifier>();
}

// ---- the login

void SaveService::Login(Request& request, std::function<void(Reply)>& done) {
    // Charged before the body is parsed, so malformed and refused logins use up the client's
    // allowance too.
    if (int wait = loginLimiter_.Take(request.remote)) {
        Reply r = Text(429, "too many logins; retry later\n");
        r.headers.emplace_back("Retry-After", std::to_string(wait));
        return done(std::move(r));
    }
    auto form = ParseForm(request.body);
    if (!form) return done(Text(400, "malformed form body\n"));
    std::array<std::string, 3> ids;
    std::vector<std::string> assertions;
    std::int64_t now = UnixNow();
    bool any = false;
    // The index i ties together kServices, the verifiers and ids, so the three must keep the same
    // order. All the id fields must be present; a service the player does not use is posted as
    // "NotSet", and its slot in ids stays empty, which LoginPlayer skips.
    for (std::size_t i = 0; i < kServices.size(); ++i) {
        std::string name = std::string(ServiceName(kServices[i])) + "_id";
        const std::string* id = FindField(*form, name);
        if (!id) return done(Text(400, "missing field " + name + "\n"));
        if (*id == kNotSetId) continue;
        if (!IsServiceId(*id)) return done(Text(400, "bad value of " + name + "\n"));
        const std::string* assertion =
            FindField(*form, std::string(ServiceName(kServices[i])) + "_assertion");
        AssertionCheck check = config_.verifiers[i]->Verify(*id, assertion ? *assertion : "", now);
        if (check != AssertionCheck::Valid)
            return done(Unauthorized("identity of " + name +
                                     " not proven: " + std::string(AssertionCheckName(check)) + "\n"));
        ids[i] = *id;
        // Keyed by service as well, so the same bytes could never stand for two services' proofs.
        assertions.push_back(HashToken(std::string(ServiceName(kServices[i])) + ":" + *assertion));
        any = true;
    }
    // Without this check LoginPlayer would find no link and create a new player that no id leads
    // back to.
    if (!any) return done(Text(400, "no service id given\n"));

    // Made outside the job, so the completion can send the same token whose hash the job stored.
    // The token itself is not handed to the database.
    auto token = NewSessionToken();
    auto hash = HashToken(token);
    auto expires = now + config_.tokenTtlSeconds;
    // The job writes these and the completion reads them, both possibly after Login has returned,
    // so they live on the heap and are shared by the two lambdas.
    auto player = std::make_shared<std::int64_t>(0);
    auto replayed = std::make_shared<bool>(false);
    store_.Submit(
        true,
        [ids, assertions, hash, expires, now, player, replayed](Db& db) {
            // An assertion dated no later than now is refused as stale after now + max age, so
            // it need not be remembered longer than that.
            for (const std::string& a : assertions)
                if (!db.UseAssertion(a, now + kAssertionMaxAgeSeconds + 1)) {
                    *replayed = true;
                    throw DbError("identity assertion used before"); // rolls the login back
                }
            *player = LoginPlayer(db, ids, now);
            // Runs in the same transaction as the assertion check and the linking, so a failure in
            // any of them leaves neither a session nor a used assertion behind.
            db.AddSession(hash, *player, expires);
            db.PruneSessions(now);
            db.PruneAssertions(now);
        },
        [done = std::move(done), token, expires, player, replayed](const std::string* error) {
            // Tested before the error, because a replay also arrives as a DbError and would
            // otherwise be answered as a storage failure with 500.
            if (*replayed) return done(Unauthorized("identity not proven: assertion already used\n"));
            if (error) return done(StoreFailure(*error));
            Reply r = Text(200, std::to_string(*player));
            r.headers.emplace_back(kTokenHeader, token);
            r.headers.emplace_back(kTokenExpiresHeader, std::to_string(expires));
            done(std::move(r));
        });
}

// ---- the save

void SaveService::Save(Request& request, std::function<void(Reply)>& done) {
    std::string token = BearerToken(request.authorization);
    if (token.empty()) return done(Unauthorized("a session token is required\n"));
    auto form = ParseForm(request.body);
    if (!form) return done(Text(400, "malformed form body\n"));
    // Points into form, which must outlive it. The contents are moved into the job only at Submit,
    // after the remaining checks have passed.
    std::string* data = FindField(*form, "data");
    if (!data) return done(Text(400, "missing field data\n"));

    // The game's form also carries the service ids, unused here; they are refused all the same
    // when malformed, so no form lets a bad id through.
    for (Service s : kServices) {
        // Unlike in Login, these fields may be missing or empty here.
        std::string name = std::string(ServiceName(s)) + "_id";
        const std::string* id = FindField(*form, name);
        if (id && !id->empty() && *id != kNotSetId && !IsServiceId(*id))
            return done(Text(400, "bad value of " + name + "\n"));
    }

    // The game's form names the global id; the settings window's names a service id.
    std::int64_t userId = 0;
    std::string serviceId;
    // When both fields are posted, user_id wins and id is not looked at. Exactly one of userId and
    // serviceId is set from here on, and the job tells them apart by userId being nonzero.
    if (const std::string* u = FindField(*form, "user_id")) {
        if (u->empty() || *u == "0") return done(Text(400, kNotSet));
        auto parsed = ParsePlayerId(*u);
        if (!parsed) return done(Text(400, "user_id must be a positive decimal integer\n"));
        userId = *parsed;
    } else if (const std::string* id = FindField(*form, "id")) {
        if (id->empty() || *id == kNotSetId) return done(Text(400, kNotSet));
        if (!IsServiceId(*id)) return done(Text(400, "bad value of id\n"));
        serviceId = *id;
    } else {
        return done(Text(400, kNotSet));
    }

    // Starts as NotFound, so the job's early returns for a foreign id or a missing player need not
    // set anything.
    enum class Outcome { Saved, NoSession, NotFound };
    auto outcome = std::make_shared<Outcome>(Outcome::NotFound);
    auto version = std::make_shared<std::int64_t>(0);
    int depth = config_.historyDepth;
    store_.Submit(
        true,
        [hash = HashToken(token), userId, serviceId, data = std::move(*data), now = UnixNow(), depth, outcome,
         version](Db& db) {
            // The session decides whose save is written; the posted id only has to agree with it.
            auto player = db.SessionPlayer(hash, now);
            if (!player) {
                *outcome = Outcome::NoSession;
                return;
            }
            bool mine = userId ? userId == *player : false;
            // The form does not say which service the id belongs to, so it is tried under each
            // until one links it to the session's player. An unlinked id yields an empty optional,
            // which never equals the player.
            for (std::size_t i = 0; !mine && !serviceId.empty() && i < kServices.size(); ++i)
                mine = db.FindLink(kServices[i], serviceId) == player;
            if (!mine) return; // another player's id answers as an unknown one
            *version = db.NextVersion(*player).value_or(0);
            // No row was updated, so there is no player to save for; real versions start at 1.
            if (*version == 0) return;
            db.InsertSave(*player, *version, now, data);
            // Removes versions below the given number. With depth 10 and version 12 that number is
            // 3, so versions 3 to 12 remain, ten in all.
            db.PruneSaves(*player, *version - depth + 1);
            *outcome = Outcome::Saved;
        },
        [done = std::move(done), outcome, version](const std::string* error) {
            // Must come before the outcome: the job may have set Saved and the commit still failed
            // afterwards, and such a save must not be acknowledged.
            if (error) return done(StoreFailure(*error));
            switch (*outcome) {
            case Outcome::Saved:
                return done(Text(200, "saved " + std::to_string(*version) + "\n"));
            case Outcome::NoSession:
                return done(Unauthorized("session expired or unknown\n"));
            case Outcome::NotFound:
                return done(Text(404, kNotFound));
            }
        });
}

// ---- the load

void SaveService::Load(Request& request, std::function<void(Reply)>& done) {
    std::string token = BearerToken(request.authorization);
    if (token.empty()) return done(Unauthorized("a session token is required\n"));
    auto form = ParseForm(request.body);
    if (!form) return done(Text(400, "malformed form body\n"));
    const std::string* u = FindField(*form, "user_id");
    // Answered with 200, where Save uses 400, and an unknown id below likewise gets 200 instead of
    // 404. Only the body tells these replies from save data.
    if (!u || u->empty() || *u == "0") return done(Text(200, kNotSet));
    auto userId = ParsePlayerId(*u);
    if (!userId) return done(Text(400, "user_id must be a positive decimal integer\n"));

    struct Result {
        bool session = false;
        std::optional<std::string> data;
    };
    auto result = std::make_shared<Result>();
    store_.Submit(
        false,
        [hash = HashToken(token), id = *userId, now = UnixNow(), result](Db& db) {
            // One query checks the session and fetches the save. Data is filled only when the
            // requested id is the session's own player, so another player's id looks the same as
            // one without a save.
            result->session = db.SessionAndSave(hash, now, id, result->data).has_value();
        },
        [done = std::move(done), result](const std::string* error) {
            if (error) return done(StoreFailure(*error));
            if (!result->session) return done(Unauthorized("session expired or unknown\n"));
            if (!result->data) return done(Text(200, kNotFound));
            done(Text(200, std::move(*result->data)));
        });
}

// ---- routing

void SaveService::Ready(std::function<void(Reply)>& done) {
    // The ping goes through the same read queue as loads, so a full queue or a slow database
    // reports not ready, as an unreachable one does.
    store_.Submit(
        false, [](Db& db) { db.Ping(); },
        [done = std::move(done)](const std::string* error) {
            if (!error) return done(Text(200, "ready\n"));
            Reply r = Text(503, "database unreachable\n");
            if (IsStoreBusy(*error)) r.headers.emplace_back("Retry-After", "1");
            done(std::move(r));
        });
}

// Compares whole paths, so a missing trailing slash gives "other". The views returned refer to
// string literals and stay valid after the path is gone.
std::string_view EndpointName(std::string_view path) {
    if (path == kLoginPath) return "login";
    if (path == kSavePath) return "save";
    if (path == kLoadPath) return "load";
    if (path == "/livez") return "livez";
    if (path == "/readyz") return "readyz";
    if (path == "/metrics") return "metrics";
    return "other";
}

void SaveService::Handle(Request request, std::function<void(Reply)> done) {
    std::string_view endpoint = EndpointName(request.path);
    bool postEndpoint = endpoint == "login" || endpoint == "save" || endpoint == "load";
    // The two tests must agree: the metrics path on the game listener gives true != false, and a
    // login on the metrics listener false != true, so both get 404.
    if (endpoint == "other" || (endpoint == "metrics") != (config_.listener == Listener::Metrics))
        return done(Text(404, "not found\n"));
    if (postEndpoint ? !request.post : !request.get) {
        Reply r = Text(405, "method not allowed\n");
        r.headers.emplace_back("Allow", postEndpoint ? "POST" : "GET");
        return done(std::move(r));
    }
    // The handlers borrow request and done from this frame. Whatever a store job needs must be
    // copied or moved into its lambdas, and done is empty once it has been moved there.
    if (endpoint == "login") return Login(request, done);
    if (endpoint == "save") return Save(request, done);
    if (endpoint == "load") return Load(request, done);
    if (endpoint == "livez") return done(Text(200, "live\n"));
    if (endpoint == "readyz") return Ready(done);
    // Only the metrics endpoint is left at this point.
    Reply r = Text(200, metrics_.Render());
    r.headers.emplace_back("Content-Type", "text/plain; version=0.0.4");
    done(std::move(r));
}

} // namespace aqs

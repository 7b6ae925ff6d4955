// The simulated players: one thread each, one kept-alive connection per server, every reply read
// the way the game reads it and checked against what the player knows of its own account.
#include "server_load_driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <latch>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include <httplib.h>

#include "client_reader.h"
#include "server/clock.h"

namespace velmora::server::test {

namespace {

using Steady = std::chrono::steady_clock;

// Each player keeps its first five failures and first five violations, and the report takes up to
// 20 of each, so four players with full lists already fill it. Only the samples are capped; the
// failure count goes on.
constexpr std::size_t kSamplesPerPlayer = 5;
constexpr std::size_t kSamplesInReport = 20;

// The server's own clock: the credit rule compares its readings, so the players' bounds use it too.
std::int64_t NowMs() {
    return SystemClock().NowMs();
}

// The cash the game sends beside its total, in its own float form; the server checks and ignores it.
std::string CashOf(std::int64_t seconds) {
    // $0.001 a minute: 120 s give 0.002. The arithmetic stays in float because to_chars writes the
    // shortest text that reads back as the same value, and a double would often need more digits.
    const float cash = static_cast<float>(seconds) * 0.001f / 60.0f;
    // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, cash).ptr;
    return std::string(buffer, end);
}

// The records as the game writes them: registration proposes 10 s and $0.001, which the server
// checks and does not take.
std::string PersonBody(const std::string& email) {
    // The address goes in unescaped, so it must hold no quote or backslash. The players' addresses
    // contain options.tag, which must therefore keep to that as well.
    return R"({"game_id":2,"email":")" + email + R"(","time_played":10,"total_cash":0.001,"cash_out":0})";
}

// Both figures come from the same seconds, so the record agrees with itself whatever total is
// claimed.
std::string UpdatingPersonBody(std::int32_t id, std::int64_t timePlayed) {
    return R"({"id":)" + std::to_string(id) + R"(,"time_played":)" + std::to_string(timePlayed) +
           R"(,"total_cash":)" + CashOf(timePlayed) + "}";
}

// One simulated player. RunLoad constructs it, runs it on a thread of its own and reads its
// results after the join, so nothing here is locked. It keeps its own account of what the server
// should hold, mainly held_ and the two registration times, and checks each reply against that.
class Player {
  public:
    // Keeps a reference to the options, which must outlive the player. With fastPlayerEvery at 4,
    // players 3, 7 and 11 are fast; with 0 none is. The random seed differs from player to player,
    // and the same options give a player the same sequence of draws. The clients are set up here,
    // before the latch, so that this work does not spread out the first burst.
    Player(const LoadOptions& options, int index, Steady::time_point deadline)
        : options_(options),
          index_(index),
          fast_(options.fastPlayerEvery > 0 &&
                index % options.fastPlayerEvery == options.fastPlayerEvery - 1),
          email_("player" + std::to_string(index) + "." + options.tag + "@example.com"),
          deadline_(deadline),
          random_(options.seed * 7919 + static_cast<std::uint64_t>(index)) {
        Connect();
    }

    // The latch comes before anything that can fail, because a player that never arrived would
    // leave all the others waiting. Without an account there is nothing to upload or read back, so
    // a failed registration ends the run.
    void Run(std::latch& start) {
        start.arrive_and_wait();
        if (!Register()) return;
        Play();
        Settle();
        ReadBack();
    }

    bool fast() const { return fast_; }
    std::int32_t id() const { return id_; }
    std::int64_t maxClaim() const { return maxClaim_; }
    std::int64_t held() const { return finalHeld_; }
    std::int64_t reportedCredits() const { return reported_; }
    // The most the rule allows this player: its highest total, within the whole seconds of real
    // time between registering and the final reading.
    std::int64_t allowed() const {
        // Meaningful only after ReadBack has set its time. With a highest total of 90 s and 61.4 s
        // between the two readings, the result is 61. The span starts before the registration was
        // sent and ends after the last reply, so it is not shorter than the time the server saw.
        return std::min(maxClaim_, std::max<std::int64_t>(0, (readBackMs_ - registerSentMs_) / 1000));
    }

    // Counts requests of every phase, while windowRequests and latenciesMs take only those begun
    // before the deadline.
    std::int64_t requests = 0;
    std::int64_t failures = 0;
    std::int64_t windowRequests = 0;
    Steady::time_point lastWindowReply{};
    std::vector<std::string> failureSamples;
    std::vector<std::string> violations;
    std::map<std::string, std::int64_t> byKind;
    std::map<std::string, std::int64_t> failedByKind;
    std::vector<double> latenciesMs;

  private:
    // A fresh connection to every server, kept alive for the requests that follow.
    void Connect() {
        // Old connections go first. The token is set again below because new clients know nothing
        // of it; on the first call it is still empty.
        clients_.clear();
        for (const auto& server : options_.servers) {
            auto client = std::make_unique<httplib::Client>(server);
            client->set_keep_alive(true);
            client->set_tcp_nodelay(true);
            // The time-outs turn a server that stops answering into a "no reply" failure instead
            // of a thread that RunLoad would wait for without end.
            client->set_connection_timeout(5);
            client->set_read_timeout(15);
            client->set_write_timeout(15);
            if (!options_.caFile.empty()) client->set_ca_cert_path(options_.caFile.c_str());
            if (!token_.empty()) client->set_bearer_token_auth(token_);
            clients_.push_back(std::move(client));
        }
    }

    // One request to the next server in turn; the reply body when it came with a 2xx status.
    std::optional<std::string> Send(const std::string& kind, const std::string& path,
                                    const std::string* body) {
        // Consecutive requests go to different servers: with two, an upload to the first is
        // followed by a request to the second, which must already show its effect. The turn
        // carries on across Connect. An empty list would divide by zero, which RunLoad rules out.
        httplib::Client& client = *clients_[next_++ % clients_.size()];
        const auto began = Steady::now();
        static const httplib::Headers kJson{{"Accept", "application/json"}};
        httplib::Result result =
            body ? client.Post(path, kJson, *body, "application/json") : client.Get(path);
        // The token must reach every client, since the next request goes to another server. A
        // repeated registration passes here too, so a token in its reply would replace the stored
        // one.
        if (result && kind == "register" && result->has_header("X-Device-Token")) {
            token_ = result->get_header_value("X-Device-Token");
            for (auto& each : clients_) each->set_bearer_token_auth(token_);
        }
        const auto ended = Steady::now();
        ++requests;
        ++byKind[kind];
        // The start of a request decides: one begun just before the deadline counts although its
        // reply comes later. Settle and ReadBack begin after it and leave the latencies alone.
        // Failed requests are timed as well.
        if (began < deadline_) {
            ++windowRequests;
            lastWindowReply = std::max(lastWindowReply, ended);
            latenciesMs.push_back(std::chrono::duration<double, std::milli>(ended - began).count());
        }
        // Covers missing replies and other statuses only. A 2xx reply that a caller cannot read is
        // counted through Fail alone, so failures can exceed the sum of the counts by kind.
        if (!result || result->status < 200 || result->status > 299) ++failedByKind[kind];
        if (!result) {
            Fail(kind + " " + path + ": no reply (" + httplib::to_string(result.error()) + ")");
            return std::nullopt;
        }
        if (result->status < 200 || result->status > 299) {
            Fail(kind + " " + path + ": status " + std::to_string(result->status) + " " + result->body);
            return std::nullopt;
        }
        return result->body;
    }

    void Fail(std::string what) {
        // Counted before the cap is looked at, so the total stays right once the samples are full.
        ++failures;
        if (failureSamples.size() < kSamplesPerPlayer) failureSamples.push_back(Who() + what);
    }
    // For replies that can be read but contradict what the player knows. There is no counter, so
    // the list says whether and how, not how often.
    void Violation(std::string what) {
        if (violations.size() < kSamplesPerPlayer) violations.push_back(Who() + what);
    }
    std::string Who() const {
        return "player " + std::to_string(index_) + " (" + std::to_string(id_) + "): ";
    }

    bool Register() {
        const std::string body = PersonBody(email_);
        // Taken before sending, while registeredMs_ is taken after the reply, so the server's own
        // time of registration lies between them. The earlier one serves upper limits on credit,
        // the later one the claims of honest players.
        registerSentMs_ = NowMs();
        const auto reply = Send("register", "/public/api/store?", &body);
        if (!reply) return false;
        const auto reading = ReadRegistration(*reply);
        // A 2xx status is not enough: the reply must also give the success message and a positive
        // id, since every later request needs that id.
        if (!reading || !reading->successMessage || !reading->id || *reading->id <= 0) {
            Fail("register: a reply the game does not take as a new account: " + *reply);
            return false;
        }
        id_ = *reading->id;
        registeredMs_ = NowMs();
        return true;
    }

    // The total this player claims at `ms`: the whole seconds since its registration was answered,
    // which no server can have seen pass more slowly; a fast player claims three times that.
    std::int64_t Claim(std::int64_t ms) const {
        // Rounded down to whole seconds and never negative. If the registration was answered at
        // 10,000 ms, then at 70,900 ms an honest player claims 60 s and a fast one 3 * 60 + 5 =
        // 185 s. The 5 puts a fast player ahead of real time from its first upload.
        const std::int64_t real = std::max<std::int64_t>(0, (ms - registeredMs_) / 1000);
        return fast_ ? 3 * real + 5 : real;
    }

    int Draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Uploads wait for a random gap; between them the other requests follow each other without a
    // pause, so the load is as high as the replies allow.
    void Play() {
        auto nextUpload =
            Steady::now() + std::chrono::milliseconds(Draw(options_.uploadGapMinMs, options_.uploadGapMaxMs));
        while (Steady::now() < deadline_) {
            if (Steady::now() >= nextUpload) {
                const std::int64_t claim = Claim(NowMs());
                Upload(claim);
                // The game's retry of a save whose answer it did not see: the same total again;
                // or an old total that arrives late.
                const int after = Draw(1, 10);
                // Of ten draws, 1 to 3 repeat the total and 4 sends half of what is held, which
                // must credit nothing. The remaining six send no second upload.
                if (after <= 3)
                    Upload(claim);
                else if (after == 4)
                    Upload(held_ / 2);
                nextUpload = Steady::now() + std::chrono::milliseconds(
                                                 Draw(options_.uploadGapMinMs, options_.uploadGapMaxMs));
                continue;
            }
            // Out of 100: 45 sign-ins, 20 verifications, 20 notice requests and 15 repeated
            // registrations.
            const int pick = Draw(1, 100);
            if (pick <= 45)
                SignIn();
            else if (pick <= 65)
                Verify();
            else if (pick <= 85)
                Notices();
            else
                RegisterAgain();
        }
    }

    void Upload(std::int64_t claim) {
        const std::string body = UpdatingPersonBody(id_, claim);
        const auto reply = Send("upload", "/public/api/update?", &body);
        // Read after the reply, so the real time computed from it covers at least what had passed
        // when the server decided on the credit.
        const std::int64_t answeredMs = NowMs();
        if (!reply) return;
        const auto entries = ReplyEntries(*reply);
        // The brackets are still on the outer entries, so the first loses its opening one and the
        // last its closing one. ["Successfully",30,90] reads as 30 s credited and 90 s held.
        if (entries.size() != 3 ||
            Cleaned(entries[0], {Clean::OpenBrackets, Clean::Trim}) != "\"Successfully\"") {
            Fail("upload: a reply that is not [\"Successfully\",credited,held]: " + *reply);
            return;
        }
        const std::int64_t credited = IntegerEntry(Cleaned(entries[1], {Clean::Trim}));
        const std::int64_t now = IntegerEntry(Cleaned(entries[2], {Clean::CloseBrackets, Clean::Trim}));
        const std::int64_t realSeconds = (answeredMs - registerSentMs_) / 1000;
        // A claim of 90 s over 60 held may credit 0 to 30. Less is allowed, since the server may
        // hold back what real time does not cover; a total already held must credit 0.
        if (credited < 0 || credited > std::max<std::int64_t>(0, claim - held_))
            Violation("upload of " + std::to_string(claim) + " over " + std::to_string(held_) + " credited " +
                      std::to_string(credited));
        // Bounds the sum of all uploads, not just this one: small excesses that each look harmless
        // would add up here.
        if (held_ + credited > realSeconds)
            Violation("uploads credited " + std::to_string(held_ + credited) + " s with at most " +
                      std::to_string(realSeconds) + " s of real time since the registration");
        if (now != held_ + credited)
            Violation("upload reports " + std::to_string(now) + " held after crediting " +
                      std::to_string(credited) + " to " + std::to_string(held_));
        // The state moves only after the checks, which need the former held_. It takes the
        // server's figure even if that was wrong, so one error is not reported again by every
        // later upload.
        lastUploadAnsweredMs_ = answeredMs;
        held_ = now;
        reported_ += credited;
        // A repeated or late old total must not lower the highest claim, which Settle sends again.
        maxClaim_ = std::max(maxClaim_, claim);
    }

    void SignIn() {
        const auto reply = Send("sign-in", "/public/api/display/" + std::to_string(id_), nullptr);
        if (!reply) return;
        const auto reading = ReadSignIn(*reply);
        if (!reading || !reading->cash) {
            Fail("sign-in: a reply the game cannot read: " + *reply);
            return;
        }
        // The last upload may have gone to another server, so this also checks that the servers
        // share their state. Before the first upload the expected figure is 0.
        if (reading->playSeconds != held_)
            Violation("sign-in shows " + std::to_string(reading->playSeconds) + " s, the uploads left " +
                      std::to_string(held_));
        // $0.001 a minute is one dollar per 60,000 s, so 120 s must show 0.002. The tolerance has
        // a fixed part for small sums and a relative part for large ones, as the game's figure is
        // rounded. No player asks for a cash-out, so the state must be 0.
        const double dollars = static_cast<double>(held_) / 60000.0;
        if (std::abs(*reading->cash - dollars) > 1e-6 + dollars * 1e-6 || reading->cashOutState != 0)
            Violation("sign-in shows cash " + std::to_string(*reading->cash) + " and state " +
                      std::to_string(reading->cashOutState) + " for " + std::to_string(held_) + " s");
    }

    // A registered address answers that a code was mailed, never the account itself.
    void Verify() {
        const auto reply = Send("verify", "/public/api/display_email/" + email_, nullptr);
        // The quotes belong to the expected body, which is a JSON string. A missing reply was
        // already recorded by Send.
        if (reply && *reply != "\"codesent\"") Violation("verification answered " + *reply);
    }

    void Notices() {
        const auto reply = Send("notices", "/public/api/notification_msg/" + std::to_string(id_), nullptr);
        if (reply && ReadNotice(*reply).shown) Violation("a notice nobody posted: " + *reply);
    }

    void RegisterAgain() {
        const std::string body = PersonBody(email_);
        const auto reply = Send("register", "/public/api/store?", &body);
        if (!reply) return;
        const auto reading = ReadRegistration(*reply);
        if (!reading) {
            Fail("register: a reply the game cannot read: " + *reply);
            return;
        }
        // The answer must say that the address is known. The player's id and registration times
        // stay as the first registration set them.
        if (!reading->alreadyRegistered) Violation("the address registered a second time: " + *reply);
    }

    // After the window: a player that never claimed more than real time sends its highest total
    // once more when real time allows the rest, so the whole of it must then stand.
    void Settle() {
        // A fast player's highest total may lie beyond real time, so it cannot be expected to
        // stand in full; and with nothing missing there is nothing to settle.
        if (fast_ || maxClaim_ <= held_) return;
        const std::int64_t missing = maxClaim_ - held_;
        // Each missing second needs a second of real time after the last answered upload, plus 50
        // ms of margin. With 97 of 100 s held, the upload goes out 3,050 ms after that answer.
        const std::int64_t due = lastUploadAnsweredMs_ + missing * 1000 + 50;
        while (NowMs() < due)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<std::int64_t>(100, due - NowMs())));
        // The server drops a connection idle for some seconds: a new one, as a game would open.
        Connect();
        // Adds no new claim, so maxClaim_ keeps its value and can be compared with held_ right
        // after.
        Upload(maxClaim_);
        if (held_ != maxClaim_)
            Violation("a total within real time held " + std::to_string(held_) + " of " +
                      std::to_string(maxClaim_) + " s once real time allowed it all");
    }

    // Every server must show the same play time, the one the uploads left.
    void ReadBack() {
        Connect();
        // -1 marks that no server has been read yet; 0 would not do, being a valid play time.
        finalHeld_ = -1;
        // Send takes the servers in turn, so as many calls as there are clients reach each one
        // once, wherever the turn stood.
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            const auto reply = Send("sign-in", "/public/api/display/" + std::to_string(id_), nullptr);
            const auto reading = reply ? ReadSignIn(*reply) : std::nullopt;
            if (reply && !reading) Fail("sign-in: a reply the game cannot read: " + *reply);
            // A server that gave no usable reply is left out, and the others are still compared.
            if (!reading) continue;
            if (finalHeld_ >= 0 && reading->playSeconds != finalHeld_)
                Violation("the servers disagree: " + std::to_string(finalHeld_) + " and " +
                          std::to_string(reading->playSeconds) + " s");
            finalHeld_ = reading->playSeconds;
        }
        // Taken after the last reading, so that allowed() does not cut off time the server had
        // already counted.
        readBackMs_ = NowMs();
        if (finalHeld_ != held_)
            Violation("reads back " + std::to_string(finalHeld_) + " s, the uploads left " +
                      std::to_string(held_));
        // Comes after the comparison, so that a player no server answered is still reported. The
        // -1 then becomes 0 and does not reduce the sums in the report.
        finalHeld_ = std::max<std::int64_t>(finalHeld_, 0);
    }

    const LoadOptions& options_;
    const int index_;
    const bool fast_;
    const std::string email_;
    const Steady::time_point deadline_;
    std::mt19937_64 random_;
    std::vector<std::unique_ptr<httplib::Client>> clients_;
    std::string token_;  // the device token registration handed out
    std::size_t next_ = 0;

    // 0 until registration succeeds, which is how RunLoad recognizes a player without an account.
    std::int32_t id_ = 0;
    std::int64_t registerSentMs_ = 0;
    std::int64_t registeredMs_ = 0;
    std::int64_t lastUploadAnsweredMs_ = 0;
    std::int64_t readBackMs_ = 0;
    std::int64_t held_ = 0;  // the account's play time as the last upload reported it
    std::int64_t maxClaim_ = 0;
    std::int64_t reported_ = 0;
    std::int64_t finalHeld_ = 0;
};

}  // namespace

// The nearest-rank percentile, which needs latenciesMs sorted, as RunLoad leaves it. With 200
// samples, p = 99 gives rank 198 and index 197. The clamp makes p = 0 the smallest sample and
// keeps a p above 100 within the list.
double LoadReport::PercentileMs(double p) const {
    if (latenciesMs.empty()) return 0;
    const double rank = std::ceil(p / 100.0 * static_cast<double>(latenciesMs.size()));
    const std::size_t at =
        static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(latenciesMs.size()))) - 1;
    return latenciesMs[at];
}

LoadReport RunLoad(const LoadOptions& options) {
    LoadReport report;
    // Nothing to run gives an empty report, and the code below can rely on at least one server and
    // one player.
    if (options.servers.empty() || options.players <= 0) return report;
    // Read before the players are built, so building them and registering both use up part of the
    // window.
    const auto start = Steady::now();
    const auto deadline = start + options.duration;
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < options.players; ++i)
        players.push_back(std::make_unique<Player>(options, i, deadline));

    // All at once: every player's registration is in the first burst.
    std::latch ready(options.players);
    // Declared after the latch and the players, which the threads refer to; both must last until
    // every join is done.
    std::vector<std::thread> threads;
    // The captured reference names the vector's element, not a copy in the loop, so it stays valid
    // as long as the vector is not changed.
    for (auto& player : players) threads.emplace_back([&ready, &player] { player->Run(ready); });
    // No player's results may be read before this loop ends, as they are plain fields written by
    // the threads.
    for (auto& thread : threads) thread.join();

    Steady::time_point windowEnd = start;
    report.players = options.players;
    for (const auto& player : players) {
        report.requests += player->requests;
        report.failures += player->failures;
        report.windowRequests += player->windowRequests;
        // The window ends with the last reply to a request begun in it, which can be after the
        // deadline. A player with no such request holds the default time, which does not move the
        // maximum.
        windowEnd = std::max(windowEnd, player->lastWindowReply);
        for (auto& sample : player->failureSamples)
            if (report.failureSamples.size() < kSamplesInReport) report.failureSamples.push_back(sample);
        for (auto& violation : player->violations)
            if (report.violations.size() < kSamplesInReport) report.violations.push_back(violation);
        for (const auto& [kind, count] : player->byKind) report.requestsByKind[kind] += count;
        for (const auto& [kind, count] : player->failedByKind) report.failuresByKind[kind] += count;
        report.latenciesMs.insert(report.latenciesMs.end(), player->latenciesMs.begin(),
                                  player->latenciesMs.end());
        // A player that never registered counts in the requests and failures above, but not among
        // the accounts or the sums of seconds.
        if (player->id() <= 0) continue;
        report.accountIds.push_back(player->id());
        report.reportedCreditSeconds += player->reportedCredits();
        report.heldSeconds += player->held();
        if (player->fast()) {
            // Fast players are set against what the rule allows, honest ones against what they
            // claimed, so the two groups are summed apart.
            report.fastHeldSeconds += player->held();
            report.fastAllowedSeconds += player->allowed();
        } else {
            ++report.honestPlayers;
            report.honestClaimedSeconds += player->maxClaim();
            report.honestHeldSeconds += player->held();
        }
    }
    // The players' samples were appended one player after another; PercentileMs picks by position
    // and needs them in ascending order.
    std::sort(report.latenciesMs.begin(), report.latenciesMs.end());
    report.windowSeconds = std::chrono::duration<double>(windowEnd - start).count();
    return report;
}

}  // namespace velmora::server::test

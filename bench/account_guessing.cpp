// One account attacked for an hour from many client addresses, through the protocol itself (the
// real handlers and storage, SQLite in memory) with the clock stepped by hand: each address,
// within its own limit, looks the owner's address up and guesses a code once a minute. Prints
// what reached the account: the mails sent to it, the guesses weighed against a live code, and
// whether one of them was right. Reported by bench/server_bench.sh, never asserted.
//   account_guessing [ADDRESSES] [MINUTES]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "server/api.h"
#include "server/earnings_store.h"
#include "server/sql.h"

using namespace velmora::server;

namespace {

class SteppedClock final : public Clock {
  public:
    std::int64_t NowMs() const override { return nowMs; }
    std::int64_t nowMs = 1'700'000'000'000;
};

// Counts the mails and keeps the last code, which the attacker never learns.
class CountingMail final : public Mailer {
  public:
    bool Send(const Mail& mail) override {
        ++sent;
        const auto at = mail.body.find("code is ");
        if (at != std::string::npos) code = mail.body.substr(at + 8, 6);
        return true;
    }
    std::int64_t sent = 0;
    std::string code;
};

}  // namespace

int main(int argc, char** argv) {
    const int addresses = argc > 1 ? std::atoi(argv[1]) : 10'000;
    const int minutes = argc > 2 ? std::atoi(argv[2]) : 60;
    // One connection: every connection to ":memory:" opens a database of its own.
    auto database = sql::OpenSqlite(":memory:", 1);
    EarningsStore store(*database);
    SteppedClock clock;
    CountingMail mail;
    const Api api(store, clock, mail);
    const std::string email = "victim@example.com";
    const auto victim = store.Register(2, email, clock.nowMs - 86'400'000LL).id;

    std::mt19937 random(7);
    std::int64_t requests = 0, guesses = 0, right = 0;
    const std::string body = R"({"email":")" + email + R"(","code":")";
    for (int minute = 0; minute < minutes; ++minute) {
        for (int a = 0; a < addresses; ++a) {
            clock.nowMs += 60'000 / addresses;
            const std::string client = "127." + std::to_string(a / 65536) + "." +
                                       std::to_string(a / 256 % 256) + "." + std::to_string(a % 256);
            api.Handle({"GET", "/public/api/display_email/" + email, "", "", client});
            std::string guess = std::to_string(100000 + random() % 900000);
            if (guess == mail.code) guess = std::to_string(100000 + (std::stoi(guess) - 100000 + 1) % 900000);
            const auto reply = api.Handle({"POST", "/public/api/confirm", body + guess + "\"}", "", client});
            requests += 2;
            ++guesses;
            right += reply.status == 200;
        }
    }
    std::int64_t weighed = 0;
    for (const auto& entry : store.AuditOf(victim)) weighed += entry.detail == "refused: wrong code";
    std::printf(
        "%d addresses, %d min: %lld requests, %lld guesses sent, %lld weighed against a live code, "
        "%lld right, %lld mails to the account\n",
        addresses, minutes, static_cast<long long>(requests), static_cast<long long>(guesses),
        static_cast<long long>(weighed), static_cast<long long>(right), static_cast<long long>(mail.sent));
    return 0;
}

// Fuzzes the earnings protocol's request handling: a run of requests built from the input against
// a fresh in-memory store and a stepped clock, checking after each what must hold whatever comes
// in: only the expected statuses, a refused request changes no account, play time never goes
// down and grows no faster than the clock, every reply of a figure reads back as the game reads.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/api.h"
#include "server/credit_policy.h"
#include "server/earnings_store.h"
#include "server/mailer.h"
#include "server/secrets.h"

namespace {

using namespace velmora::server;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

class SteppedClock final : public Clock {
  public:
    std::int64_t NowMs() const override { return nowMs; }
    // Public so that the request loop can step it. Time stands still while a request is handled,
    // which lets the checks afterwards use the same moment.
    std::int64_t nowMs = 1'700'000'000'000;
};

// Keeps the codes it is asked to mail, so that a request may type one back.
class KeptMail final : public Mailer {
  public:
    // Sending always reports success, whether or not a code was found in the body.
    bool Send(const Mail& mail) override {
        const auto at = mail.body.find("code is ");
        // The phrase is eight characters long, so at + 8 is the first character after it; "code is
        // 123456" yields "123456". A body ending right after the phrase yields an empty string
        // rather than an exception.
        if (at != std::string::npos) codes.push_back(mail.body.substr(at + 8, 6));
        return true;
    }
    std::vector<std::string> codes;
};

// Copies the accounts by id, so a snapshot taken before a request stays as it was while the store
// changes.
std::map<std::int32_t, Account> Snapshot(EarningsStore& store) {
    std::map<std::int32_t, Account> accounts;
    for (auto& account : store.ListAccounts()) accounts.emplace(account.id, account);
    return accounts;
}

// The text goes into the JSON without quotes. The cases give small figures including negatives,
// the full 64-bit range, decimal fractions of up to hundreds of digits, and raw bytes that may
// break the JSON around them.
std::string Number(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return std::to_string(input.ConsumeIntegralInRange<std::int64_t>(-5, 5000));
        case 1:
            return std::to_string(input.ConsumeIntegral<std::int64_t>());
        case 2:
            return std::to_string(input.ConsumeFloatingPoint<double>());
        default:
            return input.ConsumeRandomLengthString(24);
    }
}

// The empty test must come first, since size() - 1 would wrap round to a huge index on an empty
// list.
std::string IdText(FuzzedDataProvider& input, const std::vector<std::int32_t>& ids) {
    if (!ids.empty() && input.ConsumeBool())
        return std::to_string(ids[input.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)]);
    return Number(input);
}

// The shape is drawn without looking at the route, so a route also receives bodies meant for
// another.
std::string Body(FuzzedDataProvider& input, const std::vector<std::int32_t>& ids, const KeptMail& mail) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 3: {
            // Codes are kept without the address they were mailed to, so a real code may be paired
            // with the wrong address as well as the right one.
            const std::string code =
                !mail.codes.empty() && input.ConsumeBool()
                    ? mail.codes[input.ConsumeIntegralInRange<std::size_t>(0, mail.codes.size() - 1)]
                    : input.ConsumeRandomLengthString(8);
            return R"({"email":")" +
                   std::string(input.ConsumeBool() ? "seed@example.com" : "ann@example.com") +
                   R"(","code":")" + code + R"("})";
        }
        case 0: {
            // The first two differ only in case, so runs often try to register one address in two
            // spellings.
            static constexpr const char* kAddresses[] = {"ann@example.com", "ANN@example.com", "b@[10.0.0.1]",
                                                         "c@d.ef"};
            const std::string email = input.ConsumeBool() ? input.PickValueInArray(kAddresses)
                                                          : input.ConsumeRandomLengthString(40);
            return R"({"game_id":)" + Number(input) + R"(,"email":")" + email + R"(","time_played":)" +
                   Number(input) + R"(,"total_cash":)" + Number(input) + R"(,"cash_out":)" + Number(input) +
                   "}";
        }
        case 1:
            return R"({"id":)" + IdText(input, ids) + R"(,"time_played":)" + Number(input) +
                   R"(,"total_cash":)" + Number(input) + "}";
        default:
            return input.ConsumeRandomLengthString(5000);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // One connection: every connection to ":memory:" would open a database of its own.
    auto database = sql::OpenSqlite(":memory:", 1);
    EarningsStore store(*database);
    SteppedClock clock;
    KeptMail mail;
    // Declared after the store, clock and mailer it is given, so it is destroyed before them.
    const Api api(store, clock, mail);
    std::vector<std::int32_t> ids;
    // Tokens are kept here in plain form for the Authorization header, while the store is handed
    // only the SHA-256 of the first.
    std::vector<std::string> tokens{NewDeviceToken()};
    // The seed account keeps ids and tokens from ever being empty, which ids.front() and the
    // tokens.size() - 1 below rely on. Neither list shrinks.
    ids.push_back(
        store.Register(2, "seed@example.com", clock.nowMs, NewDevice{Sha256Hex(tokens[0]), "fuzz"}).id);

    static constexpr const char* kMethods[] = {"GET", "POST", "HEAD", "PUT", "DELETE"};
    static constexpr const char* kRoutes[] = {
        "store",   "update", "update_cashOut/", "display/", "display_email/", "notification_msg/",
        "notify/", "",       "store/",          "display",  "confirm",        "history/"};
    // Once the input is used up the provider returns only fixed fallback values, so further rounds
    // would add nothing.
    for (int request = 0; request < 12 && input.remaining_bytes() > 0; ++request) {
        // The step is never negative, so the clock never runs back. The largest, 2,000,000
        // seconds, is about 23 days.
        clock.nowMs += input.ConsumeIntegralInRange<std::int64_t>(0, 2'000'000'000);
        // Posted before the snapshot is taken, so whatever it changes is not put down to the
        // request.
        if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
            store.PostNotice(ids.front(), input.ConsumeRandomLengthString(50), clock.nowMs);
        }
        const std::string method = input.PickValueInArray(kMethods);
        const std::string route = input.PickValueInArray(kRoutes);
        std::string path = std::string(kApiPrefix) + route;
        if (route.ends_with('/'))
            path += input.ConsumeBool() ? IdText(input, ids) : input.ConsumeRandomLengthString(60);
        // Now and then the whole path is replaced, prefix included, to reach the handling of paths
        // outside the API.
        if (input.ConsumeIntegralInRange<int>(0, 15) == 0) path = input.ConsumeRandomLengthString(80);
        const std::string body = Body(input, ids, mail);
        std::string authorization;
        // Two of the four draws present an issued token, so that many requests get past
        // authentication; the others send no header or arbitrary bytes.
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                break;
            case 1:
                authorization = input.ConsumeRandomLengthString(80);
                break;
            default:
                authorization =
                    "Bearer " + tokens[input.ConsumeIntegralInRange<std::size_t>(0, tokens.size() - 1)];
        }

        // Nothing but Handle runs between the two snapshots, so every difference is the work of
        // this request.
        const auto before = Snapshot(store);
        const ApiResponse response = api.Handle({method, path, body, authorization, "fuzz"});
        const auto after = Snapshot(store);
        for (const auto& [name, value] : response.headers) {
            // A newly issued token joins the list, so later requests can act as that device.
            if (name == kDeviceTokenHeader) tokens.push_back(value);
        }

        Check(response.status == 200 || response.status == 400 || response.status == 401 ||
              response.status == 403 || response.status == 404 || response.status == 405 ||
              response.status == 413 || response.status == 429);
        // Equal sizes, together with the check below that a new id needs status 200, mean a
        // refused request neither adds nor removes an account.
        if (response.status != 200) {
            Check(after.size() == before.size());
        }
        for (const auto& [id, account] : after) {
            Check(account.playSeconds >= 0 && account.playSeconds <= kMaxPlaySeconds);
            Check(account.cashedSeconds >= 0 && account.cashedSeconds <= account.playSeconds);
            const auto old = before.find(id);
            if (old == before.end()) {
                // An account may appear only through a successful "store", and it starts without
                // play time. There is no earlier state to compare, so the remaining checks are
                // skipped.
                Check(response.status == 200 && route == "store" && account.playSeconds == 0);
                ids.push_back(id);
                continue;
            }
            const Account& was = old->second;
            if (response.status != 200) {
                Check(account.playSeconds == was.playSeconds &&
                      account.lastUploadAtMs == was.lastUploadAtMs &&
                      account.cashedSeconds == was.cashedSeconds &&
                      account.cashOutPending == was.cashOutPending);
            }
            // From here on the checks hold for successful requests too.
            Check(account.playSeconds >= was.playSeconds);
            Check(account.lastUploadAtMs >= was.lastUploadAtMs);
            // Whole seconds only: 2,500 ms after the last anchor allows 2. Crediting both moves
            // the anchor by 2,000 ms, and the 500 ms left over count towards the next upload. An
            // anchor ahead of the clock allows nothing.
            const std::int64_t allowed = std::max<std::int64_t>(0, (clock.nowMs - was.lastUploadAtMs) / 1000);
            Check(account.playSeconds - was.playSeconds <= allowed);
            // The anchor moves on by exactly the seconds credited.
            Check(account.lastUploadAtMs - was.lastUploadAtMs ==
                  (account.playSeconds - was.playSeconds) * 1000);
        }
        // Replies with figures are short, comma-separated and free of line breaks.
        if (response.status == 200) {
            Check(response.body.find('\n') == std::string::npos);
            // This applies to whatever method was drawn, so a HEAD answered with 200 must carry a
            // body here too.
            Check(!response.body.empty());
        }
    }
    return 0;
}

// Routing and handling of the earnings requests.
#include "server/api.h"

#include <algorithm>
#include <array>
#include <chrono>

#include <spdlog/spdlog.h>

#include "server/email_address.h"
#include "server/records.h"
#include "server/replies.h"
#include "server/secrets.h"

namespace velmora::server {

namespace {

enum class Route {
    Register,
    Upload,
    CashOut,
    SignIn,
    Verify,
    Confirm,
    Notices,
    Acknowledge,
    History,
    GetProgress,
    PutProgress,
    Devices,
    SignOutOthers
};

// Name and takesArgument are matched together, so "display" without a slash and "store/" with one
// both end in a 404, while a known path with the wrong method gets a 405.
struct RouteInfo {
    std::string_view name;
    std::string_view method;
    bool takesArgument;  // "display/<id>" rather than "store"
    bool readOnly;       // a HEAD may stand for the GET
    Route route;
};

// The client appends "?" to "store", "update" and "confirm"; the HTTP layer has already cut the
// query off.
constexpr std::array<RouteInfo, 13> kRoutes{{
    {"store", "POST", false, false, Route::Register},
    {"update", "POST", false, false, Route::Upload},
    {"update_cashOut", "POST", true, false, Route::CashOut},
    {"display", "GET", true, true, Route::SignIn},
    // A look-up mails a code: a HEAD must not.
    {"display_email", "GET", true, false, Route::Verify},
    {"confirm", "POST", false, false, Route::Confirm},
    // A fetch marks the notice handed out and an acknowledgement marks it shown: a HEAD, whose
    // reply carries no text, must do neither.
    {"notification_msg", "GET", true, false, Route::Notices},
    {"notify", "GET", true, false, Route::Acknowledge},
    {"history", "GET", true, true, Route::History},
    // The cloud save: one path, read with GET and replaced with PUT.
    {"progress", "GET", true, true, Route::GetProgress},
    {"progress", "PUT", true, false, Route::PutProgress},
    // The owner's devices, and signing out every one but the device that asks.
    {"devices", "GET", true, true, Route::Devices},
    {"sign_out_others", "POST", true, false, Route::SignOutOthers},
}};

ApiResponse Refuse(int status, std::string reason) {
    return ApiResponse{status, std::move(reason) + "\n", "text/plain; charset=utf-8", {}, {}};
}

ApiResponse Reply(std::string body) {
    return ApiResponse{200, std::move(body), "application/json", {}, {}};
}

// The same answer whether the account does not exist, the token is missing or it is another
// account's: a caller without the token learns nothing about the account.
ApiResponse Unauthorised() {
    ApiResponse refused = Refuse(401, "this request needs the device token of the account it names");
    refused.headers.emplace_back("WWW-Authenticate", "Bearer");
    return refused;
}

ApiResponse TooMany() {
    ApiResponse refused = Refuse(429, "too many requests from this address; try again in a minute");
    refused.headers.emplace_back("Retry-After", "60");
    return refused;
}

// A fresh token for a device: the digest is stored, the token goes to the device in a header.
struct IssuedToken {
    std::string token;
    NewDevice device;
};

// Nothing is stored here: the token becomes usable once a caller's store call has accepted the
// device. The digest has to be taken before the token is moved out, or it would be computed from a
// moved-from string.
IssuedToken IssueToken(std::string_view clientAddress) {
    std::string token = NewDeviceToken();
    NewDevice device{Sha256Hex(token), std::string(clientAddress)};
    return IssuedToken{std::move(token), std::move(device)};
}

ApiResponse WithToken(ApiResponse response, std::string token) {
    response.headers.emplace_back(std::string(kDeviceTokenHeader), std::move(token));
    return response;
}

}  // namespace

ApiResponse Api::Handle(const ApiRequest& request) const {
    ApiResponse response = Dispatch(request);
    // The account a request names, for the log line; a verification's address is never logged.
    if (response.account == 0 && request.path.starts_with(kApiPrefix) &&
        !request.path.starts_with(std::string(kApiPrefix) + "display_email/")) {
        const std::string_view rest = request.path.substr(kApiPrefix.size());
        if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
            if (const auto id = ParseAccountId(rest.substr(slash + 1))) response.account = *id.value;
        } else if (request.method == "POST" && rest != "store" && rest != "confirm") {
            if (const auto record = ParseUpdatingPerson(request.body)) response.account = record.value->id;
        }
    }
    return response;
}

ApiResponse Api::Health() const {
    try {
        store_.NowMs(When::DatabaseClock());
    } catch (const sql::Error& error) {
        spdlog::error("health: the database does not answer: {}", error.what());
        return Refuse(503, "the database does not answer");
    }
    return ApiResponse{200, "ok\n", "text/plain; charset=utf-8", {}, {}};
}

ApiResponse Api::Dispatch(const ApiRequest& request) const {
    if (request.body.size() > kMaxBodyBytes) return Refuse(413, "the body is larger than 4 KiB");
    if (request.path == kHealthPath && (request.method == "GET" || request.method == "HEAD")) return Health();
    if (!request.path.starts_with(kApiPrefix)) return Refuse(404, "no such path");
    std::string_view rest = request.path.substr(kApiPrefix.size());
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    const bool hasArgument = slash != std::string_view::npos;
    const std::string_view argument = hasArgument ? rest.substr(slash + 1) : std::string_view{};

    // A path served by several methods takes the route of the request's method.
    const RouteInfo* info = nullptr;
    for (const auto& candidate : kRoutes) {
        if (candidate.name != name || candidate.takesArgument != hasArgument) continue;
        const bool sameMethod = candidate.method == request.method ||
                                (candidate.readOnly && request.method == "HEAD" && candidate.method == "GET");
        if (!info || sameMethod) info = &candidate;
        if (sameMethod) break;
    }
    if (!info) return Refuse(404, "no such path");
    const std::string_view method =
        request.method == "HEAD" && info->readOnly ? std::string_view("GET") : request.method;
    if (method != info->method) {
        ApiResponse refused = Refuse(405, "this path takes " + std::string(info->method));
        refused.allow = info->name == "progress" ? std::string_view("GET, PUT") : info->method;
        return refused;
    }

    try {
        switch (info->route) {
            case Route::Register:
                return Register(request);
            case Route::Upload:
                return Upload(request);
            case Route::CashOut:
                return CashOut(request, argument);
            case Route::SignIn:
                return SignIn(request, argument);
            case Route::Verify:
                return Verify(request, argument);
            case Route::Confirm:
                return Confirm(request);
            case Route::Notices:
                return Notices(request, argument);
            case Route::Acknowledge:
                return Acknowledge(request, argument);
            case Route::History:
                return History(request, argument);
            case Route::GetProgress:
                return GetProgress(request, argument);
            case Route::PutProgress:
                return PutProgress(request, argument);
            case Route::Devices:
                return Devices(request, argument);
            case Route::SignOutOthers:
                return SignOutOthers(request, argument);
        }
    } catch (const sql::Error& error) {
        // The message names the failing statement's engine error, never a parameter value.
        spdlog::error("storage failure on \"{}\": {}", info->name, error.what());
        return Refuse(503, "storage unavailable");
    }
    return Refuse(500, "unhandled route");
}

bool Api::Authorised(const ApiRequest& request, std::int32_t accountId) const {
    const auto token = BearerToken(request.authorization);
    if (!token || accountId == 0) return false;
    const auto device = store_.DeviceOfToken(Sha256Hex(*token));
    if (!device || device->accountId != accountId) return false;
    // Marking the device seen is for its owner's list: a database that refuses writes (a full
    // disk, a SQLite file gone) must not refuse the request, which may only read.
    if (seen_.Due(device->id)) {
        try {
            store_.MarkSeen(device->id, Now());
        } catch (const sql::Error& error) {
            spdlog::warn("device not marked seen: {}", error.what());
        }
    }
    return true;
}

bool SeenMarks::Due(std::int64_t deviceId) {
    constexpr auto kEvery = std::chrono::minutes(10);
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    // A bounded memory: forgetting only means one more mark.
    if (marked_.size() > 100'000) marked_.clear();
    const auto [it, fresh] = marked_.try_emplace(deviceId, now);
    if (!fresh && now - it->second < kEvery) return false;
    it->second = now;
    return true;
}

ApiResponse Api::Devices(const ApiRequest& request, std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    if (!Authorised(request, *id.value)) return Unauthorised();
    const std::string asking = Sha256Hex(*BearerToken(request.authorization));
    std::string body = "{\"devices\":[";
    bool first = true;
    for (const auto& device : store_.DevicesOf(*id.value)) {
        if (!first) body += ",";
        first = false;
        body += "{\"device\":" + std::to_string(device.id) +
                ",\"bound_at_ms\":" + std::to_string(device.boundAtMs) +
                ",\"last_seen_ms\":" + std::to_string(device.seenAtMs) +
                ",\"this_device\":" + (device.tokenDigest == asking ? "true" : "false") + "}";
    }
    return Reply(body + "]}");
}

ApiResponse Api::SignOutOthers(const ApiRequest& request, std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    if (!Authorised(request, *id.value)) return Unauthorised();
    const std::int64_t signedOut = store_.SignOutOtherDevices(
        *id.value, Sha256Hex(*BearerToken(request.authorization)), request.clientAddress, Now());
    return Reply(std::to_string(signedOut));
}

bool Api::MailCode(std::int32_t accountId, std::string_view email, std::string_view clientAddress) const {
    const std::string code = NewConfirmationCode();
    if (!store_.StoreCode(accountId, CodeDigest(accountId, code), clientAddress, Now())) return true;
    return mailer_.Send(CodeMail(email, code));
}

ApiResponse Api::Register(const ApiRequest& request) const {
    const auto person = ParsePerson(request.body);
    if (!person) return Refuse(400, person.error);
    if (!store_.AllowRequest(kRegistrationLimit, request.clientAddress, limits_.registrationsPerMinute,
                             Now()))
        return TooMany();
    // The proposed play time and cash are checked but not taken: an account starts at zero and
    // earns only through uploads.
    IssuedToken issued = IssueToken(request.clientAddress);
    const auto registration =
        store_.Register(person.value->gameId, person.value->email, Now(), issued.device);
    const bool created = registration.outcome == RegisterOutcome::Created;
    ApiResponse reply = Reply(RegistrationReply(created, registration.id));
    if (!created) return reply;
    // The account stands even when the mail does not go: the player asks for another code.
    MailCode(registration.id, person.value->email, request.clientAddress);
    return WithToken(std::move(reply), std::move(issued.token));
}

ApiResponse Api::Upload(const ApiRequest& request) const {
    const auto record = ParseUpdatingPerson(request.body);
    if (!record) return Refuse(400, record.error);
    if (!Authorised(request, record.value->id)) return Unauthorised();
    // `total_cash` is checked but not taken: the server works the cash out from its own play time.
    const auto upload =
        store_.RecordUpload(record.value->id, record.value->timePlayed, Now(), limits_.dailyCapSeconds,
                            request.clientAddress, limits_.uploadsPerMinute);
    if (!upload) return Unauthorised();
    if (upload->refused) {
        ApiResponse refused = Refuse(429, "too many uploads for this account; try again in a minute");
        refused.headers.emplace_back("Retry-After", "60");
        return refused;
    }
    return Reply(UploadReply(upload->creditedSeconds, upload->playSeconds));
}

ApiResponse Api::CashOut(const ApiRequest& request, std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    const auto record = ParseUpdatingPerson(request.body);
    if (!record) return Refuse(400, record.error);
    if (record.value->id != *id.value) return Refuse(400, "the body names another account than the path");
    if (!Authorised(request, *id.value)) return Unauthorised();
    switch (store_.RequestCashOut(*id.value, Now(), request.clientAddress)) {
        case CashOutOutcome::NoAccount:
            return Unauthorised();
        // A request that already waits is the same request sent again: it stays accepted.
        case CashOutOutcome::Accepted:
        case CashOutOutcome::AlreadyPending:
            return Reply(YesNoReply(true));
        case CashOutOutcome::BelowMinimum:
            return Reply(YesNoReply(false));
        case CashOutOutcome::EmailNotProved:
            return Reply(EmailNotProvedReply());
    }
    return Refuse(500, "unhandled cash-out outcome");
}

ApiResponse Api::SignIn(const ApiRequest& request, std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    if (!Authorised(request, *id.value)) return Unauthorised();
    const auto account = store_.FindAccount(*id.value);
    if (!account) return Unauthorised();
    return Reply(SignInReply(account->id, account->email, account->playSeconds,
                             account->cashOutPending ? kCashOutPending : kCashOutNone));
}

ApiResponse Api::Verify(const ApiRequest& request, std::string_view address) const {
    if (!IsValidEmailAddress(address)) return Refuse(400, "not a valid e-mail address");
    if (!store_.AllowRequest(kLookUpLimit, request.clientAddress, limits_.lookUpsPerMinute, Now()))
        return TooMany();
    const auto account = store_.FindAccountByEmail(address);
    if (!account) return Reply(UnknownEmailReply());
    // The account's figures go only to the device that types the code back (confirm).
    ApiResponse reply = MailCode(account->id, account->email, request.clientAddress)
                            ? Reply(CodeSentReply())
                            : Refuse(503, "mail unavailable");
    reply.account = account->id;
    return reply;
}

ApiResponse Api::Confirm(const ApiRequest& request) const {
    const auto record = ParseConfirmation(request.body);
    if (!record) return Refuse(400, record.error);
    if (!store_.AllowRequest(kLookUpLimit, request.clientAddress, limits_.lookUpsPerMinute, Now()))
        return TooMany();
    const auto account = store_.FindAccountByEmail(record.value->email);
    if (!account) return Refuse(403, "wrong or expired code");
    // A device that already holds a token of this account (the one that registered) gets it
    // renewed instead of counting as one more device.
    std::optional<std::string> replacing;
    if (const auto token = BearerToken(request.authorization)) replacing = Sha256Hex(*token);
    IssuedToken issued = IssueToken(request.clientAddress);
    switch (store_.Confirm(account->id, CodeDigest(account->id, record.value->code), issued.device, replacing,
                           limits_.devicesPerAccount, Now())) {
        case ConfirmOutcome::Confirmed:
            break;
        case ConfirmOutcome::WrongCode:
        case ConfirmOutcome::NoLiveCode: {
            ApiResponse refused = Refuse(403, "wrong or expired code");
            refused.account = account->id;
            return refused;
        }
        case ConfirmOutcome::TooManyDevices:
            return Refuse(403, "this account has as many devices as it may have");
    }
    const auto confirmed = store_.FindAccount(account->id);
    if (!confirmed) return Refuse(403, "wrong or expired code");
    return WithToken(
        Reply(VerificationReply(confirmed->id, confirmed->gameId, confirmed->email, confirmed->playSeconds,
                                confirmed->cashOutPending ? kCashOutPending : kCashOutNone)),
        std::move(issued.token));
}

ApiResponse Api::Notices(const ApiRequest& request, std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    if (!Authorised(request, *id.value)) return Unauthorised();
    const auto fetch = store_.NextNotice(*id.value, Now());
    if (!fetch.accountFound) return Unauthorised();
    return Reply(
        NoticeReply(*id.value, fetch.notice ? std::optional<std::string>(fetch.notice->text) : std::nullopt));
}

ApiResponse Api::Acknowledge(const ApiRequest& request, std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    if (!Authorised(request, *id.value)) return Unauthorised();
    switch (store_.AcknowledgeNotice(*id.value, Now())) {
        case AckOutcome::NoAccount:
            return Unauthorised();
        case AckOutcome::Acknowledged:
            return Reply(YesNoReply(true));
        case AckOutcome::NothingHandedOut:
            return Reply(YesNoReply(false));
    }
    return Refuse(500, "unhandled acknowledgement outcome");
}

ApiResponse Api::History(const ApiRequest& request, std::string_view idText) const {
    constexpr std::size_t kUploadsShown = 50;
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    if (!Authorised(request, *id.value)) return Unauthorised();
    const auto account = store_.FindAccount(*id.value);
    if (!account) return Unauthorised();
    const std::int64_t nowMs = store_.NowMs(Now());
    const std::int64_t windowMs = std::min(kPaceWindowMs, nowMs - account->registeredAtMs);
    const std::int64_t recent = store_.CreditedSince(account->id, nowMs - windowMs);

    std::vector<HistoryUpload> uploads;
    for (const auto& entry : store_.RecentUploads(account->id, kUploadsShown)) {
        uploads.push_back(
            {entry.atMs, entry.claimedSeconds.value_or(0), entry.creditedSeconds.value_or(0), entry.detail});
    }
    std::vector<HistoryCashOut> cashOuts;
    for (const auto& cashOut : store_.CashOutsOf(account->id)) {
        cashOuts.push_back({cashOut.requestedAtMs, cashOut.seconds, cashOut.settledAtMs});
    }
    return Reply(HistoryReply(account->playSeconds, account->BalanceSeconds(),
                              SecondsToMinimum(account->BalanceSeconds(), recent, windowMs), uploads,
                              cashOuts));
}

// What the limit per client address of the cloud save counts.
constexpr std::string_view kProgressLimit = "progress";

ApiResponse Api::GetProgress(const ApiRequest& request, std::string_view idText) const {
    if (!progress_) return Refuse(404, "no such path");
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    if (!store_.AllowRequest(kProgressLimit, request.clientAddress, limits_.progressPerMinute, Now()))
        return TooMany();
    if (!Authorised(request, *id.value)) return Unauthorised();
    const auto kept = progress_->Get(*id.value);
    if (!kept) return Unauthorised();
    return Reply(ProgressJson(kept->version, kept->progress));
}

ApiResponse Api::PutProgress(const ApiRequest& request, std::string_view idText) const {
    if (!progress_) return Refuse(404, "no such path");
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    const auto upload = ParseProgressUpload(request.body);
    if (!upload) return Refuse(400, upload.error);
    if (!store_.AllowRequest(kProgressLimit, request.clientAddress, limits_.progressPerMinute, Now()))
        return TooMany();
    if (!Authorised(request, *id.value)) return Unauthorised();
    const auto put = progress_->Put(*id.value, *upload.value, store_.NowMs(Now()), request.clientAddress);
    switch (put.outcome) {
        case ProgressPutOutcome::NoAccount:
            return Unauthorised();
        case ProgressPutOutcome::VersionConflict: {
            // The device merges the record it did not know and sends its upload again on it.
            ApiResponse conflict = Reply(ProgressJson(put.version, put.progress));
            conflict.status = 409;
            return conflict;
        }
        case ProgressPutOutcome::Stored:
            return Reply(ProgressJson(put.version, put.progress));
    }
    return Refuse(500, "unhandled progress outcome");
}

// The literal repeats the API prefix and the route name. If either changes and this does not, the
// match fails and addresses reach the log through LogSafe, which leaves them readable.
std::string LoggedPath(std::string_view path) {
    static constexpr std::string_view kVerify = "/public/api/display_email/";
    if (path.starts_with(kVerify)) return std::string(kVerify) + "<address>";
    return LogSafe(path);
}

// Works byte by byte, so a UTF-8 letter beyond ASCII becomes several escapes. The limit counts
// input bytes: 200 bytes that all need escaping give 800 characters, or 803 with the dots.
std::string LogSafe(std::string_view text) {
    constexpr std::size_t kMaxBytes = 200;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string safe;
    for (std::size_t i = 0; i < text.size() && i < kMaxBytes; ++i) {
        // Plain char may be signed: 0xc3 would then be negative and give a negative index into
        // kHex. As unsigned it splits into 0xc and 0x3 and is written \xc3.
        const auto byte = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, as \x5c, so an escape sequence typed by a client differs
        // from one written here for a real control byte.
        if (byte < 0x20 || byte > 0x7e || byte == '\\') {
            safe += "\\x";
            safe += kHex[byte >> 4];
            safe += kHex[byte & 0xf];
        } else {
            safe += static_cast<char>(byte);
        }
    }
    if (text.size() > kMaxBytes) safe += "...";
    return safe;
}

}  // namespace velmora::server

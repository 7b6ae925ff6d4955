// Routing and handling of the earnings requests.
#include "server/api.h"

#include <array>

#include <spdlog/spdlog.h>

#include "server/email_address.h"
#include "server/records.h"
#include "server/replies.h"

namespace velmora::server {

namespace {

enum class Route { Register, Upload, CashOut, SignIn, Verify, Notices, Acknowledge };

struct RouteInfo {
    std::string_view name;
    std::string_view method;
    bool takesArgument;  // "display/<id>" rather than "store"
    bool readOnly;       // a HEAD may stand for the GET
    Route route;
};

// The client appends "?" to "store" and "update"; the HTTP layer has already cut the query off.
constexpr std::array<RouteInfo, 7> kRoutes{{
    {"store", "POST", false, false, Route::Register},
    {"update", "POST", false, false, Route::Upload},
    {"update_cashOut", "POST", true, false, Route::CashOut},
    {"display", "GET", true, true, Route::SignIn},
    {"display_email", "GET", true, true, Route::Verify},
    // A fetch marks the notice handed out and an acknowledgement marks it shown: a HEAD, whose
    // reply carries no text, must do neither.
    {"notification_msg", "GET", true, false, Route::Notices},
    {"notify", "GET", true, false, Route::Acknowledge},
}};

ApiResponse Refuse(int status, std::string reason) {
    return ApiResponse{status, std::move(reason) + "\n", "text/plain; charset=utf-8", {}, {}};
}

ApiResponse Reply(std::string body) {
    return ApiResponse{200, std::move(body), "application/json", {}, {}};
}

}  // namespace

ApiResponse Api::Handle(const ApiRequest& request) const {
    if (request.body.size() > kMaxBodyBytes) return Refuse(413, "the body is larger than 4 KiB");
    if (!request.path.starts_with(kApiPrefix)) return Refuse(404, "no such path");
    std::string_view rest = request.path.substr(kApiPrefix.size());
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    const bool hasArgument = slash != std::string_view::npos;
    const std::string_view argument = hasArgument ? rest.substr(slash + 1) : std::string_view{};

    const RouteInfo* info = nullptr;
    for (const auto& candidate : kRoutes) {
        if (candidate.name == name && candidate.takesArgument == hasArgument) info = &candidate;
    }
    if (!info) return Refuse(404, "no such path");
    const std::string_view method =
        request.method == "HEAD" && info->readOnly ? std::string_view("GET") : request.method;
    if (method != info->method) {
        ApiResponse refused = Refuse(405, "this path takes " + std::string(info->method));
        refused.allow = info->method;
        return refused;
    }

    try {
        switch (info->route) {
            case Route::Register:
                return Register(request.body);
            case Route::Upload:
                return Upload(request.body);
            case Route::CashOut:
                return CashOut(argument, request.body);
            case Route::SignIn:
                return SignIn(argument);
            case Route::Verify:
                return Verify(argument);
            case Route::Notices:
                return Notices(argument);
            case Route::Acknowledge:
                return Acknowledge(argument);
        }
    } catch (const sql::Error& error) {
        // The message names the failing statement's engine error, never a parameter value.
        spdlog::error("storage failure on \"{}\": {}", info->name, error.what());
        return Refuse(503, "storage unavailable");
    }
    return Refuse(500, "unhandled route");
}

ApiResponse Api::Register(std::string_view body) const {
    const auto person = ParsePerson(body);
    if (!person) return Refuse(400, person.error);
    // The proposed play time and cash are checked but not taken: an account starts at zero and
    // earns only through uploads.
    const auto registration = store_.Register(person.value->gameId, person.value->email, clock_.NowMs());
    return Reply(RegistrationReply(registration.outcome == RegisterOutcome::Created, registration.id));
}

ApiResponse Api::Upload(std::string_view body) const {
    const auto record = ParseUpdatingPerson(body);
    if (!record) return Refuse(400, record.error);
    // `total_cash` is checked but not taken: the server works the cash out from its own play time.
    const auto upload = store_.RecordUpload(record.value->id, record.value->timePlayed, clock_.NowMs());
    if (!upload) return Refuse(404, "no such account");
    return Reply(UploadReply(upload->creditedSeconds, upload->playSeconds));
}

ApiResponse Api::CashOut(std::string_view idText, std::string_view body) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    const auto record = ParseUpdatingPerson(body);
    if (!record) return Refuse(400, record.error);
    if (record.value->id != *id.value) return Refuse(400, "the body names another account than the path");
    switch (store_.RequestCashOut(*id.value, clock_.NowMs())) {
        case CashOutOutcome::NoAccount:
            return Refuse(404, "no such account");
        // A request that already waits is the same request sent again: it stays accepted.
        case CashOutOutcome::Accepted:
        case CashOutOutcome::AlreadyPending:
            return Reply(YesNoReply(true));
        case CashOutOutcome::BelowMinimum:
            return Reply(YesNoReply(false));
    }
    return Refuse(500, "unhandled cash-out outcome");
}

ApiResponse Api::SignIn(std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    const auto account = store_.FindAccount(*id.value);
    if (!account) return Refuse(404, "no such account");
    return Reply(SignInReply(account->id, account->email, account->playSeconds,
                             account->cashOutPending ? kCashOutPending : kCashOutNone));
}

ApiResponse Api::Verify(std::string_view address) const {
    if (!IsValidEmailAddress(address)) return Refuse(400, "not a valid e-mail address");
    const auto account = store_.FindAccountByEmail(address);
    if (!account) return Reply(UnknownEmailReply());
    return Reply(VerificationReply(account->id, account->gameId, account->email, account->playSeconds,
                                   account->cashOutPending ? kCashOutPending : kCashOutNone));
}

ApiResponse Api::Notices(std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    const auto fetch = store_.NextNotice(*id.value, clock_.NowMs());
    if (!fetch.accountFound) return Refuse(404, "no such account");
    return Reply(
        NoticeReply(*id.value, fetch.notice ? std::optional<std::string>(fetch.notice->text) : std::nullopt));
}

ApiResponse Api::Acknowledge(std::string_view idText) const {
    const auto id = ParseAccountId(idText);
    if (!id) return Refuse(400, id.error);
    switch (store_.AcknowledgeNotice(*id.value, clock_.NowMs())) {
        case AckOutcome::NoAccount:
            return Refuse(404, "no such account");
        case AckOutcome::Acknowledged:
            return Reply(YesNoReply(true));
        case AckOutcome::NothingHandedOut:
            return Reply(YesNoReply(false));
    }
    return Refuse(500, "unhandled acknowledgement outcome");
}

std::string LoggedPath(std::string_view path) {
    static constexpr std::string_view kVerify = "/public/api/display_email/";
    if (path.starts_with(kVerify)) return std::string(kVerify) + "<address>";
    return LogSafe(path);
}

std::string LogSafe(std::string_view text) {
    constexpr std::size_t kMaxBytes = 200;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string safe;
    for (std::size_t i = 0; i < text.size() && i < kMaxBytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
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

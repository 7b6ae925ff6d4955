// Reading the command line of velmora-earnings-server.
#include "server/command_line.h"

#include <arpa/inet.h>

#include <charconv>

#include "server/records.h"

namespace velmora::server {

const char* const kUsage =
    "usage:\n"
    "  velmora-earnings-server [--listen HOST:PORT] [--db URL] [--threads N]\n"
    "                          [--max-connections-per-address N] [--trusted-proxy ADDRESS]...\n"
    "                          [--trusted-proxy-key-file FILE]\n"
    "                          [--smtp smtp://HOST:PORT | --mail-dir DIR] [--mail-from ADDRESS]\n"
    "                          [--registrations-per-minute N] [--lookups-per-minute N]\n"
    "                          [--uploads-per-minute N]\n"
    "                          [--devices-per-account N] [--daily-cap-hours H]\n"
    "      serve the earnings protocol (defaults: 127.0.0.1:8088, sqlite:velmora-earnings.db, 16, 256,\n"
    "      no mail, 10, 30, 5, 8)\n"
    "  velmora-earnings-server accounts [--db URL]\n"
    "  velmora-earnings-server notice [--db URL] --account ID --text TEXT\n"
    "  velmora-earnings-server cashouts [--db URL] [--all]\n"
    "  velmora-earnings-server settle [--db URL] --account ID --operator NAME --reference TEXT\n"
    "  velmora-earnings-server audit [--db URL] ID\n"
    "  velmora-earnings-server attacks [--db URL]\n"
    "URL is sqlite:PATH or postgresql://USER@HOST:PORT/DATABASE (a password is better kept in\n"
    "PGPASSWORD or ~/.pgpass than in the URL, which other users can see in the process list).\n";

namespace {

// The whole text has to be a number: "12x" stops at the x and gives false, although value already
// holds 12. from_chars takes a minus sign but no plus sign or leading blank, so callers check the
// range themselves. A number too large for long long comes back as an error code and gives false.
bool ParseNumber(std::string_view text, long long& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Dotted IPv4 or an IPv6 address as inet_pton reads them.
bool IsIpAddress(std::string_view text) {
    // inet_pton needs a terminated string, which a string_view does not promise. The buffer below
    // is sized for IPv6, whose 16 bytes also leave room for the 4 of IPv4.
    const std::string copy(text);
    unsigned char bytes[16];
    return inet_pton(AF_INET, copy.c_str(), bytes) == 1 || inet_pton(AF_INET6, copy.c_str(), bytes) == 1;
}

}  // namespace

bool ParseListenAddress(std::string_view text, std::string& host, int& port) {
    // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:8088"
    // splits at 5 into "[::1]" and "8088", and the brackets are then taken off. A colon at 0 means
    // an empty host and is refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view hostText = text.substr(0, colon);
    if (hostText.front() == '[') {
        if (hostText.size() < 3 || hostText.back() != ']') return false;
        hostText = hostText.substr(1, hostText.size() - 2);
    } else if (hostText.find(':') != std::string_view::npos) {
        // An IPv6 address without brackets is refused, since in "::1:8088" the last group could be
        // part of the address or the port.
        return false;
    }
    long long number = 0;
    // Checked before host and port are written, so a refused text leaves both as the caller had
    // them.
    if (!ParseNumber(text.substr(colon + 1), number) || number < 0 || number > 65535) return false;
    host = std::string(hostText);
    port = static_cast<int>(number);
    return true;
}

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine line;
    std::size_t next = 0;
    if (!arguments.empty() && !arguments[0].starts_with("-")) {
        const std::string_view name = arguments[0];
        if (name == "accounts")
            line.command = Command::Accounts;
        else if (name == "notice")
            line.command = Command::Notice;
        else if (name == "cashouts")
            line.command = Command::CashOuts;
        else if (name == "settle")
            line.command = Command::Settle;
        else if (name == "audit")
            line.command = Command::Audit;
        else if (name == "attacks")
            line.command = Command::Attacks;
        else if (name == "help")
            line.command = Command::Help;
        else {
            line.error = "unknown command \"" + std::string(name) + "\"";
            return line;
        }
        next = 1;
    }
    const auto fail = [&line](std::string message) {
        line.error = std::move(message);
        return line;
    };
    const bool serving = line.command == Command::Serve;
    for (std::size_t i = next; i < arguments.size(); ++i) {
        const std::string_view option = arguments[i];
        if (option == "--help" || option == "-h") {
            line.command = Command::Help;
            return line;
        }
        if (option == "--all") {
            if (line.command != Command::CashOuts) return fail("--all belongs to cashouts");
            line.all = true;
            continue;
        }
        if (line.command == Command::Audit && !option.starts_with("-")) {
            const auto id = ParseAccountId(option);
            if (!id || *id.value == 0 || line.account) return fail("audit takes one account id");
            line.account = *id.value;
            continue;
        }
        if (i + 1 >= arguments.size()) return fail("missing value after " + std::string(option));
        const std::string_view value = arguments[++i];
        long long number = 0;
        if (option == "--db") {
            line.database = std::string(value);
        } else if (option == "--listen" && serving) {
            if (!ParseListenAddress(value, line.host, line.port)) return fail("--listen takes HOST:PORT");
        } else if (option == "--threads" && serving) {
            if (!ParseNumber(value, number) || number < 1 || number > 256)
                return fail("--threads takes 1 to 256");
            line.threads = static_cast<std::size_t>(number);
        } else if (option == "--max-connections-per-address" && serving) {
            if (!ParseNumber(value, number) || number < 1 || number > 1'000'000)
                return fail("--max-connections-per-address takes 1 to 1000000");
            line.maxConnectionsPerAddress = static_cast<std::size_t>(number);
        } else if (option == "--trusted-proxy-key-file" && serving) {
            line.trustedProxyKeyFile = std::string(value);
        } else if (option == "--trusted-proxy" && serving) {
            if (!IsIpAddress(value)) return fail("--trusted-proxy takes an IP address");
            line.trustedProxies.emplace_back(value);
        } else if (option == "--smtp" && serving) {
            if (!value.starts_with("smtp://") && !value.starts_with("smtps://"))
                return fail("--smtp takes smtp://HOST:PORT");
            line.smtpUrl = std::string(value);
        } else if (option == "--mail-dir" && serving) {
            if (value.empty()) return fail("--mail-dir takes a folder");
            line.mailDir = std::string(value);
        } else if (option == "--mail-from" && serving) {
            // It goes into the mail's envelope and headers: no blank, line break or angle bracket.
            if (value.find('@') == std::string_view::npos ||
                value.find_first_of(" \t\r\n<>") != std::string_view::npos || value.size() > 254)
                return fail("--mail-from takes an e-mail address");
            line.mailFrom = std::string(value);
        } else if ((option == "--registrations-per-minute" || option == "--lookups-per-minute" ||
                    option == "--uploads-per-minute" || option == "--devices-per-account") &&
                   serving) {
            if (!ParseNumber(value, number) || number < 0 || number > 1'000'000)
                return fail(std::string(option) + " takes 0 to 1000000");
            (option == "--registrations-per-minute" ? line.registrationsPerMinute
             : option == "--lookups-per-minute"     ? line.lookUpsPerMinute
             : option == "--uploads-per-minute"     ? line.uploadsPerMinute
                                                    : line.devicesPerAccount) = static_cast<int>(number);
        } else if (option == "--daily-cap-hours" && serving) {
            if (!ParseNumber(value, number) || number < 0 || number > 24)
                return fail("--daily-cap-hours takes 0 to 24");
            line.dailyCapSeconds = number * 3600;
        } else if (option == "--operator" && line.command == Command::Settle) {
            line.operatorName = std::string(value);
        } else if (option == "--reference" && line.command == Command::Settle) {
            line.paymentReference = std::string(value);
        } else if (option == "--account" &&
                   (line.command == Command::Notice || line.command == Command::Settle)) {
            const auto id = ParseAccountId(value);
            if (!id || *id.value == 0) return fail("--account takes an account id");
            line.account = *id.value;
        } else if (option == "--text" && line.command == Command::Notice) {
            line.text = std::string(value);
        } else {
            return fail("unknown option " + std::string(option));
        }
    }
    if ((line.command == Command::Notice || line.command == Command::Settle) && !line.account) {
        return fail("--account is required");
    }
    if (line.command == Command::Notice && !line.text) return fail("--text is required");
    if (line.command == Command::Audit && !line.account) return fail("audit takes an account id");
    if (line.command == Command::Settle && (line.operatorName.empty() || line.paymentReference.empty())) {
        return fail("settle needs --operator and --reference");
    }
    if (!line.smtpUrl.empty() && !line.mailDir.empty())
        return fail("--smtp and --mail-dir exclude each other");
    return line;
}

}  // namespace velmora::server

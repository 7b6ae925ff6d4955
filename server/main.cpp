// velmora-earnings-server: serves the earnings protocol, or runs one operator command on its
// database.
#include <pthread.h>
#include <sys/resource.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>
#include <thread>
#include <vector>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "server/api.h"
#include "server/command_line.h"
#include "server/earnings_store.h"
#include "server/http_server.h"
#include "server/operator_commands.h"

namespace {

using namespace velmora::server;

int Serve(const CommandLine& line) {
    // Blocked before any thread starts, so every thread inherits the mask and only the waiter
    // below receives the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Every connection is a file descriptor: take all the system allows this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    auto logger = spdlog::stderr_logger_mt("velmora-earnings-server");
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%e %l %v");
    spdlog::set_default_logger(logger);

    auto database = sql::OpenDatabase(line.database, line.threads);
    EarningsStore store(*database);
    ProgressStore progress(*database);
    // A relay is reached through a queue of its own: no request waits for it. A folder is local
    // disk, written before the reply (tests and development read it at once).
    std::unique_ptr<Mailer> mailer = !line.smtpUrl.empty()
                                         ? MailQueue(SmtpMailer(line.smtpUrl, line.mailFrom))
                                     : !line.mailDir.empty() ? FolderMailer(line.mailDir, line.mailFrom)
                                                             : NoMailer();
    if (line.smtpUrl.empty() && line.mailDir.empty()) {
        spdlog::warn("no --smtp or --mail-dir: codes cannot be mailed and no address can be proved");
    }
    const Api api(store, progress, *mailer,
                  ApiLimits{line.registrationsPerMinute, line.lookUpsPerMinute, line.devicesPerAccount,
                            line.dailyCapSeconds, ApiLimits{}.progressPerMinute, line.uploadsPerMinute});
    HttpOptions options;
    options.host = line.host;
    options.port = line.port;
    options.threads = line.threads;
    options.maxConnectionsPerAddress = line.maxConnectionsPerAddress;
    options.trustedProxies = line.trustedProxies;
    if (!line.trustedProxyKeyFile.empty()) {
        // In a file, not on the command line, which every local user can read.
        std::ifstream keyFile(line.trustedProxyKeyFile);
        std::getline(keyFile, options.trustedProxyKey);
        while (!options.trustedProxyKey.empty() &&
               std::isspace(static_cast<unsigned char>(options.trustedProxyKey.back())))
            options.trustedProxyKey.pop_back();
        if (options.trustedProxyKey.size() < 16) {
            std::cerr << "velmora-earnings-server: --trusted-proxy-key-file names no key of 16 characters or "
                         "more\n";
            return 2;
        }
    }
    HttpServer server(api, options);

    const int port = server.Bind();
    if (port < 0) {
        std::cerr << "velmora-earnings-server: cannot listen on " << line.host << ":" << line.port << "\n";
        return 1;
    }
    // Tests and scripts wait for this line; it names the port when the system chose it.
    std::printf("velmora-earnings-server listening on %s:%d (storage: %s)\n", line.host.c_str(), port,
                std::string(database->EngineName()).c_str());
    std::fflush(stdout);

    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (signal == SIGUSR1) return;
        spdlog::info("stopping on signal {}", signal);
        server.Stop();
    });
    const bool ran = server.Run();
    // Wakes the waiter when the loop ended on its own.
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    if (!ran) {
        std::cerr << "velmora-earnings-server: the server could not run\n";
        return 1;
    }
    return 0;
}

int RunOperatorCommand(const CommandLine& line) {
    // Serving creates a missing database; an operator command on a mistyped path would only
    // create an empty one and list nothing.
    constexpr std::string_view kSqlite = "sqlite:";
    if (line.database.starts_with(kSqlite) &&
        !std::filesystem::exists(line.database.substr(kSqlite.size()))) {
        std::cerr << "velmora-earnings-server: no database at " << line.database.substr(kSqlite.size())
                  << "\n";
        return 1;
    }
    auto database = sql::OpenDatabase(line.database, 1);
    EarningsStore store(*database);
    // Every table exists after any command, so that an administrator can make the schema for a
    // server role that may not (scripts/earnings-stack).
    const ProgressStore progress(*database);
    const When now = When::DatabaseClock();
    switch (line.command) {
        case Command::Accounts:
            return ListAccountsCommand(store, std::cout);
        case Command::Notice:
            return PostNoticeCommand(store, now, *line.account, *line.text, std::cout, std::cerr);
        case Command::CashOuts:
            return ListCashOutsCommand(store, now, line.all, std::cout);
        case Command::Settle:
            return SettleCommand(store, now, *line.account, line.operatorName, line.paymentReference,
                                 std::cout, std::cerr);
        case Command::Audit:
            return AuditCommand(store, *line.account, std::cout, std::cerr);
        case Command::Attacks:
            return AttacksCommand(store, now, std::cout);
        case Command::Serve:
        case Command::Help:
            break;
    }
    return 2;
}

}  // namespace

// Exit status 2 means the command line was wrong, and 1 that the storage failed; other statuses
// come from the mode that ran.
int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const CommandLine line = ParseCommandLine(arguments);
    if (!line.error.empty()) {
        std::cerr << "velmora-earnings-server: " << line.error << "\n" << kUsage;
        return 2;
    }
    if (line.command == Command::Help) {
        std::cout << kUsage;
        return 0;
    }
    try {
        return line.command == Command::Serve ? Serve(line) : RunOperatorCommand(line);
    } catch (const sql::Error& error) {
        std::cerr << "velmora-earnings-server: storage: " << error.what() << "\n";
        return 1;
    }
}

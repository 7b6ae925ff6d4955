// The real earnings server for fault tests: a SQLite file that outlives the process, so the test
// can kill the server with SIGKILL, start it again on the same file (and port, if it likes), and
// read what the database holds while no server runs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "faults/fault_sockets.h"
#include "support/earnings_server_process.h"
#include "support/temp_dir.h"

extern char** environ;

namespace velmora::test {

class FaultServer {
  public:
    FaultServer() : database_(dir_ / "earnings.db") {}
    ~FaultServer() {
        if (pid_ > 0) Stop();
    }
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // Starts the server on the file, on `port` (0: one the system picks), and waits until it
    // says it listens. False when it did not; Failure() then says why.
    bool Start(int port = 0) {
        if (pid_ > 0) return true;
        const std::filesystem::path program = EarningsServerProcess::Executable();
        const std::filesystem::path out = dir_ / ("start-" + std::to_string(++starts_) + ".log");
        const std::vector<std::string> words{program.string(),
                                             "--listen",
                                             "127.0.0.1:" + std::to_string(port),
                                             "--db",
                                             "sqlite:" + database_.string(),
                                             "--threads",
                                             "4"};
        pid_ = Spawn(words, out);
        if (pid_ <= 0) {
            failure_ = "could not start " + program.string();
            return false;
        }
        const std::string listening = "listening on 127.0.0.1:";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string log = ReadFile(out);
            if (const auto at = log.find(listening); at != std::string::npos) {
                const auto digits = at + listening.size();
                const auto end = log.find_first_not_of("0123456789", digits);
                if (end != std::string::npos) {
                    port_ = std::stoi(log.substr(digits, end - digits));
                    return true;
                }
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                failure_ = "the server ended at start: " + log;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        failure_ = "the server did not say it listens: " + ReadFile(out);
        Kill();
        return false;
    }

    // SIGKILL: the process ends at once, in the middle of whatever it was doing.
    void Kill() { End(SIGKILL); }
    // SIGTERM: the requests in progress are finished, then the server exits.
    void Stop() { End(SIGTERM); }

    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& Failure() const { return failure_; }

    // A new account, registered as the game registers one: its id and the token of the device.
    struct Registration {
        int id = 0;
        std::string token;
    };
    Registration Register(const std::string& email) const {
        const std::string body =
            R"({"game_id":2,"email":")" + email + R"(","time_played":10,"total_cash":0.001,"cash_out":0})";
        const std::string reply = faultnet::ExchangeWhole(port_, "POST", "/public/api/store?", body);
        const std::size_t end = reply.find("\r\n\r\n");
        const std::string prefix = "[\"Successfully\",";
        if (end == std::string::npos || reply.compare(end + 4, prefix.size(), prefix) != 0)
            throw std::runtime_error("registration answered " + reply);
        const std::string header = "X-Device-Token: ";
        const std::size_t at = reply.find(header);
        if (at == std::string::npos || at > end) throw std::runtime_error("registration gave no token");
        const std::size_t from = at + header.size();
        return {std::stoi(reply.substr(end + 4 + prefix.size())),
                reply.substr(from, reply.find("\r\n", from) - from)};
    }

    // What the database holds for the account, read from the file (also while no server runs).
    std::int64_t PlaySeconds(int accountId) const {
        std::optional<std::int64_t> seconds;
        WithDatabase("SELECT play_seconds FROM accounts WHERE id = ?1", accountId, 0,
                     [&](sqlite3_stmt* row) { seconds = sqlite3_column_int64(row, 0); });
        if (!seconds) throw std::runtime_error("no account " + std::to_string(accountId));
        return *seconds;
    }

    // Moves the account's last accepted upload `seconds` into the past: the server credits no more
    // play than real time allows since then, and a test plays minutes in a fraction of a second.
    void BackdateLastUpload(int accountId, std::int64_t seconds) const {
        WithDatabase("UPDATE accounts SET last_upload_at_ms = last_upload_at_ms - ?2 WHERE id = ?1",
                     accountId, seconds * 1000, nullptr);
    }

  private:
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static pid_t Spawn(const std::vector<std::string>& words, const std::filesystem::path& output) {
        std::vector<std::string> copy = words;
        std::vector<char*> argv;
        for (auto& word : copy) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    void End(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pid_ = -1;
    }

    template <class OnRow>
    void WithDatabase(const char* statementText, std::int64_t first, std::int64_t second, OnRow onRow) const {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw std::runtime_error("cannot open " + database_.string());
        }
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, statementText, -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, first);
        if (sqlite3_bind_parameter_count(statement) > 1) sqlite3_bind_int64(statement, 2, second);
        int rc = 0;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if constexpr (!std::is_same_v<OnRow, std::nullptr_t>) onRow(statement);
        }
        const int changed = sqlite3_changes(db);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("the database refused: ") + statementText);
        if constexpr (std::is_same_v<OnRow, std::nullptr_t>) {
            if (changed != 1) throw std::runtime_error("no account " + std::to_string(first));
        }
    }

    TempDir dir_;
    std::filesystem::path database_;
    pid_t pid_ = -1;
    int port_ = -1;
    int starts_ = 0;
    std::string failure_;
};

}  // namespace velmora::test

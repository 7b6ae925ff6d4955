// Starting, stopping and operating the real earnings server from a test.
#include "support/earnings_server_process.h"
#include "support/smtp_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Gives tests a running earnings server, either a child process of their own on a free local port
// or a deployment named by environment variables. The constructor ends with either an address or a
// text in failure_ that says what went wrong, and the destructor stops the child. Operator runs
// the same executable for a single command on the same database. Sql reaches that database
// directly, past the server, and the account helpers are built on it to change or read play time
// and upload times.
extern char** environ;

namespace velmora::test {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);
// Has to match the start of the line the server prints; the port is read from the digits right
// after it.
constexpr std::string_view kListening = "listening on 127.0.0.1:";

// Spawns `program` with `arguments`, its output on `outFd` (when >= 0) and its error output
// appended to `errPath`.
pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments, int outFd,
            const std::filesystem::path& errPath) {
    // Owns the text that argv points into, so it must stay unchanged and alive until the spawn
    // call returns.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    // Appending lets one log collect the error output of several runs.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn reports failure through its return value, and pid is not to be relied on then,
    // hence the explicit -1.
    return rc == 0 ? pid : -1;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for the child to end, at most `limit`; true when it did.
bool WaitFor(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int local = 0;
    while (true) {
        // With WNOHANG the result is 0 while the child still runs. A match also reaps it, and an
        // error, such as no such child, counts as ended so that the loop cannot wait for nothing.
        const pid_t done = waitpid(pid, status ? status : &local, WNOHANG);
        if (done == pid || done < 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

// The environment variable comes first, then a path fixed at build time, then a place worked out
// from the game's own executable. A variable that is set but empty counts as unset.
std::filesystem::path EarningsServerProcess::Executable() {
    if (const char* fromEnvironment = std::getenv("VELMORA_EARNINGS_SERVER");
        fromEnvironment && *fromEnvironment)
        return fromEnvironment;
#ifdef VELMORA_EARNINGS_SERVER_EXE
    return VELMORA_EARNINGS_SERVER_EXE;
#else
    // The game is built at <build>/src/app/velmora, the server at <build>/server/.
    return std::filesystem::path(VELMORA_EXE).parent_path().parent_path().parent_path() / "server" /
           "velmora-earnings-server";
#endif
}

// An unset variable reads as empty text, because a std::string must not be built from a null
// pointer.
static std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

EarningsServerProcess::EarningsServerProcess(const std::vector<std::string>& arguments) {
    mailFolder_ = dir_ / "mail";
    if (const std::string deployed = Environment("VELMORA_TEST_EARNINGS_URL"); !deployed.empty()) {
        databaseUrl_ = Environment("VELMORA_TEST_EARNINGS_DB");
        caFile_ = Environment("VELMORA_TEST_EARNINGS_CA");
        // Where the deployment writes its mail (its --mail-dir), for the tests that read a code.
        mailFolder_ = Environment("VELMORA_TEST_EARNINGS_MAIL_DIR");
        // Sql needs the database behind the deployment, so an address alone is refused before
        // address_ is set.
        if (databaseUrl_.empty()) {
            failure_ = "VELMORA_TEST_EARNINGS_URL needs VELMORA_TEST_EARNINGS_DB, the deployment's database";
            return;
        }
        address_ = deployed;
        return;
    }
    databaseUrl_ = "sqlite:" + (dir_ / "earnings.db").string();
    const std::filesystem::path program = Executable();
    if (!std::filesystem::exists(program)) {
        failure_ = "the earnings server is not built at " + program.string() +
                   " (./scripts/build debug velmora-earnings-server)";
        return;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        failure_ = "pipe failed";
        return;
    }
    // Port 0 lets the system choose a free one, so servers of tests running side by side do not
    // collide.
    std::vector<std::string> words{"--listen", "127.0.0.1:0", "--db", DatabaseUrl(), "--threads", "4"};
    // Mail goes to the folder unless the test passes --smtp itself.
    if (std::find(arguments.begin(), arguments.end(), "--smtp") == arguments.end()) {
        words.insert(words.end(), {"--mail-dir", mailFolder_.string()});
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_ = Spawn(program, words, pipeFds[1], dir_ / "server.log");
    // The child has its own copy of the write end. With this one closed, a server that dies early
    // ends the pipe, and the loop below stops at once instead of waiting out the limit.
    close(pipeFds[1]);
    if (pid_ < 0) {
        close(pipeFds[0]);
        failure_ = "could not start " + program.string();
        return;
    }

    // The server prints one line once it listens; it names the port the system chose.
    std::string printed;
    int port = -1;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (port < 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        // Waits 50 ms at most, so that the deadline is checked again even when nothing is printed.
        if (poll(&readable, 1, 50) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        // The line may arrive in pieces, so the search runs over all the text so far.
        printed.append(buffer, static_cast<std::size_t>(n));
        if (auto at = printed.find(kListening); at != std::string::npos) {
            const std::size_t digits = at + kListening.size();
            const std::size_t end = printed.find_first_not_of("0123456789", digits);
            // The port counts once a character that is no digit follows it. If "41" came first and
            // "234" in the next read, taking the digits early would give port 41.
            if (end != std::string::npos) port = std::atoi(printed.substr(digits, end - digits).c_str());
        }
    }
    close(pipeFds[0]);
    // Covers both a port that was never found, still -1, and digits that were missing, which atoi
    // turns into 0. A child that is still running is stopped by the destructor.
    if (port <= 0) {
        failure_ = "the earnings server did not start: " + printed + ReadFile(dir_ / "server.log");
        return;
    }
    address_ = "http://127.0.0.1:" + std::to_string(port);
}

EarningsServerProcess::~EarningsServerProcess() {
    // kill with 0 would signal the test's own process group, and with -1 every process it may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!WaitFor(pid_, std::chrono::seconds(5))) {
        kill(pid_, SIGKILL);
        // Reaps the killed child so that it does not remain as a zombie.
        WaitFor(pid_, std::chrono::seconds(5));
    }
}

// The first argument is the command and stays in front of --db; the rest follow. Returns the
// command's exit code, or -1 if it could not start, took longer than ten seconds or was ended by a
// signal.
int EarningsServerProcess::Operator(const std::vector<std::string>& arguments, std::string* output) const {
    if (arguments.empty()) return -1;
    std::vector<std::string> words{arguments.front(), "--db", DatabaseUrl()};
    words.insert(words.end(), arguments.begin() + 1, arguments.end());
    const std::filesystem::path outPath = dir_ / "operator.out";
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = Spawn(Executable(), words, outFd, dir_ / "operator.log");
    if (outFd >= 0) close(outFd);
    if (pid < 0) return -1;
    int status = 0;
    if (!WaitFor(pid, std::chrono::seconds(10), &status)) {
        kill(pid, SIGKILL);
        WaitFor(pid, std::chrono::seconds(5));
        return -1;
    }
    if (output) *output = ReadFile(outPath) + ReadFile(dir_ / "operator.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a statement and returns its value as text, or empty text when there is none. A failure
// throws, so a test cannot go on with a change that was not made.
std::string EarningsServerProcess::Sql(const std::string& statement) const {
    if (!databaseUrl_.starts_with("sqlite:")) {
        // A deployment's PostgreSQL, through its own client; the statements hold integers only.
        const std::filesystem::path out = dir_ / "psql.out";
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t pid =
            Spawn("/usr/bin/psql",
                  {"-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-d", databaseUrl_, "-c", statement},
                  outFd, dir_ / "psql.log");
        if (outFd >= 0) close(outFd);
        int status = 0;
        if (pid < 0 || !WaitFor(pid, std::chrono::seconds(10), &status) || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            throw std::runtime_error("psql failed: " + ReadFile(dir_ / "psql.log"));
        // psql ends its output with a newline; once it is trimmed, a count reads "1" as it does
        // from SQLite, and ChangeAccount can compare it.
        std::string result = ReadFile(out);
        while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
        return result;
    }
    const std::string file = databaseUrl_.substr(std::string("sqlite:").size());
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        // A failed open can still leave a handle that has to be closed.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file);
    }
    // The server has the same file open, so a lock is waited for up to five seconds instead of
    // failing at once.
    sqlite3_busy_timeout(db, 5000);
    std::string result;
    char* error = nullptr;
    const int rc = sqlite3_exec(
        db, statement.c_str(),
        [](void* out, int columns, char** values, char**) {
            // Runs once per row, so the last row's first column remains; a NULL leaves the result
            // as it was.
            if (columns > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &result, &error);
    // Copied before sqlite3_free releases the text.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite failed: " + message);
    return result;
}

void EarningsServerProcess::ChangeAccount(const std::string& assignment, int accountId) const {
    const std::string id = std::to_string(accountId);
    // An UPDATE that matches no row still succeeds, so a wrong id would go unnoticed without this
    // count.
    if (Sql("SELECT COUNT(*) FROM accounts WHERE id = " + id) != "1")
        throw std::runtime_error("no account " + id);
    Sql("UPDATE accounts SET " + assignment + " WHERE id = " + id);
}

// Moves the last upload into the past, as if that much time had gone by since. The column is in
// milliseconds, so 60 seconds take off 60000.
void EarningsServerProcess::BackdateLastUpload(int accountId, std::int64_t seconds) const {
    ChangeAccount("last_upload_at_ms = last_upload_at_ms - " + std::to_string(seconds * 1000), accountId);
}

void EarningsServerProcess::BackdateMailedCodes(int accountId) const {
    Sql("UPDATE audit SET at_ms = at_ms - 3600000 WHERE event = 'code mailed' AND account_id = " +
        std::to_string(accountId));
}

void EarningsServerProcess::CreditEarlierPlay(int accountId, std::int64_t seconds) const {
    ChangeAccount("play_seconds = play_seconds + " + std::to_string(seconds), accountId);
}

std::int64_t EarningsServerProcess::PlaySeconds(int accountId) const {
    const std::string seconds =
        Sql("SELECT play_seconds FROM accounts WHERE id = " + std::to_string(accountId));
    // -1 stands for no such account, which keeps it apart from an account with 0 seconds.
    return seconds.empty() ? -1 : std::stoll(seconds);
}

std::string EarningsServerProcess::LatestCode(const std::string& address) const {
    return LatestCodeUnder(mailFolder_, address);
}

}  // namespace velmora::test

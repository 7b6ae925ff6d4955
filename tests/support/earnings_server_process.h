// The real earnings server for end-to-end tests: started on 127.0.0.1 with a fresh SQLite file,
// stopped (and its files removed) when the fixture ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velmora::test {

class EarningsServerProcess {
public:
    // Starts the server on a port of the system's choosing and waits until it says it listens.
    EarningsServerProcess();
    // Stops it with SIGTERM (SIGKILL when it does not end within a few seconds).
    ~EarningsServerProcess();
    EarningsServerProcess(const EarningsServerProcess&) = delete;
    EarningsServerProcess& operator=(const EarningsServerProcess&) = delete;

    // The built executable: $VELMORA_EARNINGS_SERVER, else the one beside the game in the build tree.
    static std::filesystem::path Executable();

    bool Started() const { return port_ > 0; }
    // Why it did not start, with what it wrote on its error output.
    const std::string& Failure() const { return failure_; }
    // "http://127.0.0.1:PORT".
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string DatabaseUrl() const { return "sqlite:" + database_.string(); }

    // Runs one operator command on the server's database ("notice", "--account", "7", ...);
    // returns its exit status and what it printed.
    int Operator(const std::vector<std::string>& arguments, std::string* output = nullptr) const;
    // Moves the account's last accepted upload `seconds` into the past, so that the next upload
    // may be credited with that much play: a test cannot wait days of wall-clock time.
    void BackdateLastUpload(int accountId, std::int64_t seconds) const;

private:
    TempDir dir_;
    std::filesystem::path database_;
    pid_t pid_ = -1;
    int port_ = -1;
    std::string failure_;
};

}  // namespace velmora::test

// The real earnings server for end-to-end tests: started on 127.0.0.1 with a fresh SQLite file,
// stopped (and its files removed) when the fixture ends. When VELMORA_TEST_EARNINGS_URL names a
// running deployment (scripts/earnings-stack), the tests use it instead: its database is
// VELMORA_TEST_EARNINGS_DB and VELMORA_TEST_EARNINGS_CA the certificate authority of its https.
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
    // Starts the server on a port of the system's choosing and waits until it says it listens. Its
    // mail goes to MailFolder() unless `arguments` name a relay (--smtp URL).
    explicit EarningsServerProcess(const std::vector<std::string>& arguments = {});
    // Stops it with SIGTERM (SIGKILL when it does not end within a few seconds).
    ~EarningsServerProcess();
    EarningsServerProcess(const EarningsServerProcess&) = delete;
    EarningsServerProcess& operator=(const EarningsServerProcess&) = delete;

    // The built executable: $VELMORA_EARNINGS_SERVER, else the one beside the game in the build tree.
    static std::filesystem::path Executable();

    bool Started() const { return !address_.empty(); }
    // Why it did not start, with what it wrote on its error output.
    const std::string& Failure() const { return failure_; }
    // "http://127.0.0.1:PORT", or the deployment's address.
    const std::string& Address() const { return address_; }
    const std::string& DatabaseUrl() const { return databaseUrl_; }
    // The certificate authority the game must trust for Address(); empty for plain http.
    const std::string& CaFile() const { return caFile_; }

    // Runs one operator command on the server's database ("notice", "--account", "7", ...);
    // returns its exit status and what it printed.
    int Operator(const std::vector<std::string>& arguments, std::string* output = nullptr) const;
    // Moves the account's last accepted upload `seconds` into the past, so that the next upload
    // may be credited with that much play: a test cannot wait days of wall-clock time.
    void BackdateLastUpload(int accountId, std::int64_t seconds) const;
    // Credits `seconds` of play straight in the database, as if played over weeks before: the
    // daily cap keeps a test from earning $10 through uploads.
    void CreditEarlierPlay(int accountId, std::int64_t seconds) const;
    // Moves the account's mailed codes an hour into the past, so that the next look-up mails a fresh
    // one at once: the limit on codes an hour would otherwise keep the live code for minutes.
    void BackdateMailedCodes(int accountId) const;
    // The play time the database holds for the account; -1 when there is no such account.
    std::int64_t PlaySeconds(int accountId) const;

    // Where the server writes its mail: a folder of this object's, or a deployment's
    // VELMORA_TEST_EARNINGS_MAIL_DIR.
    const std::filesystem::path& MailFolder() const { return mailFolder_; }
    // The code of the newest mail to `address` in MailFolder(); empty when none went there.
    std::string LatestCode(const std::string& address) const;

  private:
    // One statement on the server's database (SQLite, or a deployment's PostgreSQL); the first
    // column of its last row.
    std::string Sql(const std::string& statement) const;
    void ChangeAccount(const std::string& assignment, int accountId) const;

    TempDir dir_;
    std::filesystem::path mailFolder_;
    std::string address_;
    std::string databaseUrl_;
    std::string caFile_;
    pid_t pid_ = -1;
    std::string failure_;
};

}  // namespace velmora::test

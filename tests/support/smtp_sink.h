// A real SMTP server for tests: Debian's aiosmtpd on 127.0.0.1 and a free port, keeping every mail
// it receives in a maildir; and reading the codes out of mails, wherever they were kept.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velmora::test {

class SmtpSink {
  public:
    // Starts the sink and waits until it accepts connections; Started() tells whether it did.
    SmtpSink();
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    bool Started() const { return port_ > 0; }
    const std::string& Failure() const { return failure_; }
    // "smtp://127.0.0.1:PORT", for the earnings server's --smtp.
    std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
    // The maildir the mails arrive in.
    std::filesystem::path MailFolder() const { return dir_.path() / "maildir"; }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = -1;
    std::string failure_;
};

// Every mail file under `folder` (a mail folder of the server or a maildir), oldest first.
std::vector<std::string> MailsUnder(const std::filesystem::path& folder);
// The code of the newest mail to `to` under `folder`; empty when none went there.
std::string LatestCodeUnder(const std::filesystem::path& folder, const std::string& to);

}  // namespace velmora::test

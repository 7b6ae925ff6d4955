// Outgoing mail of the earnings server: the codes that prove an address. Through an SMTP relay in
// production, into a folder for development and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::server {

struct Mail {
    std::string to;
    std::string subject;
    std::string body;
};

class Mailer {
  public:
    virtual ~Mailer() = default;
    // False when the mail could not be handed on; the reason is logged without the mail's text.
    // Safe to call from several threads at once.
    virtual bool Send(const Mail& mail) = 0;
};

// The mail that carries a confirmation code.
Mail CodeMail(std::string_view to, std::string_view code);

// Through the relay at `url` ("smtp://HOST:PORT"), from `from`: a mail that has not gone within
// 10 s (a relay that accepts and never answers) has failed. Each Send waits for the relay: put it
// behind MailQueue.
std::unique_ptr<Mailer> SmtpMailer(std::string url, std::string from);
// Hands each mail to `mailer` on threads of its own, so that no request waits for a relay: Send
// only queues (false when `capacity` mails already wait). A mail that waited longer than a code
// lives is dropped, and a send under way is abandoned when the queue is destroyed.
std::unique_ptr<Mailer> MailQueue(std::unique_ptr<Mailer> mailer, std::size_t senders = 2,
                                  std::size_t capacity = 10'000);
// Each mail as one file "<ms>-<pid>-<n>.eml" in `folder` (created when missing), written whole: a reader
// never sees half a mail.
std::unique_ptr<Mailer> FolderMailer(std::filesystem::path folder, std::string from);
// Sends nothing and says so: a server started without a way to mail proves no address.
std::unique_ptr<Mailer> NoMailer();

// The message as it goes over the wire: headers, a blank line, the body, CRLF line ends.
std::string MailMessage(const Mail& mail, std::string_view from, std::int64_t nowMs);

}  // namespace velmora::server

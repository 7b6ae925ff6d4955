// Mail through libcurl's SMTP or into a folder.
#include "server/mailer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <curl/curl.h>
#include <spdlog/spdlog.h>

namespace velmora::server {

namespace {

// Builds the text of a mail and hands it on through one of three Mailer implementations: an SMTP
// relay, a folder of files, or nothing at all. The factory functions at the end choose the
// implementation, and callers see only the base class. Both real senders get their text from
// MailMessage, stamped with the wall clock. Send keeps its working state on the stack, so
// concurrent calls share only the two fixed strings and, in the folder case, an atomic counter.
std::int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string MailDate(std::int64_t nowMs) {
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm parts{};
    // gmtime_r fills the caller's struct; plain gmtime shares one static buffer, which concurrent
    // sends would overwrite.
    gmtime_r(&seconds, &parts);
    char text[64];
    // The offset is literal text, true only because the parts are in UTC. Zero gives "Thu, 01 Jan
    // 1970 00:00:00 +0000", 31 characters.
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    return text;
}

// Set when the process stops: sends under way give up within about a second.
std::atomic<bool> abandonSends{false};

class Smtp final : public Mailer {
  public:
    Smtp(std::string url, std::string from) : url_(std::move(url)), from_(std::move(from)) {
        // libcurl's global set-up must come before any handle is made; the static flag runs it
        // once however many instances are built.
        std::call_once(curlReady_, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    bool Send(const Mail& mail) override {
        struct Upload {
            std::string text;
            std::size_t sent = 0;
        } upload{MailMessage(mail, from_, WallMs())};
        CURL* curl = curl_easy_init();
        if (!curl) return false;
        const std::string sender = "<" + from_ + ">";
        const std::string recipient = "<" + mail.to + ">";
        curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(
            curl, CURLOPT_XFERINFOFUNCTION,
            +[](void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                return abandonSends.load() ? 1 : 0;
            });
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(
            curl, CURLOPT_READFUNCTION,
            +[](char* buffer, std::size_t size, std::size_t count, void* data) -> std::size_t {
                auto& state = *static_cast<Upload*>(data);
                const std::size_t room = size * count;
                const std::size_t left = state.text.size() - state.sent;
                const std::size_t n = left < room ? left : room;
                state.text.copy(buffer, n, state.sent);
                state.sent += n;
                return n;
            });
        const CURLcode result = curl_easy_perform(curl);
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
        if (result != CURLE_OK) {
            spdlog::error("mail not sent: {}", curl_easy_strerror(result));
            return false;
        }
        return true;
    }

  private:
    static inline std::once_flag curlReady_;
    std::string url_;
    std::string from_;
};

class Folder final : public Mailer {
  public:
    Folder(std::filesystem::path folder, std::string from)
        : folder_(std::move(folder)), from_(std::move(from)) {
        std::filesystem::create_directories(folder_);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }

    bool Send(const Mail& mail) override {
        const std::int64_t nowMs = WallMs();
        // Several server processes may share the folder: the process id keeps their names apart.
        const std::string name =
            std::to_string(nowMs) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_);
        const auto partial = folder_ / ("." + name + ".part");
        {
            // Readable by its owner only: a mail holds a code that binds a device.
            const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            const std::string text = MailMessage(mail, from_, nowMs);
            const bool written =
                fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            if (!written) {
                spdlog::error("mail not written to the mail folder");
                return false;
            }
        }
        std::error_code error;
        std::filesystem::rename(partial, folder_ / (name + ".eml"), error);
        if (error) {
            spdlog::error("mail not written to the mail folder: {}", error.message());
            return false;
        }
        return true;
    }

  private:
    std::filesystem::path folder_;
    std::string from_;
    std::atomic<std::uint64_t> counter_{0};
};

class Queue final : public Mailer {
  public:
    Queue(std::unique_ptr<Mailer> mailer, std::size_t senders, std::size_t capacity)
        : mailer_(std::move(mailer)), capacity_(capacity) {
        for (std::size_t i = 0; i < std::max<std::size_t>(1, senders); ++i)
            senders_.emplace_back([this] { SendAll(); });
    }
    ~Queue() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        abandonSends = true;
        waiting_.notify_all();
        for (auto& sender : senders_) sender.join();
    }

    bool Send(const Mail& mail) override {
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= capacity_) {
                spdlog::error("mail not sent: {} mails wait for the relay", queue_.size());
                return false;
            }
            queue_.push_back({mail, std::chrono::steady_clock::now()});
        }
        waiting_.notify_one();
        return true;
    }

  private:
    struct Waiting {
        Mail mail;
        std::chrono::steady_clock::time_point queuedAt;
    };

    void SendAll() {
        // A code is worth nothing once it has expired.
        constexpr auto kStale = std::chrono::minutes(15);
        while (true) {
            Waiting next;
            {
                std::unique_lock lock(mutex_);
                waiting_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            if (std::chrono::steady_clock::now() - next.queuedAt > kStale) {
                spdlog::error("mail not sent: it waited longer than its code lives");
                continue;
            }
            mailer_->Send(next.mail);
        }
    }

    std::unique_ptr<Mailer> mailer_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable waiting_;
    std::deque<Waiting> queue_;
    bool stopping_ = false;
    std::vector<std::thread> senders_;
};

class Nowhere final : public Mailer {
  public:
    bool Send(const Mail&) override {
        spdlog::warn("mail not sent: the server was started without --smtp or --mail-dir");
        return false;
    }
};

}  // namespace

Mail CodeMail(std::string_view to, std::string_view code) {
    return Mail{std::string(to), "Your Velmora code",
                "Your Velmora code is " + std::string(code) +
                    ".\r\nType it into the game's earnings panel within 15 minutes.\r\n"
                    "If you did not ask for it, ignore this mail: nothing changes without the code.\r\n"};
}

// Values are joined as given, with no escaping or folding, so the subject must not contain a line
// break either: it would begin a new header.
std::string MailMessage(const Mail& mail, std::string_view from, std::int64_t nowMs) {
    // Addresses have passed the game's pattern, which admits no line break.
    std::string message;
    message += "Date: " + MailDate(nowMs) + "\r\n";
    message += "From: <" + std::string(from) + ">\r\n";
    message += "To: <" + mail.to + ">\r\n";
    message += "Subject: " + mail.subject + "\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=utf-8\r\n";
    message += "\r\n";
    message += mail.body;
    return message;
}

std::unique_ptr<Mailer> SmtpMailer(std::string url, std::string from) {
    return std::make_unique<Smtp>(std::move(url), std::move(from));
}

std::unique_ptr<Mailer> FolderMailer(std::filesystem::path folder, std::string from) {
    return std::make_unique<Folder>(std::move(folder), std::move(from));
}

std::unique_ptr<Mailer> MailQueue(std::unique_ptr<Mailer> mailer, std::size_t senders, std::size_t capacity) {
    return std::make_unique<Queue>(std::move(mailer), senders, capacity);
}

std::unique_ptr<Mailer> NoMailer() {
    return std::make_unique<Nowhere>();
}

}  // namespace velmora::server

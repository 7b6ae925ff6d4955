// Running aiosmtpd and reading what it kept.
#include "support/smtp_sink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

// Runs a Python SMTP server as a child process for the life of an object, and reads back the mails
// it stored. The constructor picks a free loopback port, spawns the child on it and polls until a
// connection succeeds. Only then is the port recorded, which is what marks the sink as started.
// The child's process id is kept just as long as there is a process to reap, and the destructor
// relies on that. The reading functions work on folders alone and need no running sink.
extern char** environ;

namespace velmora::test {

namespace {

// A port nobody listens on at this moment; the sink binds it right after.
int FreePort() {
    // The port in the address stays 0, so bind lets the system choose one and getsockname reads it
    // back. Any failure there leaves -1.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// A completed connect is the whole test: the connection is closed again without a word of SMTP.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

SmtpSink::SmtpSink() {
    // Debian's interpreter, where python3-aiosmtpd is installed, whatever python3 the PATH finds.
    const std::string python = "/usr/bin/python3";
    for (int attempt = 0; attempt < 3 && port_ < 0; ++attempt) {
        const int port = FreePort();
        std::vector<std::string> argv{python,
                                      "-m",
                                      "aiosmtpd",
                                      "-n",
                                      "-l",
                                      "127.0.0.1:" + std::to_string(port),
                                      "-c",
                                      "aiosmtpd.handlers.Mailbox",
                                      MailFolder().string()};
        // These pointers lead into the strings of argv, which must stay unchanged until the spawn;
        // the null ends the list.
        std::vector<char*> pointers;
        for (auto& argument : argv) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (dir_.path() / "smtp.log").string();
        // Appending keeps the output of earlier attempts, so the final failure message can show
        // them all.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        // Must follow the opening of stdout, or stderr would go to the test's own output.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            failure_ = "cannot start " + python + " (scripts/setup installs python3-aiosmtpd)";
            pid_ = -1;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // Looked at before the port is tried, because another process that took the port would
            // accept connections too.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;  // the port was taken meanwhile, or the module is missing
            }
            if (Accepts(port)) {
                port_ = port;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Still running after ten seconds without accepting: it is killed and reaped before the
        // next attempt overwrites pid_.
        if (port_ < 0 && pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    if (port_ < 0) failure_ = "the SMTP sink did not start: " + ReadWhole(dir_.path() / "smtp.log");
}

// Allows 250 waits of 20 ms, about five seconds, for a orderly exit before SIGKILL. The child is
// reaped before dir_ is destroyed, so it no longer writes there when the folder is removed.
SmtpSink::~SmtpSink() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 250; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::vector<std::string> MailsUnder(const std::filesystem::path& folder) {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) return {};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Mails being written ("." first, or in a maildir's tmp) are not mails yet.
        if (!entry.is_regular_file() || name.starts_with(".") ||
            entry.path().parent_path().filename() == "tmp")
            continue;
        files.emplace_back(entry.last_write_time(), entry.path());
    }
    // Pairs compare by time first, then by path when times are equal.
    std::sort(files.begin(), files.end());
    std::vector<std::string> mails;
    for (const auto& [time, path] : files) mails.push_back(ReadWhole(path));
    return mails;
}

// Mails come oldest first, so each match replaces the one before. A newer mail without a code
// leaves the earlier code standing. "code is 042137." gives "042137", leading zero kept, while
// seven digits or a missing full stop do not match.
std::string LatestCodeUnder(const std::filesystem::path& folder, const std::string& to) {
    const std::regex code(R"(code is (\d{6})\.)");
    std::string latest;
    for (const auto& mail : MailsUnder(folder)) {
        std::smatch match;
        if (mail.find("To: <" + to + ">") != std::string::npos && std::regex_search(mail, match, code))
            latest = match[1];
    }
    return latest;
}

}  // namespace velmora::test

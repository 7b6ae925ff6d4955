// Starting, speaking to and stopping the real earnings server.
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

extern char** environ;

namespace velmora::server::test {

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The executable with `arguments`, stdout and stderr into `output`; run by `wrapper` (a command
// that runs the rest of its arguments) when one is given.
pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& output,
            const std::vector<std::string>& wrapper = {}) {
    std::vector<std::string> argv = wrapper;
    argv.emplace_back(VELMORA_SERVER_EXE);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (auto& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

HttpReply SendRequest(int port, const std::string& method, const std::string& path, const std::string& body,
                      const std::string& token) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    client.set_write_timeout(10);
    client.set_keep_alive(false);
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.body = body;
    if (!body.empty()) request.set_header("Content-Type", "application/json");
    if (!token.empty()) request.set_header("Authorization", "Bearer " + token);
    auto result = client.send(request);
    if (!result) return {};
    return HttpReply{result->status, result->body, result->get_header_value("X-Device-Token")};
}

ServerProcess::ServerProcess(const std::string& databaseUrl, std::filesystem::path logFile,
                             const std::vector<std::string>& extraArguments,
                             const std::vector<std::string>& wrapper)
    : logFile_(std::move(logFile)) {
    std::vector<std::string> arguments{"--listen", "127.0.0.1:0", "--db", databaseUrl, "--threads", "16"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    pid_ = Spawn(arguments, logFile_, wrapper);
    const std::regex listening(R"(listening on 127\.0\.0\.1:(\d+))");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exitCode_ = ExitCode(status);
            throw std::runtime_error("the server ended at start (" + std::to_string(ExitCode(status)) +
                                     "):\n" + Log());
        }
        std::smatch match;
        const std::string log = Log();
        if (std::regex_search(log, match, listening)) {
            port_ = std::stoi(match[1]);
            // Bound and listening by now, but a first request proves it.
            if (Get("/public/api/display/0").status > 0) return;
        }
        std::this_thread::sleep_for(10ms);
    }
    Stop();
    throw std::runtime_error("the server did not answer:\n" + Log());
}

ServerProcess::~ServerProcess() {
    Stop();
}

int ServerProcess::Stop() {
    if (pid_ < 0) return exitCode_;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
    exitCode_ = ExitCode(status);
    return exitCode_;
}

std::string ServerProcess::Log() const {
    return ReadFile(logFile_);
}

HttpReply ServerProcess::Get(const std::string& path, const std::string& token) const {
    return SendRequest(port_, "GET", path, {}, token);
}

HttpReply ServerProcess::Post(const std::string& path, const std::string& body,
                              const std::string& token) const {
    return SendRequest(port_, "POST", path, body, token);
}

HttpReply ServerProcess::Send(const std::string& method, const std::string& path, const std::string& body,
                              const std::string& token) const {
    return SendRequest(port_, method, path, body, token);
}

std::string RawExchange(int port, const std::string& bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The server may hang up before reading everything; what it sent until then counts.
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Nothing more is coming: a server waiting for the rest of a body sees the end at once.
        shutdown(fd, SHUT_WR);
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
            // One reply is enough; keep-alive would hold the connection open.
            if (answer.find("\r\n\r\n") != std::string::npos) break;
        }
    }
    close(fd);
    return answer;
}

CommandOutput RunServerCommand(const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder) {
    static std::atomic<int> counter{0};
    const auto output = folder / ("command-" + std::to_string(++counter) + ".txt");
    const pid_t pid = Spawn(arguments, output);
    int status = 0;
    waitpid(pid, &status, 0);
    return CommandOutput{ExitCode(status), ReadFile(output)};
}

}  // namespace velmora::server::test

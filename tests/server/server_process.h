// The real velmora-earnings-server for a test: started on 127.0.0.1 with a port the system picks,
// spoken to over HTTP, stopped at the end; and its operator commands run as processes.
#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::server::test {

struct HttpReply {
    int status = -1;  // -1: no HTTP reply at all (refused, reset, timed out)
    std::string body;
    std::string deviceToken;  // the X-Device-Token header, empty when absent
};

class ServerProcess {
  public:
    // Starts the server on `databaseUrl` with its output in `logFile` and waits until it answers;
    // throws std::runtime_error (with the log) when it does not within a few seconds. `wrapper`, a
    // command that runs the rest of its arguments (prlimit ... --), starts it when given.
    ServerProcess(const std::string& databaseUrl, std::filesystem::path logFile,
                  const std::vector<std::string>& extraArguments = {},
                  const std::vector<std::string>& wrapper = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // SIGTERM, then waits; the exit status (128 + signal when it had to be killed), the same again
    // on later calls.
    int Stop();
    std::string Log() const;

    // `token`, when not empty, goes as "Authorization: Bearer <token>".
    HttpReply Get(const std::string& path, const std::string& token = {}) const;
    HttpReply Post(const std::string& path, const std::string& body, const std::string& token = {}) const;
    HttpReply Send(const std::string& method, const std::string& path, const std::string& body,
                   const std::string& token = {}) const;

  private:
    std::filesystem::path logFile_;
    pid_t pid_ = -1;
    int port_ = 0;
    int exitCode_ = -1;
};

// An HTTP request to 127.0.0.1:port, a fresh connection each time.
HttpReply SendRequest(int port, const std::string& method, const std::string& path, const std::string& body,
                      const std::string& token = {});

// Sends raw bytes to 127.0.0.1:port and returns what comes back before the server hangs up or two
// seconds pass.
std::string RawExchange(int port, const std::string& bytes);

struct CommandOutput {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs velmora-earnings-server with `arguments` and waits for it.
CommandOutput RunServerCommand(const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder);

}  // namespace velmora::server::test

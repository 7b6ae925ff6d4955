// A small HTTP server in the test process that answers each path with what the test scripts, for
// replies the real earnings server cannot be made to give (a 508, a reply cut short, a figure
// that is not a number, a slow answer).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::test {

struct ScriptedReply {
    std::string body;
    int status = 200;
    int delayMs = 0;  // real time before the answer; cut short when the server stops
    std::map<std::string, std::string> headers = {};  // sent with the answer
};

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent, before any percent-decoding
    std::string path;    // decoded by the server library
    std::map<std::string, std::string> headers;
    std::string body;
};

// Listens on 127.0.0.1 on a port of the system's choosing from construction to destruction.
// Requests under no scripted prefix get a 404. Thread-safe.
class ScriptedHttpServer {
  public:
    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    bool Running() const;
    // "http://127.0.0.1:PORT", the server address the game's settings take.
    std::string Address() const;

    // Answers every request whose path starts with "/public/api/" + `route` ("display/",
    // "store"); the longest matching route wins.
    void Answer(std::string route, ScriptedReply reply);

    // Forgets every scripted answer and every recorded request.
    void Clear();

    std::vector<RecordedRequest> Requests() const;
    // Requests whose decoded path starts with "/public/api/" + `route`.
    std::vector<RecordedRequest> RequestsTo(std::string_view route) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// A loopback address on which nothing listens: a server that is down.
std::string UnusedLoopbackAddress();

}  // namespace velmora::test

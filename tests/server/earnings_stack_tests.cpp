// scripts/earnings-stack as an operator runs it, as root in a private folder (mktemp -d): the
// database takes a password over TCP and its server role may not rewrite the audit, the mailed
// codes and keys are private, the server processes believe a forwarded address only from nginx,
// `status` asks the service and names what is wrong, `up` repairs a dead server process and a
// killed nginx master, and `down` leaves nothing running.
// ctest labels: e2e slow
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace velmora::server::test {
namespace {

struct ShellRun {
    int exitCode = -1;
    std::string output;
};

// `command` through the shell, stdout and stderr together.
ShellRun Shell(const std::string& command) {
    ShellRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

class EarningsStack : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the stack's test runs as root, as CI does";
        for (const char* tool : {"/usr/sbin/nginx", "/usr/lib/postgresql/15/bin/initdb"}) {
            if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        dir_ = Trimmed(Shell("mktemp -d").output);
        std::random_device random;
        port_ = 20000 + static_cast<int>(random() % 30000);
    }
    void TearDown() override {
        if (dir_.empty()) return;
        Stack("down");
        std::filesystem::remove_all(dir_);
    }
    ShellRun Stack(const std::string& arguments) {
        return Shell("VELMORA_EARNINGS_SERVER='" + std::string(VELMORA_SERVER_EXE) + "' '" +
                     VELMORA_SOURCE_DIR + "/scripts/earnings-stack' " + arguments + " --dir '" + dir_ + "'");
    }
    std::string File(const std::string& name) {
        return Trimmed(Shell("cat '" + dir_ + "/" + name + "'").output);
    }
    std::string Psql(const std::string& asUser, const std::string& role, const std::string& sql) {
        return Shell("cd / && " + asUser + " env PGPASSFILE='" + dir_ +
                     "/secrets/pgpass' psql -X -w -h 127.0.0.1 -p " + File("run/postgres.port") + " -U " +
                     role + " -d earnings -tAc \"" + sql + "\" </dev/null")
            .output;
    }

    std::string dir_;
    int port_ = 0;
};

TEST_F(EarningsStack, APrivateFolderAsRootHoldsItsSecretsAndRepairsItself) {
    const ShellRun up = Stack("up --port " + std::to_string(port_) + " --processes 2");
    ASSERT_EQ(up.exitCode, 0) << up.output;
    EXPECT_NE(up.output.find("url=https://127.0.0.1:" + std::to_string(port_)), std::string::npos)
        << up.output;
    EXPECT_EQ(Stack("status").exitCode, 0);

    // Another local user gets into the database as no role without a password; the server's own
    // role reads and adds to the audit but cannot rewrite it.
    EXPECT_NE(Psql("runuser -u nobody --", "earnings_server", "SELECT 1").find("password"),
              std::string::npos);
    EXPECT_NE(Psql("runuser -u nobody --", "postgres", "SELECT 1").find("password"), std::string::npos);
    EXPECT_NE(Psql("", "earnings_server", "UPDATE audit SET detail = ''").find("permission denied"),
              std::string::npos);
    EXPECT_EQ(Trimmed(Psql("", "earnings_server", "SELECT COUNT(*) >= 0 FROM audit")), "t");

    // Straight to a server process, a forwarded address is not believed: fifteen registrations
    // "from" fifteen addresses are one address's ten.
    const std::string backend = File("run/backend-1.address");
    int created = 0;
    for (int i = 0; i < 15; ++i) {
        const std::string code =
            Shell("curl -s -o /dev/null -w '%{http_code}' -H 'X-Forwarded-For: 198.51.100." +
                  std::to_string(i) + "' -d '{\"game_id\":2,\"email\":\"farm" + std::to_string(i) +
                  "@example.com\",\"time_played\":10,\"total_cash\":0.001,\"cash_out\":0}' http://" +
                  backend + "/public/api/store?")
                .output;
        created += code == "200";
    }
    EXPECT_EQ(created, 10);
    // Codes, keys and passwords are their owner's only (certificates are public).
    EXPECT_EQ(Shell("find '" + dir_ + "/run/mail' '" + dir_ + "/secrets' '" + dir_ +
                    "/tls' -type f -perm /077 ! -name '*.pem'")
                  .output,
              "");
    EXPECT_NE(Shell("ls '" + dir_ + "/run/mail'").output.find(".eml"), std::string::npos);
    // nginx's log names no looked-up address.
    Shell("curl -s --cacert '" + dir_ + "/tls/ca.pem' https://127.0.0.1:" + std::to_string(port_) +
          "/public/api/display_email/someone@example.com");
    EXPECT_EQ(Shell("grep -c someone@example.com '" + dir_ + "/nginx/access.log'").output, "0\n");

    // A dead server process and a killed nginx master: status says so, up repairs both.
    Shell("kill -9 $(cat '" + dir_ + "/run/backend-1.pid') $(cat '" + dir_ + "/run/nginx.pid'); sleep 0.5");
    const ShellRun broken = Stack("status");
    EXPECT_NE(broken.exitCode, 0);
    EXPECT_NE(broken.output.find("backend-1: stopped"), std::string::npos) << broken.output;
    const ShellRun repaired = Stack("up");
    ASSERT_EQ(repaired.exitCode, 0) << repaired.output;
    const ShellRun healthy = Stack("status");
    EXPECT_EQ(healthy.exitCode, 0) << healthy.output;
    EXPECT_NE(healthy.output.find("service: answers through nginx"), std::string::npos) << healthy.output;
    // The log of the process that died is still there, the new start after it.
    EXPECT_EQ(Shell("grep -c 'server process 1 started' '" + dir_ + "/run/backend-1.log'").output, "2\n");

    // Down leaves nothing of the stack running, nginx's workers included.
    ASSERT_EQ(Stack("down").exitCode, 0);
    EXPECT_EQ(Shell("ss -Hltn 'sport = :" + std::to_string(port_) + "' | wc -l").output, "0\n");
    EXPECT_EQ(Shell("ps -eo args | grep -F '" + dir_ + "' | grep -v grep | wc -l").output, "0\n");
}

}  // namespace
}  // namespace velmora::server::test

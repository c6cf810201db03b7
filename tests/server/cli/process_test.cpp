#include "server/soap/wire_values.h"
#include "service_fixture.h"
#include "support/service_process.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace textowl::server {
namespace {

using testing_support::readReply;
using testing_support::requestBody;
using testing_support::TempDir;

// pagewright-service as a child process, from the test support library.
class ServiceProcess : public textowl::test::ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> args)
        : textowl::test::ServiceProcess(PAGEWRIGHT_SERVICE_EXE, std::move(args)) {}
};

int portOf(const std::string& listeningLine) {
    const std::size_t colon = listeningLine.rfind(':');
    return std::stoi(listeningLine.substr(colon + 1));
}

testing_support::Reply rpc(int port, const std::string& op, const testing_support::Params& params) {
    test::LoopbackClient client(port);
    const auto res = client.post("/pagewright/soapserver.php", requestBody(op, params),
                                 "text/xml; charset=utf-8");
    return res ? readReply(res->status, res->body) : testing_support::Reply{};
}

class ServiceCommand : public testing::Test {
protected:
    int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
        ServiceProcess p(std::move(args));
        const int status = p.wait();
        if (out) {
            *out = p.stdoutRest();
        }
        if (err) {
            *err = p.stderrAll();
        }
        return status;
    }

    TempDir m_dir;
    std::string m_db = m_dir.file("service.db");
};

TEST_F(ServiceCommand, ServeDemoPrintsItsEndpointAndStopsCleanlyOnSigterm) {
    ServiceProcess p({"serve", "--db", m_db, "--listen", "127.0.0.1:0", "--demo"});
    const std::string line = p.readLine();
    ASSERT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
    EXPECT_NE(line.find("/pagewright/soapserver.php"), std::string::npos);
    const int port = portOf(line.substr(0, line.find("/pagewright")));
    const auto login = rpc(port, "apiValidateLogin", {{"user", "demo"}, {"password", "demo"}});
    ASSERT_EQ(login.err, "0");
    const auto list = rpc(port, "apiGetBuddyList", {{"ticket", login.child("ticket")}});
    const pugi::xml_node buddylist = list.root().child("buddylist");
    EXPECT_EQ(std::distance(buddylist.children("buddy").begin(), buddylist.children("buddy").end()),
              3);
    EXPECT_EQ(std::distance(buddylist.children("buddygroup").begin(),
                            buddylist.children("buddygroup").end()),
              2);
    EXPECT_EQ(rpc(port, "apiBalanceSms", {{"ticket", login.child("ticket")}}).child("balance"),
              "50");
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0);
}

TEST_F(ServiceCommand, AcknowledgedChangeSurvivesSigkill) {
    ASSERT_EQ(run({"add-user", "--db", m_db, "--hash-cost", "min", "alice", "secret", "5"}), 0);
    std::string bgid;
    {
        ServiceProcess p({"serve", "--db", m_db, "--listen", "127.0.0.1:0"});
        const std::string line = p.readLine();
        const int port = portOf(line.substr(0, line.find("/pagewright")));
        const std::string ticket =
            rpc(port, "apiValidateLogin", {{"user", "alice"}, {"password", "secret"}})
                .child("ticket");
        const auto added = rpc(port, "apiAddBuddyGroup", {{"ticket", ticket}, {"name", "Kept"}});
        ASSERT_EQ(added.err, "0");
        bgid = added.child("bgid");
        p.signal(SIGKILL);
        EXPECT_EQ(p.wait(), 128 + SIGKILL);
    }
    ServiceProcess again({"serve", "--db", m_db, "--listen", "127.0.0.1:0"});
    const std::string line = again.readLine();
    const int port = portOf(line.substr(0, line.find("/pagewright")));
    const std::string ticket =
        rpc(port, "apiValidateLogin", {{"user", "alice"}, {"password", "secret"}}).child("ticket");
    const auto list = rpc(port, "apiGetBuddyList", {{"ticket", ticket}});
    const pugi::xml_node group = list.root().child("buddylist").child("buddygroup");
    EXPECT_EQ(group.attribute("id").value(), bgid);
    EXPECT_STREQ(group.attribute("name").value(), "Kept");
}

TEST_F(ServiceCommand, AddUserRefusesDuplicateWithMessageAndStatusOne) {
    ASSERT_EQ(run({"add-user", "--db", m_db, "--hash-cost", "min", "alice", "pw"}), 0);
    std::string err;
    EXPECT_EQ(
        run({"add-user", "--db", m_db, "--hash-cost", "min", "alice", "other"}, nullptr, &err), 1);
    EXPECT_NE(err.find("already exists"), std::string::npos) << err;
    EXPECT_EQ(run({"add-user", "--db", m_db, "bad name", "pw"}, nullptr, &err), 1);
    EXPECT_EQ(run({"add-user", "--db", m_db, "bob", "pw", "ten"}, nullptr, &err), 2);
    EXPECT_EQ(run({"bogus"}, nullptr, &err), 2);
}

// Nothing listens on port 1 of loopback.
TEST_F(ServiceCommand, UnreachableDatabaseEndsTheStartWithoutItsPassword) {
    std::string err;
    EXPECT_EQ(run({"serve", "--db", "postgresql://pw:hunter2@127.0.0.1:1/pagewright", "--listen",
                   "127.0.0.1:0"},
                  nullptr, &err),
              1);
    EXPECT_NE(err.find("cannot reach the database postgresql://pw:***@127.0.0.1:1/pagewright"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
    EXPECT_EQ(run({"migrate", "--from", m_db, "--to", "postgresql://pw:hunter2@127.0.0.1:1/x"},
                  nullptr, &err),
              1);
}

TEST_F(ServiceCommand, OutboxListsTabSeparatedRowsWithEscapedText) {
    {
        ServiceConfig config;
        config.hashCost = HashCost::Minimum;
        Store store(m_db);
        PagewrightService service(config, store);
        ASSERT_EQ(service.createAccount("alice", "pw", 1000), Err::Ok);
        ASSERT_EQ(service.createAccount("bob", "pw", 1000), Err::Ok);
        const AccountId alice = store.accounts().find("alice")->id;
        const AccountId bob = store.accounts().find("bob")->id;
        store.outbox().queue(alice,
                             {{0,
                               {},
                               "alice",
                               "46700000001",
                               "flash",
                               true,
                               "2006-03-07 14:05:00",
                               1,
                               "a\tb\nc",
                               MessageState::Held,
                               0,
                               0,
                               {}}},
                             100, 0);
        store.outbox().queue(bob,
                             {{0,
                               {},
                               "bob",
                               "46700000002",
                               "text",
                               false,
                               "2006-03-07 14:05:00",
                               1,
                               "x",
                               MessageState::Queued,
                               0,
                               0,
                               {}}},
                             100, 0);
    }
    std::string out;
    ASSERT_EQ(run({"outbox", "--db", m_db, "--user", "alice"}, &out), 0);
    EXPECT_EQ(out, "1\talice\talice\t46700000001\tflash\t1\t2006-03-07 14:05:00\t1\ta\\tb\\nc"
                   "\theld\t" +
                       formatLocalTimestamp(0) + "\n");
    ASSERT_EQ(run({"outbox", "--db", m_db}, &out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

// Only an unknown message is settled, once: failed gives its credits back.
TEST_F(ServiceCommand, SettleClosesAnUnknownMessageOnce) {
    {
        Store store(m_db);
        ASSERT_EQ(store.accounts().create("alice", kDemoPasswordHash, 500), Err::Ok);
        OutboxMessage m{0,
                        {},
                        "alice",
                        "46700000001",
                        "text",
                        false,
                        "2006-03-07 14:05:00",
                        2,
                        "x",
                        MessageState::Queued,
                        0,
                        0,
                        "s"};
        ASSERT_EQ(store.outbox().queue(store.accounts().find("alice")->id, {m, m}, 400, 0),
                  Err::Ok);
        ASSERT_EQ(store.outbox().claimDue(10, 1).size(), 1u);
        ASSERT_EQ(store.outbox().settleUnanswered(11, 11), 1);
    }
    std::string out;
    std::string err;
    for (const auto& [args, status] :
         {std::pair<std::vector<std::string>, int>{{"--id", "1", "--as", "failed"}, 0},
          {{"--id", "1", "--as", "delivered"}, 1},
          {{"--id", "2", "--as", "failed"}, 1},
          {{"--id", "9", "--as", "failed"}, 1},
          {{"--id", "1", "--as", "lost"}, 2}}) {
        std::vector<std::string> command{"settle", "--db", m_db};
        command.insert(command.end(), args.begin(), args.end());
        EXPECT_EQ(run(command, &out, &err), status) << args[1] << " " << args[3] << ": " << err;
    }
    Store store(m_db);
    EXPECT_EQ(store.outbox().list("alice").at(0).state, MessageState::Failed);
    EXPECT_EQ(store.accounts().balanceCents(store.accounts().find("alice")->id), 300);
}

// An idle kept-alive connection pins a worker; stopping must not wait for it to time out.
TEST_F(ServiceCommand, SigtermStopsPromptlyWhileAClientConnectionIsIdle) {
    ServiceProcess p({"serve", "--db", m_db, "--listen", "127.0.0.1:0", "--demo"});
    const std::string line = p.readLine();
    const int port = portOf(line.substr(0, line.find("/pagewright")));
    test::LoopbackClient idle(port);
    idle.keepAlive(true);
    ASSERT_TRUE(idle.get("/pagewright/terms"));
    const auto start = std::chrono::steady_clock::now();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Each sign-in hashes with 64 MiB of memory, so a burst of them must not take that much per
// connection: in a 2.5 GiB address space, 48 at once all still get their ticket when four hash
// at a time and the queue lets the others wait. (The sanitizers reserve far more address space than
// that, so they cannot run this.)
TEST_F(ServiceCommand, BurstOfSignInsFitsALimitedAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
#endif
    if (access("/usr/bin/prlimit", X_OK) != 0) {
        GTEST_SKIP() << "prlimit is not installed";
    }
    ASSERT_EQ(run({"add-user", "--db", m_db, "carol", "secret"}), 0);
    textowl::test::ServiceProcess p("/usr/bin/prlimit",
                                    {"--as=2684354560", PAGEWRIGHT_SERVICE_EXE, "serve", "--db",
                                     m_db, "--listen", "127.0.0.1:0", "--hash-threads", "4",
                                     "--hash-queue", "48"});
    const std::string line = p.readLine();
    ASSERT_EQ(line.rfind("listening on ", 0), 0u) << line << p.stderrAll();
    const int port = portOf(line.substr(0, line.find("/pagewright")));
    constexpr int kClients = 48;
    std::vector<std::string> errs(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            errs[static_cast<std::size_t>(i)] =
                rpc(port, "apiValidateLogin", {{"user", "carol"}, {"password", "secret"}}).err;
        });
    }
    for (std::thread& t : clients) {
        t.join();
    }
    EXPECT_EQ(std::count(errs.begin(), errs.end(), "0"), kClients) << testing::PrintToString(errs);
}

} // namespace
} // namespace textowl::server

// Several service instances on one PostgreSQL database, as behind a load balancer.
#include "server/cli/migrate.h"
#include "server/gateway/gateway_dispatcher.h"
#include "service_fixture.h"
#include "support/sendsms_double.h"

#include <chrono>
#include <map>

namespace textowl::server {
namespace {

using testing_support::readReply;
using testing_support::Reply;
using testing_support::requestBody;
using testing_support::TempDir;

// One service and its server on an ephemeral port.
struct Instance {
    explicit Instance(const std::string& database, std::string* diagnostics = nullptr) {
        HostConfig host;
        host.database = database;
        ServiceConfig& config = host.service;
        config.hashCost = HashCost::Minimum;
        config.gatewayConfigured = true;
        config.diagnostics = [diagnostics](const std::string& line) {
            if (diagnostics != nullptr) {
                *diagnostics += line + "\n";
            }
        };
        instance = std::make_unique<ServiceHost>(std::move(host));
        service = &instance->service();
        server = &instance->server();
        EXPECT_TRUE(instance->bind());
        instance->start();
    }
    Reply call(const std::string& op, const testing_support::Params& params) {
        test::LoopbackClient client(server->port());
        const auto res =
            client.post("/pagewright/soapserver.php", requestBody(op, params), "text/xml");
        return res ? readReply(res->status, res->body) : Reply{};
    }

    std::unique_ptr<ServiceHost> instance;
    PagewrightService* service = nullptr;
    PagewrightServer* server = nullptr;
};

class Instances : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_POSTGRES();
        m_postgres = std::make_unique<test::PostgresCluster>();
        ASSERT_TRUE(m_postgres->ready()) << m_postgres->failure();
    }
    std::string database() const { return m_postgres->location("postgres"); }

    std::unique_ptr<test::PostgresCluster> m_postgres;
};

TEST_F(Instances, TicketFromOneInstanceIsHonouredAndEndedByTheOther) {
    Instance a(database());
    Instance b(database());
    ASSERT_EQ(a.service->createAccount("alice", "secret", 500), Err::Ok);
    const std::string ticket =
        a.call("apiValidateLogin", {{"user", "alice"}, {"password", "secret"}}).child("ticket");
    ASSERT_FALSE(ticket.empty());
    EXPECT_EQ(b.call("apiBalanceSms", {{"ticket", ticket}}).child("balance"), "5");
    EXPECT_EQ(b.call("apiAddBuddyGroup", {{"ticket", ticket}, {"name", "g"}}).err, "0");
    EXPECT_NE(a.call("apiAddBuddyGroup", {{"ticket", ticket}, {"name", "g"}}).err, "0");
    EXPECT_EQ(b.call("apiLogout", {{"ticket", ticket}}).err, "0");
    EXPECT_NE(a.call("apiBalanceSms", {{"ticket", ticket}}).err, "0");
}

// Two dispatchers started together on one database share 500 due messages: the gateway double
// sees each recipient exactly once.
TEST_F(Instances, DueMessagesAreHandedOverExactlyOnceByTwoDispatchers) {
    constexpr int kMessages = 500;
    test::SendsmsDouble gateway;
    Store seed(database());
    ASSERT_EQ(seed.accounts().create("alice", "x", kMessages * 100), Err::Ok);
    const AccountId alice = seed.accounts().find("alice")->id;
    std::vector<OutboxMessage> messages(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        OutboxMessage& m = messages[static_cast<std::size_t>(i)];
        m.sender = "alice";
        m.recipient = "4670" + std::to_string(1000000 + i);
        m.type = "text";
        m.parts = 1;
        m.text = "hi";
        m.state = MessageState::Queued;
        m.reportSecret = "s" + std::to_string(i);
    }
    ASSERT_EQ(seed.outbox().queue(alice, messages, kMessages * 100, 1), Err::Ok);

    std::vector<std::unique_ptr<Store>> stores;
    std::vector<std::unique_ptr<GatewayDispatcher>> dispatchers;
    for (int i = 0; i < 2; ++i) {
        stores.push_back(std::make_unique<Store>(database()));
        DispatcherOptions options;
        options.gateway = *GatewayUrl::parse(gateway.url());
        options.publicUrl = "http://127.0.0.1:1";
        options.clock = [] { return std::int64_t{1'700'000'000}; };
        options.diagnostics = [](const std::string&) {};
        dispatchers.push_back(std::make_unique<GatewayDispatcher>(*stores.back(), options));
    }
    for (auto& d : dispatchers) {
        d->start();
    }
    // A claim is made before its request leaves: wait for the requests themselves.
    EXPECT_TRUE(gateway.waitForRequests(kMessages, std::chrono::seconds(60)))
        << "the dispatchers handed over fewer than all messages";
    for (auto& d : dispatchers) {
        d->stop();
    }
    const std::map<std::string, int> received = gateway.received();
    EXPECT_EQ(received.size(), static_cast<std::size_t>(kMessages));
    for (const OutboxMessage& m : seed.outbox().list("alice")) {
        EXPECT_EQ(m.state, MessageState::Submitted) << m.recipient;
    }
    for (const auto& [to, count] : received) {
        EXPECT_EQ(count, 1) << to;
    }
}

TEST_F(Instances, MigrateCopiesEverythingOnceAndRefusesADatabaseInUse) {
    TempDir dir;
    const std::string file = dir.file("old.db");
    {
        Store old(file);
        ASSERT_EQ(old.accounts().createSeeded(
                      {"alice", "h", 300, {"g"}, {{{"A", "", "", "4670", "", ""}, {"", "g"}}}}),
                  Err::Ok);
        old.sessions().create(old.accounts().find("alice")->id, std::string("\0\x01\xff", 3), 5,
                              100);
    }
    ASSERT_TRUE(m_postgres->createDatabase("target"));
    const auto copied = migrateDatabase(file, m_postgres->location("target"));
    std::map<std::string, std::int64_t> counts;
    for (const MigratedTable& t : copied) {
        counts[t.name] = t.rows;
    }
    EXPECT_EQ(counts["accounts"], 1);
    EXPECT_EQ(counts["placements"], 2);
    EXPECT_EQ(counts["sessions"], 1);

    Store moved(m_postgres->location("target"));
    const AccountId alice = moved.accounts().find("alice")->id;
    EXPECT_EQ(moved.accounts().balanceCents(alice), 300);
    EXPECT_EQ(moved.sessions().touch(std::string("\0\x01\xff", 3), 6, 100), alice);
    EXPECT_EQ(moved.buddies().addGroup(alice, "h").err,
              Err::Ok); // ids continue after the copied ones
    EXPECT_THROW(migrateDatabase(file, m_postgres->location("target")), SqlError);
}

// The database going away fails calls with the generic fault, and they work again once it is back;
// neither message nor log carries the password.
TEST_F(Instances, LostDatabaseIsAServerFaultUntilItReturns) {
    std::string log;
    Instance a("postgresql://pagewright:hunter2@127.0.0.1:" + std::to_string(m_postgres->port()) +
                   "/postgres",
               &log);
    ASSERT_EQ(a.service->createAccount("alice", "secret", 500), Err::Ok);
    const std::string ticket =
        a.call("apiValidateLogin", {{"user", "alice"}, {"password", "secret"}}).child("ticket");
    ASSERT_TRUE(m_postgres->stop());
    const Reply lost = a.call("apiBalanceSms", {{"ticket", ticket}});
    EXPECT_EQ(lost.status, 500);
    EXPECT_EQ(lost.faultString, "internal error");
    ASSERT_TRUE(m_postgres->start());
    EXPECT_EQ(a.call("apiBalanceSms", {{"ticket", ticket}}).child("balance"), "5");
    EXPECT_NE(log, "");
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;

    try {
        m_postgres->stop();
        Store unreachable("postgresql://pagewright:hunter2@127.0.0.1:" +
                          std::to_string(m_postgres->port()) + "/postgres");
        ADD_FAILURE() << "opened a stopped database";
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot reach the database"), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace textowl::server

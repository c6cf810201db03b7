// The hand-off against a scripted double of Kannel's sendsms interface, byte for byte.
#include "gateway_harness.h"
#include "support/loopback_client.h"
#include "support/postgres_cluster.h"
#include "support/scripted_server.h"
#include "support/service_process.h"

#include <csignal>
#include <regex>
#include <set>

namespace textowl::server::gateway_test {
namespace {

using test::ConnectionScript;
using test::ScriptedServer;
using test::ServiceProcess;

ConnectionScript answer(int status, const std::string& reason, const std::string& body) {
    return ConnectionScript().readRequest().send(
        "HTTP/1.1 " + std::to_string(status) + " " + reason +
        "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
}

const ConnectionScript kAccepted = answer(202, "Accepted", "0: Accepted for delivery\n");

std::string requestLine(const ScriptedServer& gateway, std::size_t connection) {
    const std::string bytes = gateway.received(connection);
    return bytes.substr(0, bytes.find("\r\n"));
}

std::string secretIn(const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, std::regex("secret%3D([0-9a-f]{32})%26")) ? m[1].str()
                                                                                : std::string();
}

int report(int port, const std::string& query) {
    test::LoopbackClient client(port);
    const auto reply = client.get(("/pagewright/dlr?" + query).c_str());
    return reply ? reply->status : 0;
}

std::string gatewayUrl(const ScriptedServer& m_double) {
    return "http://u:p%40ss@127.0.0.1:" + std::to_string(m_double.port()) + "/cgi-bin/sendsms";
}

TEST(SendsmsDouble, WritesTheParametersAndTakesOnlyGenuineReports) {
    ScriptedServer gateway({kAccepted, kAccepted});
    ServiceWithGateway service(gatewayUrl(gateway), 1);
    ASSERT_EQ(service.send("46700000001", "Flash {now}", false, "flash"), "0");
    ASSERT_TRUE(gateway.waitForScriptEnd(0, std::chrono::seconds(20)));
    ASSERT_EQ(service.send("46700000002", "Hej \xC3\xA5 \xF0\x9F\x98\x80"), "0");
    ASSERT_TRUE(gateway.waitForScriptEnd(1, std::chrono::seconds(20)));

    const std::string flash = requestLine(gateway, 0);
    const std::string secret = secretIn(flash);
    const std::string reports = "dlr-url=http%3A%2F%2F127.0.0.1%3A" +
                                std::to_string(service.port()) + "%2Fpagewright%2Fdlr%3Fid%3D";
    EXPECT_EQ(flash, "GET /cgi-bin/sendsms?username=u&password=p%40ss&from=demo&to=46700000001"
                     "&text=Flash%20%7Bnow%7D&coding=0&mclass=0&dlr-mask=31&" +
                         reports + "1%26secret%3D" + secret +
                         "%26type%3D%25d%26reason%3D%25A HTTP/1.1");
    const std::string ucs2 = requestLine(gateway, 1);
    EXPECT_EQ(ucs2, "GET /cgi-bin/sendsms?username=u&password=p%40ss&from=demo&to=46700000002"
                    "&text=Hej%20%C3%A5%20%F0%9F%98%80&coding=2&charset=UTF-8&dlr-mask=31&" +
                        reports + "2%26secret%3D" + secretIn(ucs2) +
                        "%26type%3D%25d%26reason%3D%25A HTTP/1.1");
    EXPECT_NE(secret, secretIn(ucs2));

    // A wrong secret, another message's secret or an unknown message change nothing.
    EXPECT_EQ(report(service.port(), "id=1&secret=" + std::string(32, '0') + "&type=1"), 403);
    EXPECT_EQ(report(service.port(), "id=1&secret=" + secretIn(ucs2) + "&type=1"), 403);
    EXPECT_EQ(report(service.port(), "id=99&secret=" + secret + "&type=1"), 403);
    EXPECT_EQ(report(service.port(), "id=1&type=1"), 403);
    EXPECT_EQ(service.messages().at(0).state, MessageState::Submitted);
    EXPECT_EQ(report(service.port(), "id=1&secret=" + secret + "&type=1"), 200);
    EXPECT_EQ(service.messages().at(0).state, MessageState::Delivered);
}

TEST(SendsmsDouble, A503IsTriedAgainAndDeliveredOnce) {
    ScriptedServer gateway({answer(503, "Service Unavailable", "Temporal failure\n"), kAccepted},
                           kAccepted);
    ServiceWithGateway service(gatewayUrl(gateway), 1);
    ASSERT_EQ(service.send("46700000001", "once"), "0");
    ASSERT_TRUE(gateway.waitForScriptEnd(1, std::chrono::seconds(20)));
    // One dispatcher records the answer before it claims again: once the next message arrives,
    // a third try of the first would have come before it.
    ASSERT_EQ(service.send("46700000002", "after"), "0");
    ASSERT_TRUE(gateway.waitForScriptEnd(2, std::chrono::seconds(20)));
    EXPECT_NE(requestLine(gateway, 0).find("to=46700000001&"), std::string::npos);
    EXPECT_NE(requestLine(gateway, 1).find("to=46700000001&"), std::string::npos);
    EXPECT_NE(requestLine(gateway, 2).find("to=46700000002&"), std::string::npos);
    EXPECT_EQ(service.messages().at(0).state, MessageState::Submitted);
}

TEST(SendsmsDouble, A400FailsAtOnceAndGivesTheCreditsBack) {
    ScriptedServer gateway({answer(400, "Bad Request", "Missing receiver number\n")});
    ServiceWithGateway service(gatewayUrl(gateway), 1);
    Store& store = service.store();
    const AccountId demo = store.accounts().find("demo")->id;
    const std::int64_t before = store.accounts().balanceCents(demo);
    ASSERT_EQ(service.send("46700000001", std::string(200, 'x')), "0");
    ASSERT_TRUE(waitFor([&] { return service.allIn(MessageState::Failed); }));
    EXPECT_EQ(store.accounts().balanceCents(demo), before);
    EXPECT_EQ(gateway.acceptedCount(), 1u);
    // The operator learns why, but never the gateway's credentials.
    const std::string log = service.diagnostics();
    EXPECT_NE(log.find("HTTP 400"), std::string::npos) << log;
    EXPECT_EQ(log.find("p@ss"), std::string::npos) << log;
    EXPECT_EQ(log.find("p%40ss"), std::string::npos) << log;
}

// Reports are acknowledged only once durable: the gateway never sends one again.
TEST(SendsmsDouble, AReportAnsweredSurvivesAnImmediateStopOfPostgres) {
    REQUIRE_POSTGRES();
    test::PostgresCluster postgres;
    ASSERT_TRUE(postgres.ready()) << postgres.failure();
    const std::string database = postgres.location("postgres");
    ScriptedServer gateway({kAccepted});
    std::int64_t charged = 0;
    {
        ServiceWithGateway service(gatewayUrl(gateway), 1, database);
        const AccountId demo = service.store().accounts().find("demo")->id;
        charged = service.store().accounts().balanceCents(demo);
        ASSERT_EQ(service.send("46700000001", "refused later"), "0");
        ASSERT_TRUE(gateway.waitForScriptEnd(0, std::chrono::seconds(20)));
        const std::string secret = secretIn(requestLine(gateway, 0));
        ASSERT_EQ(report(service.port(), "id=1&secret=" + secret + "&type=16"), 200);
        ASSERT_TRUE(postgres.stop(true)) << postgres.failure();
    }
    ASSERT_TRUE(postgres.start()) << postgres.failure();
    Store store(database);
    EXPECT_EQ(store.outbox().list("demo").at(0).state, MessageState::Rejected);
    EXPECT_EQ(store.accounts().balanceCents(store.accounts().find("demo")->id), charged);
}

std::vector<std::string> recipientsAt(const ScriptedServer& gateway) {
    std::vector<std::string> to;
    for (std::size_t i = 0; i < gateway.acceptedCount(); ++i) {
        std::smatch m;
        const std::string line = requestLine(gateway, i);
        if (std::regex_search(line, m, std::regex("&to=([0-9]+)&"))) {
            to.push_back(m[1].str());
        }
    }
    return to;
}

// Killed while four requests wait for the gateway: those four messages are unknown, no more;
// the others were never claimed and go out once after the restart, and nothing goes out twice.
TEST(SendsmsDouble, AfterAKillOnlyMessagesWhoseRequestsHadStartedAreUnknown) {
    constexpr int kMessages = 12;
    test::TempDir dir;
    const std::string database = dir.file("service.db").string();
    std::string recipients;
    for (int i = 0; i < kMessages; ++i) {
        recipients += (i ? "," : "") + std::to_string(46700000100 + i);
    }
    ScriptedServer silent({}, ConnectionScript().readRequest().staySilent());
    {
        const auto service = ServiceProcess::serve(
            PAGEWRIGHT_SERVICE_EXE, database,
            {"--demo", "--hash-cost", "min", "--gateway", gatewayUrl(silent)});
        ASSERT_TRUE(service->ready());
        ServiceProxy proxy(service->endpoint());
        ServiceText reply;
        ResultDocument doc;
        proxy.apiValidateLogin(u("demo"), u("demo"), &reply);
        ASSERT_TRUE(succeeded(checkResult(reply, doc)));
        const std::string ticket = resultElement(doc, "ticket").value_or("");
        proxy.apiSendSms(u(ticket), u("demo"), u(recipients), u("once"), u("text"), u("0"), u(""),
                         &reply);
        ASSERT_TRUE(succeeded(checkResult(reply, doc)));
        ASSERT_TRUE(waitFor([&] { return recipientsAt(silent).size() == 4; }));
        service->signal(SIGKILL);
        service->wait();
    }
    const std::vector<std::string> started = recipientsAt(silent);
    ScriptedServer accepting({}, kAccepted);
    const auto again = ServiceProcess::serve(PAGEWRIGHT_SERVICE_EXE, database,
                                             {"--gateway", gatewayUrl(accepting)});
    ASSERT_TRUE(again->ready());
    Store store(database);
    auto count = [&](MessageState state) {
        const auto rows = store.outbox().list("demo");
        return std::count_if(rows.begin(), rows.end(),
                             [&](const OutboxMessage& m) { return m.state == state; });
    };
    ASSERT_TRUE(waitFor([&] {
        return std::ssize(recipientsAt(accepting)) == kMessages - std::ssize(started) &&
               count(MessageState::Queued) == 0 &&
               count(MessageState::Submitted) == kMessages - std::ssize(started);
    }));
    EXPECT_EQ(std::ssize(started), 4);
    EXPECT_EQ(count(MessageState::Unknown), std::ssize(started));
    std::set<std::string> once(started.begin(), started.end());
    for (const std::string& to : recipientsAt(accepting)) {
        EXPECT_TRUE(once.insert(to).second) << to << " was sent twice";
    }
    EXPECT_EQ(std::ssize(once), kMessages);
    EXPECT_EQ(store.accounts().balanceCents(store.accounts().find("demo")->id),
              (50 - kMessages) * 100);
}

} // namespace
} // namespace textowl::server::gateway_test

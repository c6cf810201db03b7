#include "server/cli/command_line.h"

#include "server/cli/limit_options.h"
#include "server/cli/migrate.h"
#include "server/host/service_host.h"
#include "server/service/service.h"
#include "server/soap/wire_values.h"
#include "server/store/open_database.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <pthread.h>
#include <sstream>
#include <thread>

namespace textowl::server {
namespace {

constexpr const char* kUsage =
    "usage: pagewright-service serve --db DATABASE --listen HOST:PORT [--demo] [--hash-cost min]\n"
    "                                [--signup-credits CREDITS] [--ticket-idle DURATION]\n"
    "                                [--interface FILE] [--gateway URL] [--public-url URL]\n"
    "                                [--sign-in-failures N] [--address-failures N]\n"
    "                                [--account-failures-per-hour N]\n"
    "                                [--signups-per-address N] [--signups-per-hour N]\n"
    "                                [--hash-places-per-address N]\n"
    "                                [--max-back-off DURATION] [--sign-in-entries N]\n"
    "                                [--hash-threads N] [--hash-queue N]\n"
    "                                [--tls-cert FILE --tls-key FILE] [--reports-listen "
    "HOST:PORT]\n"
    "                                [--max-header-bytes N] [--max-header-fields N]\n"
    "                                [--max-body-bytes N] [--header-timeout DURATION]\n"
    "                                [--body-timeout DURATION] [--idle-timeout DURATION]\n"
    "                                [--connections-per-address N] [--max-connections N]\n"
    "                                [--io-threads N] [--request-queue N]\n"
    "                                [--db-connections N] [--db-timeout DURATION]\n"
    "       pagewright-service add-user --db DATABASE USER PASSWORD [CREDITS]\n"
    "       pagewright-service outbox --db DATABASE [--user USER]\n"
    "       pagewright-service settle --db DATABASE --id N --as delivered|failed\n"
    "       pagewright-service migrate --from FILE --to postgresql://USER@HOST:PORT/DB\n"
    "DATABASE is an SQLite file or postgresql://USER@HOST:PORT/DB.\n";

struct Arguments {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
    bool demo = false;
};

// Options that take a value; --demo is the only flag.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args, std::ostream& err) {
    static const std::vector<std::string> kValued{
        "--db",          "--listen",    "--user",    "--hash-cost",      "--signup-credits",
        "--ticket-idle", "--interface", "--gateway", "--public-url",     "--from",
        "--to",          "--tls-cert",  "--tls-key", "--reports-listen", "--id",
        "--as"};
    Arguments parsed;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--demo") {
            parsed.demo = true;
        } else if (std::find(kValued.begin(), kValued.end(), a) != kValued.end() ||
                   isLimitOption(a)) {
            if (i + 1 >= args.size()) {
                err << "pagewright-service: " << a << " needs a value\n";
                return std::nullopt;
            }
            parsed.options[a] = args[++i];
        } else if (a.rfind("--", 0) == 0) {
            err << "pagewright-service: unknown option " << a << "\n";
            return std::nullopt;
        } else {
            parsed.positional.push_back(a);
        }
    }
    const bool migrating = args[0] == "migrate";
    if (!migrating && parsed.options.count("--db") == 0) {
        err << "pagewright-service: --db DATABASE is required\n";
        return std::nullopt;
    }
    if (migrating && (parsed.options.count("--from") == 0 || parsed.options.count("--to") == 0)) {
        err << "pagewright-service: migrate needs --from FILE and --to postgresql://...\n";
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::pair<std::string, int>> parseListen(const std::string& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return std::nullopt;
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string portText = text.substr(colon + 1);
    const auto port = parseId(portText);
    if (!port || *port > 65535) {
        return std::nullopt;
    }
    return std::pair{host, static_cast<int>(*port)};
}

ServiceConfig configFor(const Arguments& a) {
    ServiceConfig config;
    const auto cost = a.options.find("--hash-cost");
    if (cost != a.options.end() && cost->second == "min") {
        config.hashCost = HashCost::Minimum;
    }
    return config;
}

// The store alone, for the commands that only read or add to it.
struct OfflineService {
    explicit OfflineService(const Arguments& a)
        : store(a.options.at("--db"), DatabaseOptions{1, std::chrono::seconds(30)}),
          service(configFor(a), store) {}
    Store store;
    PagewrightService service;
};

// Everything serve needs before it starts; nullopt after saying what is wrong.
std::optional<HostConfig> hostConfigFor(const Arguments& a, std::ostream& err) {
    HostConfig host;
    host.database = a.options.at("--db");
    host.service = configFor(a);
    ServiceConfig& config = host.service;
    if (const auto credits = a.options.find("--signup-credits"); credits != a.options.end()) {
        const auto cents = parseCredits(credits->second);
        if (!cents) {
            err << "pagewright-service: --signup-credits must be a number such as 10 or 2.50\n";
            return std::nullopt;
        }
        config.signupCreditsCents = *cents;
    }
    if (const auto file = a.options.find("--interface"); file != a.options.end()) {
        std::ifstream in(file->second, std::ios::binary);
        std::ostringstream text;
        if (in.is_open())
            text << in.rdbuf();
        if (!in.is_open() || in.bad()) {
            err << "pagewright-service: cannot read the interface description " << file->second
                << "\n";
            return std::nullopt;
        }
        config.interfaceDescription = text.str();
    }
    if (const auto idle = a.options.find("--ticket-idle"); idle != a.options.end()) {
        const auto seconds = parseDurationSeconds(idle->second);
        if (!seconds) {
            err << "pagewright-service: --ticket-idle must be a duration such as 90s, 30m, 24h "
                   "or 7d\n";
            return std::nullopt;
        }
        config.sessionIdleSeconds = *seconds;
    }
    if (const auto wrong = applyLimitOptions(a.options, host)) {
        err << "pagewright-service: " << *wrong << "\n";
        return std::nullopt;
    }
    if (const auto url = a.options.find("--gateway"); url != a.options.end()) {
        // The address carries the gateway's password: never repeat it.
        const auto gateway = GatewayUrl::parse(url->second);
        if (!gateway) {
            err << "pagewright-service: --gateway must be an http:// address of Kannel's sendsms "
                   "interface, such as http://USER:PASS@127.0.0.1:13013/cgi-bin/sendsms\n";
            return std::nullopt;
        }
        host.gateway.emplace();
        host.gateway->gateway = *gateway;
    }
    if (const auto publicUrl = a.options.find("--public-url"); publicUrl != a.options.end()) {
        if (publicUrl->second.rfind("http://", 0) != 0 &&
            publicUrl->second.rfind("https://", 0) != 0) {
            err << "pagewright-service: --public-url must be an http:// or https:// address\n";
            return std::nullopt;
        }
        if (host.gateway) {
            host.gateway->publicUrl = publicUrl->second;
        }
    }
    const auto cert = a.options.find("--tls-cert");
    const auto key = a.options.find("--tls-key");
    if ((cert == a.options.end()) != (key == a.options.end())) {
        err << "pagewright-service: --tls-cert FILE and --tls-key FILE go together\n";
        return std::nullopt;
    }
    if (cert != a.options.end()) {
        host.server.front.tlsCertificate = cert->second;
        host.server.front.tlsKey = key->second;
    }
    if (const auto reports = a.options.find("--reports-listen"); reports != a.options.end()) {
        const auto address = parseListen(reports->second);
        if (!address) {
            err << "pagewright-service: --reports-listen must be HOST:PORT, such as "
                   "127.0.0.1:8081\n";
            return std::nullopt;
        }
        ServerOptions& listener = host.reportsServer.emplace();
        listener.front.host = address->first;
        listener.front.port = address->second;
    }
    return host;
}

int serve(const Arguments& a, std::ostream& out, std::ostream& err) {
    const auto listen = parseListen(a.options.count("--listen") ? a.options.at("--listen") : "");
    if (!listen) {
        err << "pagewright-service: --listen HOST:PORT is required (port 0 picks a free one)\n";
        return 2;
    }
    std::optional<HostConfig> config = hostConfigFor(a, err);
    if (!config) {
        return 2;
    }
    // Block the stop signals before any thread starts, so that only the watcher receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::mutex noticeMutex;
    auto notice = [&err, &noticeMutex](const std::string& line) {
        std::lock_guard lock(noticeMutex);
        err << "pagewright-service: " << line << std::endl;
    };
    config->service.diagnostics = notice;
    config->server.front.host = listen->first;
    config->server.front.port = listen->second;
    config->server.front.notice = notice;
    if (config->gateway) {
        config->gateway->diagnostics = notice;
    }
    // Every open connection holds a descriptor, so the connection ceiling is what they allow.
    const long openFiles = raiseOpenFilesLimit();
    ServiceHost host(std::move(*config));
    if (a.demo) {
        host.service().ensureDemoAccount();
    }
    if (!host.bind()) {
        err << "pagewright-service: cannot listen on " << a.options.at("--listen") << "\n";
        return 1;
    }
    std::atomic<bool> signalled{false};
    std::thread watcher([&host, &signalled, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        host.stop();
    });
    out << "listening on " << host.server().endpointUrl() << std::endl;
    out << "at most " << host.server().connectionCeiling() << " connections (open files limit "
        << openFiles << "), " << host.store().concurrency() << " database connections" << std::endl;
    if (const std::string line = host.gatewayLine(); !line.empty()) {
        out << line << std::endl;
    }
    host.run();
    if (!signalled) {
        // The server ended on its own; release the watcher.
        pthread_kill(watcher.native_handle(), SIGTERM);
    }
    watcher.join();
    host.stop();
    return 0;
}

int addUser(const Arguments& a, std::ostream& out, std::ostream& err) {
    if (a.positional.size() < 2 || a.positional.size() > 3) {
        err << kUsage;
        return 2;
    }
    const std::string& name = a.positional[0];
    const auto credits =
        a.positional.size() == 3 ? parseCredits(a.positional[2]) : std::optional<std::int64_t>(0);
    if (!credits) {
        err << "pagewright-service: credits must be a number such as 50 or 12.50\n";
        return 2;
    }
    OfflineService offline(a);
    switch (offline.service.createAccount(name, a.positional[1], *credits)) {
    case Err::Ok:
        out << "created " << name << " with " << formatCredits(*credits) << " credits\n";
        return 0;
    case Err::Duplicate:
        err << "pagewright-service: the user " << name << " already exists\n";
        return 1;
    default:
        err << "pagewright-service: a user name is 1 to 32 letters, digits, '.', '_' or '-', "
               "and the password must not be empty\n";
        return 1;
    }
}

int migrate(const Arguments& a, std::ostream& out) {
    const std::string& to = a.options.at("--to");
    for (const MigratedTable& table : migrateDatabase(a.options.at("--from"), to)) {
        out << table.name << '\t' << table.rows << '\n';
    }
    out << "copied into " << redactedLocation(to) << ", every count checked\n";
    return 0;
}

int listOutbox(const Arguments& a, std::ostream& out) {
    Store store(a.options.at("--db"), DatabaseOptions{1, std::chrono::seconds(30)});
    const auto user = a.options.find("--user");
    const auto rows = store.outbox().list(
        user == a.options.end() ? std::nullopt : std::optional<std::string>(user->second));
    for (const OutboxMessage& m : rows) {
        out << m.id << '\t' << escapeOutboxField(m.user) << '\t' << escapeOutboxField(m.sender)
            << '\t' << m.recipient << '\t' << m.type << '\t' << (m.unicode ? 1 : 0) << '\t'
            << m.schedule << '\t' << m.parts << '\t' << escapeOutboxField(m.text) << '\t'
            << stateName(m.state) << '\t' << formatLocalTimestamp(m.stateAt) << '\n';
    }
    return 0;
}

// The operator's verdict on a message the gateway may or may not have sent.
int settle(const Arguments& a, std::ostream& out, std::ostream& err) {
    const auto id = a.options.count("--id") ? parseId(a.options.at("--id")) : std::nullopt;
    const std::string as = a.options.count("--as") ? a.options.at("--as") : std::string();
    if (!id || (as != "delivered" && as != "failed")) {
        err << "pagewright-service: settle needs --id N and --as delivered or --as failed\n";
        return 2;
    }
    const MessageState state = as == "failed" ? MessageState::Failed : MessageState::Delivered;
    OfflineService offline(a);
    switch (offline.store.outbox().settle(*id, state, offline.service.now())) {
    case SettleOutcome::Settled:
        out << "message " << *id << " is " << as
            << (state == MessageState::Failed ? "; its credits went back\n" : "\n");
        return 0;
    case SettleOutcome::NoSuchMessage:
        err << "pagewright-service: there is no message " << *id << "\n";
        return 1;
    case SettleOutcome::NotUnknown:
        break;
    }
    err << "pagewright-service: message " << *id
        << " is not unknown; only unknown ones are settled\n";
    return 1;
}

} // namespace

std::string escapeOutboxField(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    static const std::vector<std::string> kCommands{"serve", "add-user", "outbox", "migrate",
                                                    "settle"};
    if (args.empty() || std::find(kCommands.begin(), kCommands.end(), args[0]) == kCommands.end()) {
        err << kUsage;
        return 2;
    }
    const auto parsed = parseArguments(args, err);
    if (!parsed) {
        err << kUsage;
        return 2;
    }
    try {
        if (args[0] == "serve") {
            return serve(*parsed, out, err);
        }
        if (args[0] == "add-user") {
            return addUser(*parsed, out, err);
        }
        if (args[0] == "migrate") {
            return migrate(*parsed, out);
        }
        if (args[0] == "settle") {
            return settle(*parsed, out, err);
        }
        return listOutbox(*parsed, out);
    } catch (const std::exception& e) {
        err << "pagewright-service: " << e.what() << "\n";
        return 1;
    }
}

} // namespace textowl::server

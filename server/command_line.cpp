#include "server/command_line.h"

#include "server/delivery_reports.h"
#include "server/gateway_dispatcher.h"
#include "server/http_server.h"
#include "server/migrate.h"
#include "server/limit_options.h"
#include "server/service.h"
#include "server/wire_values.h"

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
#include <sys/resource.h>
#include <thread>

namespace textowl::server {
namespace {

constexpr const char* kUsage =
    "usage: pagewright-service serve --db DATABASE --listen HOST:PORT [--demo] [--hash-cost min]\n"
    "                                [--signup-credits CREDITS] [--ticket-idle DURATION]\n"
    "                                [--interface FILE] [--gateway URL] [--public-url URL]\n"
    "                                [--sign-in-failures N] [--address-failures N]\n"
    "                                [--max-back-off DURATION] [--sign-in-entries N]\n"
    "                                [--hash-threads N] [--hash-queue N]\n"
    "       pagewright-service add-user --db DATABASE USER PASSWORD [CREDITS]\n"
    "       pagewright-service outbox --db DATABASE [--user USER]\n"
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
        "--db",          "--listen",    "--user",    "--hash-cost",  "--signup-credits",
        "--ticket-idle", "--interface", "--gateway", "--public-url", "--from",
        "--to"};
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

// Every kept-alive connection holds a descriptor, and the default limit of 1024 would stop
// accepting before the worker pool is full.
void allowOneDescriptorPerWorker() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

ServiceConfig configFor(const Arguments& a) {
    ServiceConfig config;
    config.databasePath = a.options.at("--db");
    const auto cost = a.options.find("--hash-cost");
    if (cost != a.options.end() && cost->second == "min") {
        config.hashCost = HashCost::Minimum;
    }
    return config;
}

int serve(const Arguments& a, std::ostream& out, std::ostream& err) {
    const auto listen = parseListen(a.options.count("--listen") ? a.options.at("--listen") : "");
    if (!listen) {
        err << "pagewright-service: --listen HOST:PORT is required (port 0 picks a free one)\n";
        return 2;
    }
    // Block the stop signals before any thread starts, so that only the watcher receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ServiceConfig config = configFor(a);
    if (const auto credits = a.options.find("--signup-credits"); credits != a.options.end()) {
        const auto cents = parseCredits(credits->second);
        if (!cents) {
            err << "pagewright-service: --signup-credits must be a number such as 10 or 2.50\n";
            return 2;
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
            return 2;
        }
        config.interfaceDescription = text.str();
    }
    if (const auto idle = a.options.find("--ticket-idle"); idle != a.options.end()) {
        const auto seconds = parseDurationSeconds(idle->second);
        if (!seconds) {
            err << "pagewright-service: --ticket-idle must be a duration such as 90s, 30m, 24h "
                   "or 7d\n";
            return 2;
        }
        config.sessionIdleSeconds = *seconds;
    }
    if (const auto wrong = applyLimitOptions(a.options, config)) {
        err << "pagewright-service: " << *wrong << "\n";
        return 2;
    }
    std::optional<GatewayUrl> gateway;
    if (const auto url = a.options.find("--gateway"); url != a.options.end()) {
        // The address carries the gateway's password: never repeat it.
        gateway = GatewayUrl::parse(url->second);
        if (!gateway) {
            err << "pagewright-service: --gateway must be an http:// address of Kannel's sendsms "
                   "interface, such as http://USER:PASS@127.0.0.1:13013/cgi-bin/sendsms\n";
            return 2;
        }
    }
    const auto publicUrl = a.options.find("--public-url");
    if (publicUrl != a.options.end() && publicUrl->second.rfind("http://", 0) != 0 &&
        publicUrl->second.rfind("https://", 0) != 0) {
        err << "pagewright-service: --public-url must be an http:// or https:// address\n";
        return 2;
    }
    std::unique_ptr<GatewayDispatcher> dispatcher;
    config.gatewayConfigured = gateway.has_value();
    // Set before any request can arrive, and read only by request threads.
    config.messagesQueued = [&dispatcher] {
        if (dispatcher) {
            dispatcher->wake();
        }
    };
    std::mutex noticeMutex;
    auto notice = [&err, &noticeMutex](const std::string& line) {
        std::lock_guard lock(noticeMutex);
        err << "pagewright-service: " << line << std::endl;
    };
    config.diagnostics = notice;
    allowOneDescriptorPerWorker();
    PagewrightService service(config);
    if (a.demo) {
        service.ensureDemoAccount();
    }
    ServerOptions options;
    options.host = listen->first;
    options.port = listen->second;
    options.notice = notice;
    PagewrightServer server(service, options);
    if (!server.bind()) {
        err << "pagewright-service: cannot listen on " << a.options.at("--listen") << "\n";
        return 1;
    }
    std::string gatewayLine;
    if (gateway) {
        DispatcherOptions dispatch;
        dispatch.gateway = *gateway;
        dispatch.publicUrl =
            publicUrl != a.options.end() ? publicUrl->second : "http://" + service.publicHost();
        while (!dispatch.publicUrl.empty() && dispatch.publicUrl.back() == '/') {
            dispatch.publicUrl.pop_back();
        }
        dispatch.clock = [&service] { return service.now(); };
        dispatch.diagnostics = notice;
        dispatcher = std::make_unique<GatewayDispatcher>(service.store(), dispatch);
        dispatcher->start();
        gatewayLine = "gateway " + gateway->redacted() + ", delivery reports to " +
                      dispatch.publicUrl + std::string(kDeliveryReportPath);
    }
    std::atomic<bool> signalled{false};
    std::thread watcher([&server, &signalled, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        server.stop();
    });
    out << "listening on " << server.endpointUrl() << std::endl;
    if (!gatewayLine.empty()) {
        out << gatewayLine << std::endl;
    }
    const bool drained = server.run();
    if (!signalled) {
        // The server ended on its own (a failed accept loop); release the watcher.
        pthread_kill(watcher.native_handle(), SIGTERM);
    }
    watcher.join();
    if (dispatcher) {
        dispatcher->stop();
    }
    if (!drained) {
        // Idle client connections still hold workers; everything acknowledged is committed,
        // so leave without waiting for them.
        out.flush();
        std::_Exit(0);
    }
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
    PagewrightService service(configFor(a));
    switch (service.createAccount(name, a.positional[1], *credits)) {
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
    PagewrightService service(configFor(a));
    const auto user = a.options.find("--user");
    const auto rows = service.store().outbox(
        user == a.options.end() ? std::nullopt : std::optional<std::string>(user->second));
    for (const OutboxMessage& m : rows) {
        out << m.id << '\t' << escapeOutboxField(m.user) << '\t' << escapeOutboxField(m.sender)
            << '\t' << m.recipient << '\t' << m.type << '\t' << (m.unicode ? 1 : 0) << '\t'
            << m.schedule << '\t' << m.parts << '\t' << escapeOutboxField(m.text) << '\t'
            << stateName(m.state) << '\t' << formatLocalTimestamp(m.stateAt) << '\n';
    }
    return 0;
}

} // namespace

std::optional<std::int64_t> parseDurationSeconds(std::string_view text) {
    static constexpr std::pair<char, std::int64_t> kUnits[] = {
        {'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}};
    std::int64_t unit = 1;
    for (const auto& [suffix, seconds] : kUnits) {
        if (!text.empty() && text.back() == suffix) {
            unit = seconds;
            text.remove_suffix(1);
            break;
        }
    }
    const auto count = parseId(text);
    constexpr std::int64_t kTenYears = 3650 * std::int64_t{86400};
    if (!count || *count == 0 || *count > kTenYears / unit) {
        return std::nullopt;
    }
    return *count * unit;
}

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
    if (args.empty() || (args[0] != "serve" && args[0] != "add-user" && args[0] != "outbox" &&
                         args[0] != "migrate")) {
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
        return listOutbox(*parsed, out);
    } catch (const std::exception& e) {
        err << "pagewright-service: " << e.what() << "\n";
        return 1;
    }
}

} // namespace textowl::server

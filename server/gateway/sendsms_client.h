#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace textowl::server {

// Kannel's sendsms interface as given to --gateway: http://USER:PASS@HOST:PORT/cgi-bin/sendsms.
// The user and password travel as the interface's username and password parameters.
struct GatewayUrl {
    std::string host; // an IPv6 literal without its brackets
    int port = 80;
    std::string path = "/cgi-bin/sendsms";
    std::string user, password;

    // Only plain http: Kannel's sendsms listens on the operator's own network.
    static std::optional<GatewayUrl> parse(std::string_view text);
    // The address without its credentials: the only form that reaches logs and messages.
    std::string redacted() const;
};

struct SmsSubmission {
    std::string from, to, text; // text in UTF-8
    bool ucs2 = false;          // coding 2 with charset UTF-8 rather than the GSM alphabet
    bool flash = false;         // message class 0
    std::string reportUrl;      // with the gateway's %d standing for the report type
};

// The path and query of one sendsms request, every value percent-encoded.
std::string sendsmsTarget(const GatewayUrl& gateway, const SmsSubmission& sms);

enum class GatewayAnswer {
    Accepted,  // 2xx: the gateway has it
    Temporary, // nothing reached the gateway, or it asked us to come back (503): try again
    Refused,   // 4xx: this message will never be taken as it is
    Unknown,   // the request went out but no usable answer came back; it may have been sent
};

struct SendsmsTimeouts {
    std::chrono::milliseconds connect{5000}, write{5000}, read{20000};
};

// One connection per request: a kept-alive connection that the gateway closed would fail on
// reading, and a read failure cannot tell whether the message was taken.
class SendsmsClient {
public:
    explicit SendsmsClient(GatewayUrl gateway, SendsmsTimeouts timeouts = {});
    ~SendsmsClient();
    SendsmsClient(const SendsmsClient&) = delete;
    SendsmsClient& operator=(const SendsmsClient&) = delete;

    // detail receives the status or the transport error, never the address or credentials.
    GatewayAnswer submit(const SmsSubmission& sms, std::string& detail);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace textowl::server

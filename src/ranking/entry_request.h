// The ranking entry request: the address and query that carry one mode's
// best score to the ranking service, and the narrow HTTP client the
// submission dialog sends it through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hk {

// The form encoding of HTML forms applied to code page 932 bytes: ASCII
// letters, digits and "*-._" as they are, a space as "+", every other byte
// as "%XX" with upper-case hexadecimal digits.
std::string FormEncode(std::string_view cp932);

// The request target for mode `mode` (0..3): `entry_prefix`, the mode number
// mode + 1, "/ranking.cgi?" and the query with the encoded name and comment,
// followed by the marker "[*]". `name` and `comment` are code page 932.
std::string BuildEntryAddress(std::string_view entry_prefix, std::int32_t mode, std::string_view name,
                              std::int32_t score, std::int32_t pass_value, std::string_view comment);

// How one exchange ended.
struct HttpReply {
  enum class Outcome {
    kStatus,            // a reply with a readable status code in `status`
    kUnreadableStatus,  // the service answered, but its status line could not be read
    kError,             // no reply: host not found, refused, broken, time limit, too many redirects
  };
  Outcome outcome = Outcome::kError;
  int status = 0;
  std::string error;  // a short description of the failure, for diagnostics only
};

// Only a readable status below 299 marks the score as sent. A reply whose
// status cannot be read is not taken as a success: it changes nothing.
bool IsSuccessReply(const HttpReply& reply);

// Sends a GET and waits for the exchange to end. Implementations keep the
// user interface responsive while they wait and follow the service's
// redirects (300 to 302) themselves.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpReply Get(const std::string& address) = 0;
};

}  // namespace hk

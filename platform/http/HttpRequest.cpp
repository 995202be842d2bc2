// Building requests: GET, form POST and body POST.
#include "platform/http/HttpRequest.h"

namespace qb::http {

// Builds requests from their parts and percent-encodes form fields; PostForm joins the encoded
// fields and hands the body to Post. Time-out and body bound keep their defaults, and Get relies
// on the default method.
HttpRequest HttpRequest::Get(std::string url, HeaderList headers) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = std::move(headers);
  return request;
}

HttpRequest HttpRequest::PostForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                                  HeaderList headers) {
  std::string body;
  for (const auto& [name, value] : fields) {
    // Each field adds at least '=', so a non-empty body means a field came before, even one with
    // an empty name. Fields a="x y" and b="1" give "a=x%20y&b=1".
    if (!body.empty()) body.push_back('&');
    body += FormEncode(name);
    body.push_back('=');
    body += FormEncode(value);
  }
  return Post(std::move(url), std::move(body), "application/x-www-form-urlencoded", std::move(headers));
}

HttpRequest HttpRequest::Post(std::string url, std::string body, std::string contentType, HeaderList headers) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.body = std::move(body);
  request.contentType = std::move(contentType);
  request.headers = std::move(headers);
  return request;
}

std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so bytes above 0x7F index kHex correctly: 0xC3 becomes "%C3".
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

// After the loopback prefix the text must end or go on with ':' or '/', so a longer host name that
// merely begins with those digits is refused.
bool SecureEnough(std::string_view baseUrl) {
  if (baseUrl.starts_with("https://")) return true;
  constexpr std::string_view kLoopback = "http://127.0.0.1";
  return baseUrl.starts_with(kLoopback) &&
         (baseUrl.size() == kLoopback.size() || baseUrl[kLoopback.size()] == ':' || baseUrl[kLoopback.size()] == '/');
}

} // namespace qb::http

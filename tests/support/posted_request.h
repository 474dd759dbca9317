#pragma once
// Reading back what the client posted: one item of a form body and the interface of a request address.
#include <string>

namespace testing_support {

// The value of one item of a posted body ("a=1&b=2&sig=..."), percent-decoded; empty when absent.
inline std::string bodyItem(const std::string& body, const std::string& key) {
  size_t at = 0;
  while (at <= body.size()) {
    size_t end = body.find('&', at);
    std::string item = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (item.rfind(key + "=", 0) == 0) {
      std::string raw = item.substr(key.size() + 1), out;
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
          out.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
          i += 2;
        } else {
          out.push_back(raw[i]);
        }
      }
      return out;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return {};
}

// "module/action" of a request address ("http://host/module/action").
inline std::string interfaceOf(const std::string& url) {
  size_t slash = url.rfind('/');
  size_t before = slash == std::string::npos ? std::string::npos : url.rfind('/', slash - 1);
  return before == std::string::npos ? url : url.substr(before + 1);
}

}  // namespace testing_support

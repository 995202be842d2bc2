// Reading the settings asset's development values and the key file.
#include "devserver/cloud/DevSettings.h"

#include "devserver/cloud/SecretToken.h"
#include "platform/json/JsonRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qb::devserver {

// Gathers the secrets the backend starts with, from two places. ApplyGameSettings copies values
// from a JSON settings file into the caller's options and reports a problem through its result and
// `error`. LoadOrCreateKey returns the key kept in a file of its own, writes a new one when there
// is none to use, and reports a failure by throwing.
bool ApplyGameSettings(const std::filesystem::path& path, CloudBackendOptions& options, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  json::Json settings;
  // Parsing can succeed on a value that is no object, an array for example; `error` is then still
  // empty and gets its own text.
  if (!json::Parse(text.str(), settings, error) || !settings.is_object()) {
    if (error.empty()) error = "not a JSON object";
    error = path.string() + ": " + error;
    return false;
  }
  auto read = [&](const char* key, std::string& out) {
    const auto it = settings.find(key);
    if (it == settings.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
      error = path.string() + ": \"" + key + "\" missing or empty";
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  std::string filterUrl;
  // The chain stops at the first key that fails, so `error` names that one. Values read before it
  // are already in `options`, which is therefore partly filled when the result is false.
  if (!read("devSignSalt", options.signedEndpoints.signSalt) || !read("devLoginSalt", options.signedEndpoints.loginSalt) ||
      !read("devWordFilterAppId", options.moderation.filterAppId) ||
      !read("devWordFilterKey", options.moderation.filterKey) ||
      !read("devWordCheckSecret", options.moderation.auditSecret) || !read("devForumId", options.moderation.forumId) ||
      !read("devWordFilterURL", filterUrl))
    return false;
  // The match service answers on the path of the configured address.
  const std::size_t scheme = filterUrl.find("://");
  const std::size_t slash = scheme == std::string::npos ? std::string::npos : filterUrl.find('/', scheme + 3);
  if (slash != std::string::npos) options.moderation.filterPath = filterUrl.substr(slash);
  return true;
}

std::string LoadOrCreateKey(const std::filesystem::path& path) {
  {
    std::ifstream in(path, std::ios::binary);
    std::string key;
    // A first line shorter than 32 characters does not count as a key, and the file is then
    // overwritten below.
    if (in && std::getline(in, key) && key.size() >= 32) return key;
  }
  const std::string key = NewSecretToken();
  // The mode given to open counts only when the file is created; the fchmod after it narrows a
  // file that already existed, before the key is written.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) throw std::runtime_error("cannot write the key file " + path.string());
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  const std::string line = key + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write the key file " + path.string());
  return key;
}

} // namespace qb::devserver

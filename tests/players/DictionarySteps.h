// The word-dictionary steps of a scripted player, through the public handlers of the workshop and of the room
// settings panel's picker, the ones their controls call. Each step is polled once per frame: nullopt while under
// way, then an empty text when done or the reason it failed.
//   MakeAndUpload: the workshop's editor makes the dictionary word by word (each screened by the backend's
//     moderation stand-in), saves it, uploads it from the local list, then opens my uploads until the review has
//     passed it ("已通过").
//   Pick: the owner opens the room settings, finds the dictionary through the picker's search, chooses it alone,
//     confirms, and waits until the room's settings hold it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qb {
class Scene;
}

namespace qb::test {

class DictionarySteps {
public:
  // Distinct words of two common characters, none of them forbidden.
  static std::vector<std::string> WordsOf(std::size_t count);

  std::optional<std::string> MakeAndUpload(Scene& scene, const std::string& name, double now);
  std::optional<std::string> Pick(Scene& scene, const std::string& name, double now);

private:
  int step_ = 0;
  std::size_t word_ = 0;
  double since_ = 0;
  double lookAt_ = 0;
  std::vector<std::string> words_;
};

} // namespace qb::test

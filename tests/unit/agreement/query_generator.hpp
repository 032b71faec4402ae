// Random documents, and random queries over them.
//
// A query grows from templates. Each template gives a value of one sort and names the sorts of its
// parts, so that most queries run and many pass static typing.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvu::test {

class query_generator {
 public:
  // These stand in a query for the URIs of its documents.
  static constexpr std::string_view document_uris[] = {"DOCUMENT", "OTHER"};

  explicit query_generator(std::uint32_t seed) : random_(seed) {}

  std::string document();
  std::string query();
  // Whether the last query keeps the white space between the parts of an element's content, which
  // otherwise leaves empty texts.
  bool keeps_whitespace() const { return keeps_whitespace_; }

 private:
  struct variable {
    std::string name;
    char sort;
  };

  std::string element(int depth);
  std::string statement();
  std::string prolog_for(std::string_view statements);
  std::string expression(char sort, int depth);
  std::string expand(std::string_view pattern, int depth);
  const variable* visible_variable(char sort);
  bool chance(int percent) { return static_cast<int>(random_() % 100) < percent; }
  std::string_view pick(std::span<const std::string_view> choices) {
    return choices[random_() % choices.size()];
  }

  std::mt19937 random_;
  bool keeps_whitespace_ = true;
  std::vector<variable> scope_;  // innermost last; the context item is named "."
};

}  // namespace korvu::test

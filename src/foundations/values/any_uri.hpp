// URI values and the process-wide base URI.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <utility>

namespace korvu {

// A URI or a relative reference, kept as it was written.
class any_uri {
 public:
  any_uri() = default;  // the empty reference
  // Throws URI_Error for a text that is neither.
  static any_uri process_uri(std::string_view text);
  static bool is_uri(std::string_view text);

  static const any_uri& default_base_uri();
  static const any_uri& get_base_uri();
  static void set_base_uri(std::string_view text);

  const std::string& text() const { return text_; }
  // `relative`, resolved against this URI. If this is itself relative, it stands for what it
  // resolves to against the base URI.
  any_uri resolve(const any_uri& relative) const;

  auto operator<=>(const any_uri&) const = default;

 private:
  explicit any_uri(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace korvu

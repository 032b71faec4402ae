/*
 * Checks and resolves URI texts with uriparser, and keeps one base URI for the whole process.
 * Parsed forms live only within a call: `resolve` parses both texts, joins them and writes the
 * result out as text again. A relative base is first resolved against the process-wide one, which
 * is the chosen URI or else the current directory.
 */
#include "foundations/values/any_uri.hpp"

#include <fmt/core.h>
#include <unistd.h>
#include <uriparser/Uri.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "foundations/error.hpp"

namespace korvu {
namespace {

// uriparser's record of a URI, which points into the texts that it was made from.
class parsed_uri {
 public:
  explicit parsed_uri(std::string_view text) {
    // An empty view may hold a null pointer, which the parser rejects, although the empty text is
    // a valid relative reference.
    const char* first = text.empty() ? "" : text.data();
    accept(uriParseSingleUriExA(&uri_, first, first + text.size(), nullptr));
  }
  // The result points into the texts behind both operands, so those must outlive it.
  parsed_uri(const parsed_uri& base, const parsed_uri& relative) {
    accept(uriAddBaseUriA(&uri_, &relative.uri_, &base.uri_));
  }
  // A copy would free the same members twice.
  parsed_uri(const parsed_uri&) = delete;
  parsed_uri& operator=(const parsed_uri&) = delete;
  ~parsed_uri() {
    if (is_valid_) uriFreeUriMembersA(&uri_);
  }

  bool is_valid() const { return is_valid_; }

  std::string text() const {
    int size = 0;
    uriToStringCharsRequiredA(&uri_, &size);
    std::string text(size, '\0');
    // `size` leaves out the terminator but the limit counts it, hence the extra one; it lands on
    // the string's own closing null.
    uriToStringA(text.data(), &uri_, size + 1, nullptr);
    return text;
  }

 private:
  void accept(int status) {
    // Running out of memory says nothing about the text, so it must not pass for a malformed URI.
    if (status == URI_ERROR_MALLOC) throw std::bad_alloc();
    is_valid_ = status == URI_SUCCESS;
  }

  UriUriA uri_{};
  bool is_valid_ = false;
};

bool is_letter(char c) { return ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z'); }

bool is_letter_or(std::string_view others, char c) {
  return is_letter(c) || others.find(c) != std::string_view::npos;
}

// "file:/a" stops at the colon and has a scheme; "a/b:c" stops at the slash and has none. Empty
// text fails `starts_with`, so `front` is not reached.
bool has_scheme(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && is_letter_or("0123456789+-.", text[end])) ++end;
  return text.substr(end).starts_with(':') && is_letter(text.front());
}

std::string uri_of_current_directory() {
  const std::unique_ptr<char, void (*)(void*)> directory(getcwd(nullptr, 0), std::free);
  std::string text = "file:";
  // A directory that has been removed has no name.
  for (const char c : std::string_view(directory ? directory.get() : "/")) {
    if (c == '\\') {
      text += '/';
    } else if (is_letter_or("0123456789-._~!$&'()*+,;=:@/", c)) {
      text += c;
    } else {
      // The cast keeps bytes from 0x80 up from formatting as negative numbers. A space becomes
      // "%20", and a literal percent sign "%25".
      text += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  // A base that names a directory ends in a slash, or a relative reference would replace its
  // last segment and land beside the directory.
  if (!text.ends_with('/')) text += '/';
  return text;
}

std::optional<any_uri>& chosen_base_uri() {
  static std::optional<any_uri> uri;
  return uri;
}

}  // namespace

bool any_uri::is_uri(std::string_view text) { return parsed_uri(text).is_valid(); }

any_uri any_uri::process_uri(std::string_view text) {
  if (!is_uri(text)) throw error::query(error::URI_Error, "Mal formed URI " + std::string(text));
  return any_uri(std::string(text));
}

const any_uri& any_uri::default_base_uri() {
  // Computed once, so a later change of directory has no effect.
  static const any_uri uri(uri_of_current_directory());
  return uri;
}

const any_uri& any_uri::get_base_uri() {
  const std::optional<any_uri>& chosen = chosen_base_uri();
  return chosen ? *chosen : default_base_uri();
}

void any_uri::set_base_uri(std::string_view text) {
  if (!has_scheme(text)) throw error::query(error::URI_Error, "Mal formed base URI");
  // Both checks come before the assignment, so a refused text leaves the earlier base in place.
  chosen_base_uri() = process_uri(text);
}

any_uri any_uri::resolve(const any_uri& relative) const {
  // The recursion ends because the base has a scheme: `set_base_uri` demands one and the default
  // starts with "file:". With base "file:/home/", resolving "c" against "a/b" goes through
  // "file:/home/a/b" to "file:/home/a/c".
  if (!has_scheme(text_)) return get_base_uri().resolve(*this).resolve(relative);
  const parsed_uri base(text_);
  const parsed_uri reference(relative.text_);
  const parsed_uri resolved(base, reference);
  if (!resolved.is_valid()) throw error::query(error::URI_Error, "Mal formed base URI");
  return any_uri(resolved.text());
}

}  // namespace korvu

/*
 * Pulls one token at a time out of an XML document and checks nesting, attribute uniqueness and
 * namespace prefixes on the way. The constructor deals with what may open the document; after that
 * next() is steered by the stack of open elements. Outside the root it passes over white space and
 * a document type, inside it reads text and then the markup at the cursor. A start tag pushes on
 * the stack, and an end tag is compared with its top and pops it. All steps share one cursor and
 * one token, whose buffers the next call reuses. Errors leave as exceptions.
 */
#include "parsing/xml/xml_reader.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "foundations/names/qname.hpp"
#include "foundations/syntax/xmlns.hpp"
#include "foundations/values/any_uri.hpp"
#include "parsing/xml/xml_prolog.hpp"

namespace korvu {
namespace {

using xml_characters::skip_ncname;
using xml_characters::skip_qname;
using xml_characters::skip_white;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view cdata_opener = "<![CDATA[";
constexpr std::string_view comment_opener = "<!--";

constexpr delimited_section cdata{"]]>", "CDATA section", "CDATA section not terminated"};
// The closer is "--" and not "-->", so that the scan also halts at a "--" in the middle of a
// comment. The caller then tests for the ">" itself.
constexpr delimited_section comment{"--", "Comment", "XML comment not terminated"};
constexpr delimited_section instruction{"?>", "PI", "Processing instruction not terminated"};

// True for comments, CDATA sections and instructions, but also for malformed markup such as "<!x".
// Reads the byte after the "<", so `markup` must not stand at the window's limit.
bool may_be_section(const char* markup) { return markup[1] == '!' || markup[1] == '?'; }

// The last attribute that has a twin after it, or null.
const xml_attribute* last_repeated(std::span<const xml_attribute> attributes) {
  // Up to 16 attributes are compared pairwise, which needs no allocation. Both branches walk
  // backwards and so agree: for the names a b a b, each returns the first b, at index 1.
  constexpr std::size_t few = 16;
  if (attributes.size() <= few) {
    // Starts at the last but one, since the last has nothing after it. An empty span would wrap
    // around here, so callers pass at least one attribute.
    for (std::size_t i = attributes.size() - 1; i-- > 0;)
      for (const xml_attribute& later : attributes.subspan(i + 1))
        if (later.name == attributes[i].name) return &attributes[i];
    return nullptr;
  }
  std::unordered_set<std::string_view> later(attributes.size());
  for (std::size_t i = attributes.size(); i-- > 0;)
    if (!later.insert(attributes[i].name).second) return &attributes[i];
  return nullptr;
}

}  // namespace

// scanner_ is declared before cursor_, so it already owns the window when advance() is called for
// the first position. Swapping the two members would use the window before it exists.
xml_reader::xml_reader(input_window input, error_dialect dialect)
    : scanner_(std::move(input), dialect),
      cursor_(scanner_.window().advance()),
      keeps_comments_(conf::settings().pi_and_comments_on) {
  input_window& window = scanner_.window();
  if (looking_at(cursor_, byte_order_mark)) cursor_ += byte_order_mark.size();
  // A "<" at the limit does not count as inside the window yet. It has to be brought in before the
  // test for a declaration reads on from it.
  if (cursor_ == window.limit() && *cursor_ == '<') cursor_ = window.advance();
  if (xml_prolog::starts_declaration(cursor_))
    declaration_ = xml_prolog::read_declaration(scanner_, cursor_);
}

const xml_token& xml_reader::next() {
  if (!is_inside_root()) [[unlikely]] {
    read_outside_root();
    return token_;
  }
  // Text comes first, because it leaves the cursor at the "<" that the branches below inspect.
  // CDATA sections are already consumed as text by then, so "<!" can only be a comment or an error
  // here. Markup that is neither comment nor instruction falls through to read_start_tag, which
  // rejects it for want of a name.
  read_text();
  if (cursor_[1] == '/') {
    read_end_tag();
  } else if (!may_be_section(cursor_) || !read_comment_or_instruction()) {
    read_start_tag();
  }
  return token_;
}

void xml_reader::read_outside_root() {
  constexpr syntax_fault misplaced = syntax_fault::misplaced_construct;
  input_window& window = scanner_.window();
  token_.text_before = {};
  // Goes round again only after a document type, which yields no token of its own. Comments and
  // instructions return from the loop, so a document type may still follow them on a later call,
  // as long as no root has been seen.
  for (;;) {
    cursor_ = skip_white(cursor_);
    // Tested before the limit, because only here is running out of input acceptable, and only once
    // a root has been seen. An empty or blank document fails.
    if (window.is_end_of_input(cursor_)) {
      if (!has_seen_root_) scanner_.fail_premature_end();
      token_.kind = markup_kind::end_of_document;
      return;
    }
    if (cursor_ == window.limit()) cursor_ = window.advance();
    if (!looking_at(cursor_, xml_prolog::doctype_opener)) break;
    if (has_seen_root_ || std::exchange(has_seen_doctype_, true))
      scanner_.fail_syntax({cursor_, xml_prolog::doctype_opener.size()}, misplaced);
    xml_prolog::skip_doctype(scanner_, cursor_);
  }
  if (*cursor_ != '<') scanner_.fail_illegal_character(cursor_, "XML root");
  if (looking_at(cursor_, cdata_opener))
    scanner_.fail_lexing({cursor_, cdata_opener.size()},
                         "CDATA section not allowed outside of XML root element");
  if (xml_prolog::starts_declaration(cursor_))
    scanner_.fail_syntax({cursor_, xml_prolog::declaration_opener.size()}, misplaced);
  if (read_comment_or_instruction()) return;
  // Sets the flag before the tag is read and fails if it was set already, so "<a/><b/>" is refused
  // at the second "<". An empty root opens no element, hence a flag and not the stack.
  if (std::exchange(has_seen_root_, true)) scanner_.fail_syntax({cursor_, 1}, misplaced);
  read_start_tag();
}

bool xml_reader::read_comment_or_instruction() {
  if (looking_at(cursor_, comment_opener)) {
    read_section(cursor_ + comment_opener.size(), comment, markup_kind::comment);
    // The scan has stopped behind the first "--". In "<!-- a--b -->" the cursor is now at "b", and
    // the two characters before it are reported.
    if (*cursor_ != '>') scanner_.fail_lexing({cursor_ - 2, 2}, "'--' not allowed in comments");
    ++cursor_;
    return true;
  }
  if (cursor_[1] != '?') return false;
  // A target is a name without a colon: "<?a:b?>" stops at the ":" and fails below. With no name
  // at all, false is returned and the caller goes on to fail on it as a start tag.
  const char* target_end = skip_ncname(cursor_ + 2);
  if (target_end == cursor_ + 2) return false;
  if (xml_prolog::is_reserved_target(between(cursor_ + 2, target_end)))
    scanner_.fail_parsing(between(cursor_, target_end),
                          "Process instruction target cannot match ['X' 'x']['M' 'm']['L' 'l']");
  // The target is a whole name: white space or the closer follows it.
  if (!whitespace::white(*target_end) && !looking_at(target_end, instruction.closer) &&
      !scanner_.window().is_end_of_input(target_end))
    scanner_.fail_illegal_character(target_end, instruction.name);
  // Copied, because read_section may move the window and would leave a view of the target
  // dangling.
  token_.name = target_.assign(cursor_ + 2, target_end);
  // Starts right behind the target, so white space between the two is still part of the content.
  read_section(target_end, instruction, markup_kind::processing_instruction);
  return true;
}

void xml_reader::read_section(const char* start, const delimited_section& section,
                              markup_kind kind) {
  // The pieces are copied, since the window may move between them. Dropped markup is scanned just
  // the same, so its errors are still raised, but its content stays empty.
  content_.clear();
  cursor_ = scanner_.scan_section(start, section, [&](std::string_view piece) {
    if (keeps_comments_) content_ += piece;
  });
  token_.kind = keeps_comments_ ? kind : markup_kind::dropped;
  token_.content = content_;
}

// Leaves the cursor at a "<" inside the window.
inline void xml_reader::read_text() {
  // The three conditions are ordered: the limit is tested before may_be_section looks at the byte
  // after the "<". A plain run such as "abc" before "</x>" passes all of them and is handed out
  // without copying.
  const auto run = scanner_.scan_text(cursor_);
  // A view will do unless the text is rewritten, or the window may move before the token ends.
  if (run.has_character_reference || run.end == scanner_.window().limit() ||
      may_be_section(run.end)) [[unlikely]] {
    token_.text_before = join_text(cursor_, run.end);
  } else {
    token_.text_before = between(std::exchange(cursor_, run.end), run.end);
  }
}

std::string_view xml_reader::join_text(const char* start, const char* end) {
  input_window& window = scanner_.window();
  joined_text_.clear();
  // Each turn adds one stretch of text and, if a CDATA section follows, that section too. For
  // "a<![CDATA[<b>]]>c</x>" it adds "a", then "<b>" as CDATA, then "c", and stops at "</x>". The
  // two appends differ because "&" starts a reference in content but stands for itself in CDATA.
  for (;; end = scanner_.scan_text(start).end) {
    // Has to come before advance(), which invalidates `start` and `end`.
    joined_text_.append_content(between(start, end));
    cursor_ = end == window.limit() ? window.advance() : end;
    if (!looking_at(cursor_, cdata_opener)) break;
    start =
        scanner_.scan_section(cursor_ + cdata_opener.size(), cdata,
                              [&](std::string_view piece) { joined_text_.append_cdata(piece); });
  }
  // The texts on both sides of dropped markup become one node.
  return joined_text_.finish(!keeps_comments_ && may_be_section(cursor_));
}

void xml_reader::read_start_tag() {
  // Stays at the name's start unless skip_qname finds a prefix, which makes the size below 0 for
  // an unprefixed name. For "p:item" it is 1. Nothing from here to the end of the tag advances the
  // window, so names and values can stay views.
  const char* prefix_end = cursor_ + 1;
  const char* end = skip_qname(cursor_ + 1, prefix_end);
  element_prefix_size_ = prefix_end - (cursor_ + 1);
  prefixed_.clear();
  if (end == cursor_ + 1) fail_in_start_tag(end, syntax_fault::start_tag_name);
  token_.name = between(cursor_ + 1, end);
  if (token_.name.starts_with("xmlns:")) [[unlikely]]
    scanner_.fail_parsing(token_.name, "The name \"" + std::string(token_.name) +
                                           "\" is reserved for namespace declarations");

  attributes_.clear();
  if (!rewritten_values_.empty()) rewritten_values_.clear();
  // What the elements that have ended declared ends with them.
  prefixes_.leave(open_elements_.size());
  const char* p = skip_white(end);
  for (; *p != '>' && !looking_at(p, "/>"); p = skip_white(end)) {
    // No white space was skipped, so an attribute is glued to what precedes it, as in <a
    // b="1"c="2">, or the tag breaks off here.
    if (p == end) fail_in_start_tag(p, syntax_fault::start_tag);
    end = read_attribute(p);
  }
  // Runs before the namespace checks, so a name written twice is reported as that. The size test
  // also keeps last_repeated from getting an empty span. `end` is behind the last attribute,
  // before any white space.
  if (attributes_.size() > 1) check_attributes_differ(end);
  // Waits until all attributes are read, because a declaration also holds for names to its left:
  // <p:a p:b="1" xmlns:p="u"> is accepted.
  if (element_prefix_size_ != 0 || !prefixed_.empty())
    check_names(between(cursor_, p + (*p == '>' ? 1 : 2)));
  token_.attributes = attributes_;

  if (*p == '>') {
    // The name is copied to open_names_ and the position kept as an offset, as neither a view nor
    // a pointer would outlive a move of the window before the end tag. An empty tag pushes
    // nothing, so no end tag is expected for it.
    open_elements_.push_back({token_.name.size(), scanner_.window().offset_of(cursor_)});
    open_names_.append(token_.name);
    token_.kind = markup_kind::start_tag;
    cursor_ = p + 1;
  } else {
    token_.kind = markup_kind::empty_tag;
    cursor_ = p + 2;
  }
}

// Returns the position after the closing quote.
inline const char* xml_reader::read_attribute(const char* name_start) {
  const char* prefix_end = nullptr;
  const char* name_end = skip_qname(name_start, prefix_end);
  if (name_end == name_start) fail_in_start_tag(name_start, syntax_fault::start_tag);
  const char* sign = skip_white(name_end);
  if (*sign != '=') fail_in_start_tag(sign, syntax_fault::attribute_value);
  const char* quote = skip_white(sign + 1);
  if (*quote != '"' && *quote != '\'') fail_in_start_tag(quote, syntax_fault::attribute_value);

  const auto run = scanner_.scan_attribute_value(quote + 1, *quote);
  std::string_view value = between(quote + 1, run.end);
  if (run.has_character_reference) [[unlikely]] {
    // The strings live in a deque because adding to its end leaves the earlier ones in place. In a
    // vector, growth could move short strings and break the views already stored in attributes_.
    references::append_stored_form(rewritten_values_.emplace_back(), value);
    value = rewritten_values_.back();
  }
  attributes_.push_back({between(name_start, name_end), value});
  // Declarations are kept out of prefixed_, so "xmlns" is not looked up as a prefix itself. The
  // others are recorded by index, since attributes_ may reallocate while it grows.
  if (const auto prefix = namespaces::declared_prefix(attributes_.back().name)) [[unlikely]] {
    check_declaration(between(name_start, run.end + 1), *prefix, value);
  } else if (prefix_end) {
    prefixed_.push_back(
        {attributes_.size() - 1, static_cast<std::size_t>(prefix_end - name_start)});
  }
  return run.end + 1;
}

// Errors of namespaces are syntax errors of the document, located as the others are.
//
// The rules of namespaces that a declaration breaks by itself. A prefix cannot be undeclared, the
// prefix and the namespace of declarations are never declared, and the xml prefix and its
// namespace belong to each other alone.
void xml_reader::check_declaration(std::string_view attribute, std::string_view prefix,
                                   std::string_view uri) {
  if (prefix == "xmlns" || uri == namespaces::xmlns_uri)
    scanner_.fail_parsing(attribute, "The namespace of declarations cannot be declared");
  if (!prefix.empty() && uri.empty())
    scanner_.fail_parsing(
        attribute, "The prefix " + std::string(prefix) + " cannot be bound to the empty namespace");
  if (prefix.empty() && uri == namespaces::xml_uri)
    scanner_.fail_parsing(attribute, "The XML namespace cannot be the default namespace");
  if ((prefix == "xml") != (uri == namespaces::xml_uri))
    scanner_.fail_parsing(attribute, "Cannot bind built-in prefix " + std::string(prefix) +
                                         " to URI " + std::string(uri));
  if (!any_uri::is_uri(uri))
    scanner_.fail_parsing(attribute, "Namespace attribute " + std::string(attributes_.back().name) +
                                         " does not contain URI");
  // Filed under the number of elements open around this tag. The next start tag at the same or a
  // lesser depth calls leave() with its own depth, so end tags and empty tags need no cleanup.
  prefixes_.declare(open_elements_.size(), prefix, uri);
}

// The prefixes of a start tag's names are bound there, by the tag itself or around it.
void xml_reader::check_names(std::string_view tag) {
  if (element_prefix_size_ != 0) {
    const std::string_view prefix = token_.name.substr(0, element_prefix_size_);
    if (!prefixes_.find(prefix))
      scanner_.fail_parsing(tag, "Cannot resolve namespace prefix " + std::string(prefix));
  }
  for (prefixed_attribute& prefixed : prefixed_) {
    const std::string_view prefix =
        attributes_[prefixed.attribute].name.substr(0, prefixed.prefix_size);
    const std::optional<std::string_view> uri = prefixes_.find(prefix);
    if (!uri)
      scanner_.fail_parsing(tag, "Namespace prefix " + std::string(prefix) + " in attribute name");
    // Kept for the comparison of expanded names, which would otherwise have to look each prefix up
    // again.
    prefixed.uri = *uri;
  }
  // Prefixed attributes need comparing only with each other, as an attribute without a prefix is
  // in no namespace.
  if (prefixed_.size() > 1) check_expanded_names_differ(tag);
}

// Names that differ as written may still expand alike, where two prefixes have one namespace.
void xml_reader::check_expanded_names_differ(std::string_view tag) {
  const auto local_of = [&](const prefixed_attribute& prefixed) {
    const std::string_view name = attributes_[prefixed.attribute].name;
    // Skips the prefix and its colon: for "p:id" the prefix size is 1, which leaves the 2
    // characters "id".
    return std::string_view(name.data() + prefixed.prefix_size + 1,
                            name.size() - prefixed.prefix_size - 1);
  };
  const auto same = [&](const prefixed_attribute& one, const prefixed_attribute& other) {
    return local_of(one) == local_of(other) && one.uri == other.uri;
  };
  const auto fail = [&](const prefixed_attribute& later) {
    scanner_.fail_parsing(tag,
                          "Duplicate attribute: " + std::string(attributes_[later.attribute].name));
  };
  constexpr std::size_t few = 16;
  if (prefixed_.size() <= few) {
    // With p and q both bound to "u", p:id and q:id are twins here, and q:id, the later one, is
    // named in the error.
    for (std::size_t i = 1; i < prefixed_.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (same(prefixed_[j], prefixed_[i])) fail(prefixed_[i]);
    return;
  }
  // The earlier of two twins comes first.
  std::sort(prefixed_.begin(), prefixed_.end(),
            [&](const prefixed_attribute& one, const prefixed_attribute& other) {
              // The index breaks ties, because std::sort does not keep the order of equal
              // elements. Reordering prefixed_ does no harm, as the next start tag clears it.
              return std::tuple(local_of(one), one.uri, one.attribute) <
                     std::tuple(local_of(other), other.uri, other.attribute);
            });
  const auto twin = std::adjacent_find(prefixed_.begin(), prefixed_.end(), same);
  if (twin != prefixed_.end()) fail(twin[1]);
}

void xml_reader::check_attributes_differ(const char* end) {
  const xml_attribute* repeated = last_repeated(attributes_);
  if (!repeated) return;
  // The reported range begins with the white space before the attribute. The walk back ends at the
  // latest at the element's name, which always precedes it.
  const char* start = repeated->name.data();
  while (whitespace::white(start[-1])) --start;
  scanner_.fail_parsing(between(start, end),
                        "Opening tag contains duplicate attribute " + std::string(repeated->name));
}

inline void xml_reader::read_end_tag() {
  // Names lie end to end, so the innermost is the tail. With "a" and "bc" open, the buffer is
  // "abc" and the name starts at 3 - 2 = 1.
  const std::size_t name_start = open_names_.size() - open_elements_.back().name_size;
  const std::string_view name(open_names_.data() + name_start, open_elements_.back().name_size);
  const std::string_view rest = between(cursor_ + 2, scanner_.window().limit());
  if (!rest.starts_with(name)) fail_in_end_tag(name);
  const char* closer = skip_white(rest.data() + name.size());
  // The prefix test alone would let "</abc>" close "ab"; here the "c" is found where ">" is due.
  // White space before the ">" is allowed.
  if (*closer != '>') fail_in_end_tag(name);

  open_names_.truncate(name_start);
  open_elements_.truncate(open_elements_.size() - 1);
  token_.kind = markup_kind::end_tag;
  cursor_ = closer + 1;
}

// What stands at `p` is a syntax error if it is a token of start tags, else a lexical one.
void xml_reader::fail_in_start_tag(const char* p, syntax_fault fault) {
  // The order of the tests decides what is blamed: the end of the input first, then a closer
  // together with any white space before it, then white space alone. In "< a>" that is the blank.
  const char* word = skip_white(p);
  if (scanner_.window().is_end_of_input(word))
    scanner_.fail_truncated("Opening tag", fault == syntax_fault::start_tag_name
                                               ? syntax_fault::ends_before_start_tag_name
                                               : syntax_fault::ends_in_start_tag);
  if (*word == '>') scanner_.fail_syntax(between(p, word + 1), fault);
  if (looking_at(word, "/>")) scanner_.fail_syntax(between(p, word + 2), fault);
  if (word != p) scanner_.fail_syntax(between(p, word), fault);
  if (*p == '=') scanner_.fail_syntax({p, 1}, fault);
  // The closing quote is what gets reported, so the value is scanned to find it. That scan may
  // raise an error of its own first, for instance if the quote is missing.
  if (*p == '"' || *p == '\'')
    scanner_.fail_syntax({scanner_.scan_attribute_value(p + 1, *p).end, 1}, fault);
  if (const char* end = skip_qname(p); end != p) scanner_.fail_syntax(between(p, end), fault);
  scanner_.fail_illegal_character(p, "opening tag");
}

void xml_reader::fail_in_end_tag(std::string_view expected_name) {
  const char* name_end = skip_qname(cursor_ + 2);
  const char* closer = skip_white(name_end);
  if (scanner_.window().is_end_of_input(closer))
    scanner_.fail_truncated("Closing tag", syntax_fault::ends_in_end_tag);
  if (*closer != '>') scanner_.fail_illegal_character(name_end, "closing tag");
  if (name_end == cursor_ + 2)
    scanner_.fail_syntax(between(name_end, closer + 1), syntax_fault::end_tag);

  const std::string message = "Opening tag: " + std::string(expected_name) +
                              " and closing tag: " + std::string(cursor_ + 2, name_end) +
                              " mismatched";
  // The stream reports a mismatch without a location. The tree parser's range runs from the "<" of
  // the opening tag to behind the ">" of the closing one.
  if (scanner_.is_stream())
    throw error::query(error::Parsing_Error, bogus_finfo, message + " during SAX parsing");
  const std::int64_t end = scanner_.window().offset_of(closer + 1);
  throw error::query(error::Parsing_Error, scanner_.locate(open_elements_.back().offset, end),
                     message);
}

}  // namespace korvu

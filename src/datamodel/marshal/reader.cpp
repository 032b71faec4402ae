// The checksum catches accidents. A file may also be wrong on purpose, so nothing in it is trusted:
// trees go through a tree_builder, and no count reserves memory.
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "datamodel/marshal.hpp"
#include "datamodel/marshal/format.hpp"
#include "datamodel/tree_builder.hpp"
#include "datamodel/tuple.hpp"
#include "foundations/error.hpp"
#include "foundations/files.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/values/lexical_forms.hpp"

namespace korvu::marshal {
namespace {

// The cursor is rest_: the read functions take bytes off its front, so they must run in the order
// in which the writer wrote the fields. Both views borrow strings that must outlive the reader. A
// reader serves one call of read_file, which sets has_declarations_ before it reads a tree and
// fills trees_ before it reads the value that refers to them.
class reader {
 public:
  reader(std::string_view file_name, std::string_view bytes)
      : file_name_(file_name), rest_(bytes) {}

  sequence read_file();

 private:
  ref<const tree> read_tree();
  void read_node(node_kind kind, tree_builder& builder);
  sequence read_value();
  item read_item();
  item read_tuple();
  atomic_value read_atomic(std::uint8_t tag);
  decimal read_decimal();
  datetime read_datetime();
  namespace_prefix read_prefix();

  template <typename Symbol>
  Symbol read_name() {
    // The prefix goes into a local first because the order in which function arguments are
    // evaluated is unspecified, and the two reads must not swap.
    const namespace_prefix prefix = read_prefix();
    return Symbol::intern(prefix, read_rqname());
  }
  // Braces evaluate their elements from left to right, so the URI is read before the local name.
  rqname read_rqname() { return {namespace_uri(read_text()), std::string(read_text())}; }

  void require(bool condition) const {
    if (condition) return;
    throw error::query(error::Datamodel, "Damaged data model file " + std::string(file_name_));
  }
  template <typename T>
  T required(std::optional<T> parsed) const {
    require(parsed.has_value());
    return std::move(parsed).value();
  }

  // All reading ends here, so this one check stops a wrong length: 2^60 fails against rest_.size()
  // before a text is formed. The result is a view of the file's bytes, not a copy.
  std::string_view read_bytes(std::uint64_t count) {
    require(count <= rest_.size());
    return std::exchange(rest_, rest_.substr(count)).substr(0, count);
  }
  std::uint8_t read_tag() { return read_bytes(1).front(); }
  std::uint64_t read_number() {
    std::uint64_t number = 0;
    // The bytes 2c 01 and six zeros give 0x2c + (0x01 << 8) = 300.
    for (std::size_t byte = 0; byte < number_size; ++byte) {
      number |= std::uint64_t{read_tag()} << 8 * byte;
    }
    return number;
  }
  // Keeps the low bits, so a negative int survives the way through 64 bits: -5 is stored as 2^64 -
  // 5 and read as -5.
  int read_int() { return static_cast<int>(read_number()); }
  double read_real() { return std::bit_cast<double>(read_number()); }
  std::string_view read_text() { return read_bytes(read_number()); }

  std::string_view file_name_;
  std::string_view rest_;
  std::vector<ref<const tree>> trees_;
  bool has_declarations_ = true;
};

sequence reader::read_file() {
  // Keeps the subtraction below from wrapping for a file shorter than eight bytes. Once the body
  // is cut off, rest_ holds just the stored checksum; it is then set back to the body.
  require(rest_.size() >= number_size);
  const std::string_view body = read_bytes(rest_.size() - number_size);
  require(read_number() == checksum(body));
  rest_ = body;
  // Both signatures are 14 bytes long, so one read serves either version.
  const std::string_view version = read_bytes(signature.size());
  has_declarations_ = version == signature;
  require(has_declarations_ || version == first_signature);
  // A huge count ends in an error and not in a long loop, since read_tree takes at least one byte
  // a round and the bytes run out.
  for (std::uint64_t count = read_number(); count > 0; --count) trees_.push_back(read_tree());
  sequence value = read_value();
  require(rest_.empty());
  return value;
}

ref<const tree> reader::read_tree() {
  tree_builder builder;
  // Counts the open documents and elements. A document with one element that holds one text runs
  // 1, 2, 2, and then 1 and 0 at the two end marks. A leaf as root leaves the depth at 0, so the
  // loop ends after one round without an end mark.
  std::size_t depth = 0;
  do {
    const std::uint8_t tag = read_tag();
    if (tag == end_mark) {
      require(depth-- > 0);
      builder.close();
      // In a do-while loop this goes to the condition, so the end mark of the root ends the loop.
      continue;
    }
    const auto kind = static_cast<node_kind>(tag);
    require(kind <= CommentNode && (kind != DocumentNode || depth == 0));
    read_node(kind, builder);
    if (kind == DocumentNode || kind == ElementNode) ++depth;
  } while (depth > 0);
  return std::move(builder).finish(nodeids::new_docid());
}

// Leaves a document or an element open for the nodes that follow, until read_tree meets its end
// mark.
void reader::read_node(node_kind kind, tree_builder& builder) {
  if (kind == DocumentNode) return builder.open_document(any_uri::process_uri(read_text()));
  if (kind == TextNode || kind == CommentNode) return builder.add_leaf(kind, 0, read_text());
  if (kind == NamespaceNode || kind == ProcessingInstructionNode) {
    const std::string_view name = read_text();
    return builder.add_named_leaf(kind, name, read_text());
  }
  if (kind == ElementNode) {
    builder.open_element(read_name<relem_symbol>());
    // In the first version the next field stands here, and its bytes would be taken for a count.
    for (std::uint64_t count = has_declarations_ ? read_number() : 0; count > 0; --count) {
      const std::string_view prefix = read_text();
      builder.add_declaration(prefix, read_text());
    }
  } else {
    const auto name = read_name<rattr_symbol>();
    builder.add_leaf(kind, name.id, read_text());
  }
  for (std::uint64_t count = read_number(); count > 0; --count) {
    builder.add_value(read_atomic(read_tag()));
  }
}

// Tuples nest through read_value, read_item and read_tuple as deeply as the file says, so the
// stack is checked once on each round of that cycle.
sequence reader::read_value() {
  check_stack();
  sequence value;
  for (std::uint64_t count = read_number(); count > 0; --count) value.push_back(read_item());
  return value;
}

item reader::read_item() {
  const std::uint8_t tag = read_tag();
  if (tag == tuple_tag) return read_tuple();
  if (tag != node_tag) return read_atomic(tag);
  const std::uint64_t number = read_number();
  const std::uint64_t index = read_number();
  // Both numbers are compared in full width, before the cast to node_index. The subtree of the
  // root ends at after(0), which bounds the indices.
  require(number < trees_.size() && index < trees_[number]->after(0));
  return {*trees_[number], static_cast<node_index>(index)};
}

item reader::read_tuple() {
  std::vector<uqname> names;
  std::vector<sequence> values;
  for (std::uint64_t count = read_number(); count > 0; --count) {
    names.push_back({read_prefix(), std::string(read_text())});
    values.push_back(read_value());
  }
  return datamodel::create_tuple(datamodel::make_tuple_shape(std::move(names)), std::move(values));
}

// The five types named here have payloads of their own, which must match write_atomic case by
// case. The others are parsed from text, and text that does not parse counts as damage.
atomic_value reader::read_atomic(std::uint8_t tag) {
  require(tag < atomic_type_count);
  switch (const auto type = static_cast<atomic_type>(tag)) {
    case AtomicDecimal: return atomic_value::build<AtomicDecimal>(read_decimal());
    case AtomicFloat: return atomic_value::build<AtomicFloat>(read_real());
    case AtomicDouble: return atomic_value::build<AtomicDouble>(read_real());
    case AtomicDateTime: return atomic_value::build<AtomicDateTime>(read_datetime());
    case AtomicQName: return atomic_value::build<AtomicQName>(anon_symbol::intern(read_rqname()));
    default: return required(datatypes::parse_value(nsenv::empty_nsenv(), type, read_text()));
  }
}

// The text "7/2" is split at index 1 into 7 and 2 and gives 3.5. Without a slash, substr(0, npos)
// has taken the whole text, and the integer is the result.
decimal reader::read_decimal() {
  const std::string_view fraction = read_text();
  const std::size_t slash = fraction.find('/');
  decimal numerator = required(datatypes::parse_integer(fraction.substr(0, slash)));
  if (slash == std::string_view::npos) return numerator;
  return numerator / required(datatypes::parse_integer(fraction.substr(slash + 1)));
}

datetime reader::read_datetime() {
  return {{static_cast<std::int64_t>(read_number()), read_int(), read_int()},
          {read_int(), read_int(), read_real()},
          {{read_int(), read_int(), read_real()}, read_int()}};
}

// The name is read even for a kind that does not use it, because write_prefix writes it for all
// kinds; leaving it would shift everything after it.
namespace_prefix reader::read_prefix() {
  const auto kind = static_cast<prefix_kind>(read_tag());
  require(kind <= Prefix);
  const std::string_view name = read_text();
  return kind == Prefix ? namespace_prefix(name) : namespace_prefix(kind);
}

}  // namespace
}  // namespace korvu::marshal

korvu::sequence korvu::store::get_from_file(const std::string& stem) {
  const std::string file_name = stem + std::string(marshal::file_suffix);
  // The bytes from the free function read_file are a temporary that lives to the end of this
  // statement, so the reader's view of them holds while it runs.
  return marshal::reader(file_name, read_file(file_name)).read_file();
}

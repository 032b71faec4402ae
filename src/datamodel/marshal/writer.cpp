/*
 * Turns a value into bytes in two passes over it. The first finds the roots of all nodes in the
 * value, also inside tuples, and keeps them in a map in document order. The trees are then
 * numbered and written, which records the saved index of each node written. The second pass writes
 * the value itself and looks up those numbers for its node references, so it cannot run before the
 * trees are written. All output is appended to one string, which ends with its own checksum.
 */
#include <bit>
#include <map>
#include <string>
#include <vector>

#include "datamodel/marshal.hpp"
#include "datamodel/marshal/format.hpp"
#include "datamodel/subtree_walk.hpp"
#include "datamodel/tuple.hpp"
#include "foundations/output_channel.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/values/canonical_text.hpp"

namespace korvu::marshal {
namespace {

class writer {
 public:
  std::string bytes_of(const sequence& value) &&;

 private:
  // Deleted nodes are not saved, so indices close up. If node 1 of the nodes 0 to 3 is a deleted
  // leaf, then 0, 2 and 3 are saved as 0, 1 and 2, and size ends at 3.
  struct saved_tree {
    std::uint64_t number = 0;
    std::vector<node_index> indices;  // as saved, by present index
    node_index size = 0;
  };
  struct by_document_order {
    bool operator()(const node& a, const node& b) const { return datamodel::nodePrecedes(a, b); }
  };

  void collect_roots(const sequence& value);
  void write_tree(place root, saved_tree& saved);
  void write_node(place source, saved_tree& saved);
  void write_value(const sequence& value);
  void write_reference(const node& source);
  void write_tuple(const tuple& record);
  void write_atomic(const atomic_value& value);
  void write_datetime(const datetime& value);
  void write_prefix(const namespace_prefix& prefix);
  void write_element_name(place element);

  template <name_role Role>
  void write_name(resolved_symbol<Role> name) {
    write_prefix(name.prefix());
    write_rqname(name.name());
  }
  void write_rqname(const rqname& name) {
    write_text(name.uri.text);
    write_text(name.local);
  }
  template <typename Tag>
  void write_tag(Tag tag) {
    // The cast keeps the lowest byte, and write_number relies on that when it passes the whole
    // shifted number.
    bytes_ += static_cast<char>(tag);
  }
  void write_number(std::uint64_t number) {
    for (std::size_t byte = 0; byte < number_size; ++byte) write_tag(number >> 8 * byte);
  }
  void write_real(double real) { write_number(std::bit_cast<std::uint64_t>(real)); }
  void write_text(std::string_view text) {
    write_number(text.size());
    bytes_ += text;
  }

  std::string bytes_{signature};
  std::map<node, saved_tree, by_document_order> trees_;  // by root
};

// Callable on an expiring writer alone, since it moves the bytes out and leaves the numbering
// behind.
std::string writer::bytes_of(const sequence& value) && {
  collect_roots(value);
  write_number(trees_.size());
  std::uint64_t number = 0;
  for (auto& [root, saved] : trees_) {
    saved.number = number++;
    write_tree(root.clean(), saved);
  }
  write_value(value);
  // The sum is computed before write_number appends to bytes_, so it covers exactly what precedes
  // it.
  write_number(checksum(bytes_));
  return std::move(bytes_);
}

void writer::collect_roots(const sequence& value) {
  check_stack();
  for (const item& each : value) {
    // A deleted node ends the save here with a Datamodel error. For a constructed node, clean also
    // yields its place in a tree, so the keys are nodes of numbered trees. A root that is already
    // present keeps its entry.
    if (each.is_node()) trees_.try_emplace(node(each.get_node().clean()).root());
    if (!each.is_tuple()) continue;
    for (const sequence& field : each.get_tuple().values()) collect_roots(field);
  }
}

void writer::write_tree(place root, saved_tree& saved) {
  // Sized by the end of the root's subtree, so that present indices can be used without an offset.
  // The root need not be at index 0: one at index 5 is still saved as 0, because size starts at 0
  // for each root.
  saved.indices.resize(root.owner.after(root.index));
  for (subtree_walk walk(root); walk.advance();) {
    if (walk.is_leaving()) {
      write_tag(end_mark);
      continue;
    }
    write_node(walk.current(), saved);
    if (walk.current().entry().kind != ElementNode) continue;
    // Attributes and namespace nodes must come before the element's children, while the reader
    // still has that element innermost.
    walk.for_each_attached([&](place attached) { write_node(attached, saved); });
  }
}

void writer::write_node(place source, saved_tree& saved) {
  // The reader adds nodes in file order, so counting the nodes as they are written gives the index
  // each will have. End marks take no index.
  saved.indices[source.index] = saved.size++;
  const tree_entry& entry = source.entry();
  write_tag(entry.kind);
  switch (entry.kind) {
    case DocumentNode: return write_text(source.owner.uri().text());
    case ElementNode: write_element_name(source); break;
    case AttributeNode: write_name(rattr_symbol{entry.name}); break;
    case NamespaceNode:
    case ProcessingInstructionNode: write_text(source.owner.leaf_name(source.index)); break;
    default: break;
  }
  if (entry.kind != ElementNode) write_text(source.owner.text(source.index));
  // Typed values follow for elements and attributes alone. Their count is written even when it is
  // zero, because the reader expects it.
  if (entry.kind != ElementNode && entry.kind != AttributeNode) return;
  const stored_value_of values = source.owner.stored_value(source.index);
  write_number(values.size());
  for (const atomic_value& value : values) write_atomic(value);
}

void writer::write_value(const sequence& value) {
  check_stack();
  write_number(value.size());
  for (const item& each : value) {
    if (each.is_node()) write_reference(each.get_node());
    if (each.is_tuple()) write_tuple(each.get_tuple());
    if (each.is_atomic()) write_atomic(each.get_atomic());
  }
}

// The check of the parent throws a Datamodel error for such an attribute. Without it the slot in
// indices would still hold the 0 from resize, and the reference would silently name the root.
void writer::write_reference(const node& source) {
  // The attribute of a deleted element is alive, but it is in no saved tree.
  if (const std::optional<node> parent = source.parent()) parent->clean();
  // The map compares by id, not by address, so a constructed node, which is its own root, finds
  // the entry made from its place.
  const saved_tree& saved = trees_.at(source.root());
  write_tag(node_tag);
  write_number(saved.number);
  write_number(saved.indices[source.locate().index]);
}

void writer::write_tuple(const tuple& record) {
  write_tag(tuple_tag);
  write_number(record.names().size());
  for (std::size_t field = 0; field < record.names().size(); ++field) {
    write_prefix(record.names()[field].prefix);
    write_text(record.names()[field].local);
    write_value(record.values()[field]);
  }
}

// Numbers keep their exact value: a decimal such as one third is written as a fraction and not as
// rounded digits, and floats as their bits. A type that gets a case here needs the same case in
// read_atomic.
void writer::write_atomic(const atomic_value& value) {
  write_tag(value.type());
  switch (value.type()) {
    case AtomicDecimal: return write_text(value.get<AtomicDecimal>().to_fraction_string());
    case AtomicFloat: return write_real(value.get<AtomicFloat>());
    case AtomicDouble: return write_real(value.get<AtomicDouble>());
    case AtomicDateTime: return write_datetime(value.get<AtomicDateTime>());
    case AtomicQName: return write_rqname(value.get<AtomicQName>().name());
    default: return write_text(datatypes::serialize_atomic_value(value));
  }
}

// The fields carry no names, so their order is the contract with read_datetime: the date, the
// time, the zone's offset and last its relation. A negative year wraps to 64 bits and is cast back
// there.
void writer::write_datetime(const datetime& value) {
  write_number(value.date.year);
  write_number(value.date.month);
  write_number(value.date.day);
  for (const time_of_day& time : {value.time, value.zone.offset}) {
    write_number(time.hour);
    write_number(time.minute);
    write_real(time.seconds);
  }
  write_number(value.zone.relation);
}

void writer::write_element_name(place element) {
  write_name(relem_symbol{element.entry().name});
  const auto declarations = element.owner.declarations(element.index);
  // Written even for no declarations, since the current signature promises the count.
  write_number(declarations.size());
  for (const auto& [prefix, uri] : declarations) {
    write_text(prefix);
    write_text(uri);
  }
}

void writer::write_prefix(const namespace_prefix& prefix) {
  write_tag(prefix.kind);
  write_text(prefix.name);
}

}  // namespace
}  // namespace korvu::marshal

void korvu::store::store_in_file(const std::string& stem, const sequence& value) {
  // The bytes are complete before the channel is created, so an error while saving, as for a
  // deleted node, comes before any output.
  const std::string bytes = marshal::writer().bytes_of(value);
  const std::shared_ptr<output_channel> file =
      output_channel::deferred(stem + std::string(marshal::file_suffix));
  file->write(bytes);
  file->commit();
}

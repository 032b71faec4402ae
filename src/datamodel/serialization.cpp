/*
 * Turns sequences and tuples into XML text on a formatter, or into strings by running the same
 * writers through bprintf. A statement's result passes through as_written, which may wrap it in
 * one element, then prepare_to_write, which raises errors while nothing is out, then write_items,
 * which sends nodes to node_writer and atomic values to escaping. Plain values and tuple fields
 * skip the wrapping. Code that prints anything ahead of the items has to prepare them first.
 */
#include "datamodel/serialization.hpp"

#include "datamodel/constructors.hpp"
#include "datamodel/draft.hpp"
#include "datamodel/serialization/character_check.hpp"
#include "datamodel/serialization/escaping.hpp"
#include "datamodel/serialization/node_writer.hpp"
#include "datamodel/tuple.hpp"
#include "foundations/conf.hpp"
#include "foundations/error.hpp"
#include "foundations/names/prefix_table.hpp"
#include "foundations/values/canonical_text.hpp"
#include "foundations/whitespace.hpp"

namespace korvu::datamodel {
namespace {

bool is_container(const item& each) { return each.is(ElementNode) || each.is(DocumentNode); }

// Writing a document or an element gives it its place in document order. Doing that beforehand
// finds a deleted one while nothing has been written, as the check finds a text that cannot be.
void prepare_to_write(const sequence& value) {
  for (const item& each : value) {
    if (is_container(each)) each.get_node().id();
  }
  character_check::check_items(value);
}

void write_items(formatter& out, const sequence& value) {
  // One writer serves the whole sequence because it remembers whether text came last: without
  // indentation, a text node "]]" and then a text node ">" give "]]&gt;".
  node_writer writer(out);
  const item* previous = nullptr;
  for (const item& each : value) {
    // Line breaks aside, the items 1, 2 and <a/> come out as "1, 2, <a/>" with indentation and as
    // "1 2<a/>" without it.
    if (previous && writer.is_indented()) {
      out.text(", ");
      out.hint();
    } else if (previous && previous->is_atomic() && each.is_atomic()) {
      out.text(" ");
    }
    if (each.is_node()) {
      writer.write(readable(each.get_node()).locate());
    } else {
      escaping::write_verbatim(out, datatypes::serialize_atomic_value(each.get_atomic()));
    }
    previous = &each;
  }
}

// A document is one element, with nothing but comments, instructions and blanks beside it.
bool is_well_formed_document(const node& document) {
  const node held = readable(document);
  const place root = held.locate();
  const tree& owner = root.owner;
  std::size_t elements = 0;
  // Goes from child to child: after() passes over a child's whole subtree and next_alive over
  // deleted nodes, so nested elements are not counted.
  for (node_index child = owner.next_alive(root.entry().first_child, root.entry().subtree_end);
       child < root.entry().subtree_end;
       child = owner.next_alive(owner.after(child), root.entry().subtree_end)) {
    const node_kind kind = owner[child].kind;
    if (kind == ElementNode) ++elements;
    if (kind == TextNode && !whitespace::whitespace_only(owner.text(child))) return false;
  }
  return elements == 1;
}

bool is_well_formed(const sequence& result) {
  if (result.size() != 1) return false;
  const item& only = result.front();
  return only.is(ElementNode) ||
         (only.is(DocumentNode) && is_well_formed_document(only.get_node()));
}

sequence as_written(const sequence& result) {
  // With the setting on, an empty result or a lone atomic value is wrapped too.
  if (!conf::settings().serialize_wf_on || is_well_formed(result)) return result;
  count_leading_attributes(result);
  const relem_symbol name =
      relem_symbol::intern(namespace_prefix("xq"), {namespace_uri(namespaces::xq_uri), "result"});
  return item(elemNodeWithValue(name, result));
}

void write_tuple(formatter& out, const tuple& record) {
  // All fields are checked before the opening bracket, so a refused last field leaves no
  // half-written tuple. Fields a = 1 and b = 2 give "[a,1; b,2; ]" and a line end.
  for (const sequence& value : record.values()) prepare_to_write(value);
  out.print("[@[");
  for (std::size_t field = 0; field < record.names().size(); ++field) {
    out.print("%s,@[%a@]; ", namespaces::string_of_uqname(record.names()[field]),
              with(write_items, record.values()[field]));
  }
  out.print("@]]@.");
}

}  // namespace

void fserialize_value(formatter& out, std::string_view prefix, const sequence& value) {
  prepare_to_write(value);
  out.print("@[%s@[%a@]@]@.", prefix, with(write_items, value));
}

std::string serialize_value(std::string_view prefix, const sequence& value) {
  return bprintf(fserialize_value, prefix, value);
}

void fserialize_result(formatter& out, const sequence& result) {
  fserialize_value(out, {}, as_written(result));
}

void fserialize_in_result(formatter& out, std::string_view prefix, const sequence& result) {
  const sequence written = as_written(result);
  // fserialize_result prepares the items again, but by then the prefix is out. It also calls
  // as_written again, which changes nothing, as a wrapped result is a single element.
  prepare_to_write(written);
  out.print("@[%s@[%a@]@]@.", prefix, with(fserialize_result, written));
}

std::string serialize_in_result(std::string_view prefix, const sequence& result) {
  return bprintf(fserialize_in_result, prefix, result);
}

std::string serialize_tuple(const tuple& record) { return bprintf(write_tuple, record); }

std::string serialize_extended_value(std::string_view prefix, const sequence& value) {
  // The first item decides for the whole sequence, so a stream must hold nothing but tuples, and
  // they are written without the prefix. An empty sequence gives the prefix and a line end.
  if (value.empty() || !value.front().is_tuple()) return serialize_value(prefix, value);
  std::string text;
  for (const item& record : value) text += serialize_tuple(record.get_tuple());
  return text;
}

void fserialize_nstable(formatter& out) {
  for (const namespace_binding& binding : namespaces::prefix_table()) {
    if (namespaces::is_built_in_namespace(binding)) continue;
    const std::string uri = namespaces::string_of_uri(binding.uri);
    switch (binding.prefix.kind) {
      case DefaultElementPrefix:
        // An empty URI means that there is no default namespace to declare.
        if (!binding.uri.text.empty()) out.print("@;<1 3>@[xmlns=@;<0 3>%s@]", uri);
        break;
      case DefaultFunctionPrefix:
        throw error::query(error::Internal_Error,
                           "A function name should never appear in the data model!");
      case WildcardPrefix: break;
      case Prefix: out.print("@;<1 3>@[xmlns:%s=@;<0 3>%s@]", binding.prefix.name, uri); break;
    }
  }
}

}  // namespace korvu::datamodel

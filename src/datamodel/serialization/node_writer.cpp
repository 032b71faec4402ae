#include "datamodel/serialization/node_writer.hpp"

#include <algorithm>
#include <utility>

#include "datamodel/serialization/escaping.hpp"
#include "foundations/conf.hpp"
#include "foundations/values/canonical_text.hpp"
#include "foundations/whitespace.hpp"

namespace korvu {
namespace {

template <typename Write>
void write_values(formatter& out, std::span<const atomic_value> values, Write write_escaped) {
  for (const atomic_value& value : values) {
    if (&value != values.data()) out.hint(1);
    write_escaped(datatypes::serialize_atomic_value(value));
  }
}

template <typename Visitor>
void for_each_attribute(const subtree_walk& walk, Visitor visit) {
  walk.for_each_attached([&](place attached) {
    if (attached.entry().kind == AttributeNode) visit(attached);
  });
}

}  // namespace

node_writer::node_writer(formatter& out)
    : out_(out),
      is_indented_(!conf::settings().xquery_whitespace_on),
      with_xsi_types_(conf::settings().xsitype_serialization_on) {}

void node_writer::write(place root) {
  if (is_indented_) follows_text_ = false;  // a comma stands between two items
  fresh_prefixes_ = 0;
  bool needs_break = false;
  for (subtree_walk walk(root); walk.advance();) {
    const place current = walk.current();
    const node_kind kind = current.entry().kind;
    if (walk.is_leaving()) {
      if (kind == ElementNode) end_element();
    } else if (kind == DocumentNode) {
      out_.text(R"(<?xml version="1.0"?>)");
      out_.force_newline();
    } else {
      if (std::exchange(needs_break, true)) soft_break();
      kind == ElementNode ? start_element(walk) : write_leaf(current);
    }
    follows_text_ = kind == TextNode;
  }
}

void node_writer::write_leaf(place leaf) {
  const std::string_view text = leaf.owner.nodes().text_of(leaf.entry());
  switch (leaf.entry().kind) {
    case TextNode: return escaping::write_text(out_, text, follows_text_);
    case ProcessingInstructionNode: {
      // A parsed value starts with its white space; one that a host made may not.
      const std::string_view value = leaf.owner.text(leaf.index);
      const bool is_apart = value.empty() || whitespace::white(value.front());
      out_.print("<?%s%s", leaf.owner.leaf_name(leaf.index), is_apart ? "" : " ");
      escaping::write_verbatim(out_, value);
      return out_.text("?>");
    }
    case CommentNode:
      out_.text("<!--");
      escaping::write_verbatim(out_, text);
      return out_.text("-->");
    case NamespaceNode: return out_.text("<nsnode/>");
    default: return write_lone_attribute(leaf);
  }
}

// The pseudo-tag declares the attribute's namespace as an element would.
void node_writer::write_lone_attribute(place attribute) {
  const std::size_t scope_mark = scope_.mark();
  declarations_ = prefix_declarations(attribute, false);
  ++planned_elements_;
  declared_.clear();
  for (const written_namespace* used : declarations_.all()) declare_used(*used);
  const rattr_symbol name{attribute.entry().name};
  const written_namespace* space = names_.of(name).space;
  const std::uint32_t prefix = space ? prefix_for(*space, true) : written_scope::none;
  out_.text("<_ ");
  for (const declaration& declared : declared_) {
    write_declaration(declared);
    out_.text(" ");
  }
  start_attribute(name, prefix);
  finish_attribute(attribute);
  out_.text(">");
  scope_.undo(scope_mark);
}

// An element without any content is written whole, and the walk is taken past its end.
void node_writer::start_element(subtree_walk& walk) {
  const place element = walk.current();
  const relem_symbol symbol{element.entry().name};
  const written_element& name = names_.of(symbol);
  const bool is_outermost = open_.empty();
  const std::size_t scope_mark = scope_.mark();
  if (is_outermost) declarations_ = prefix_declarations(element, with_xsi_types_);
  const bool has_children = element.owner.has_children(element.index);
  const stored_value_of stored = element.owner.stored_value(element.index);
  const std::span<const atomic_value> value =
      has_children && !with_xsi_types_ ? std::span<const atomic_value>() : stored.values();
  plan_namespaces(walk, name, is_outermost, value);
  const bool has_list = !declared_.empty() || !attribute_prefixes_.empty();
  // A name that takes another prefix than its text's has tags of its own.
  std::string tag;
  if (element_prefix_ != written_scope::none) {
    const std::string_view prefix = scope_.prefix_text(element_prefix_);
    if (!prefix.empty()) tag.append(prefix).append(":");
    tag.append(symbol.name().local);
  }
  const auto write_opening = [&] {
    if (tag.empty()) return out_.text(name.opening());
    out_.print("<%s", tag);
  };

  if (!has_children && value.empty()) {
    open_box(box_kind::hv, has_list ? 2 : 0);
    write_opening();
    if (has_list) {
      out_.text(" ");
      open_box(box_kind::plain, 0);
      write_attribute_list(walk);
      close_box();
    }
    out_.text("/>");
    close_box();
    scope_.undo(scope_mark);
    walk.advance();
    return;
  }

  open_box(box_kind::hv, 2);
  if (has_list || !value.empty() || !tag.empty()) {
    write_opening();
    if (has_list) {
      out_.text(" ");
      write_attribute_list(walk);
    }
    write_xsi_type(value);
    out_.text(">");
  } else {
    out_.text(name.start_tag);
  }
  open_.push_back({&name, tag.empty() ? std::string() : "</" + tag + '>', scope_mark});
  if (has_children) return;
  soft_break();
  write_values(out_, value, [&](std::string_view text) { escaping::write_text(out_, text); });
}

// Decides what the element declares and with which prefixes its names are written, before any of
// its start tag is.
void node_writer::plan_namespaces(const subtree_walk& walk, const written_element& name,
                                  bool is_outermost, std::span<const atomic_value> value) {
  ++planned_elements_;
  declared_.clear();
  attribute_prefixes_.clear();
  element_prefix_ = written_scope::none;
  // The names of a loaded element and of its content find their prefixes in its source bindings.
  if (!keep_declarations(walk.current(), is_outermost) && is_outermost) {
    for (const written_namespace* used : declarations_.all()) declare_used(*used);
  }
  if (name.space) {
    element_prefix_ = prefix_for(*name.space, false);
  } else if (!name.has_prefix && !scope_.empty() &&
             !scope_.binds(written_scope::no_prefix, written_scope::no_namespace)) {
    declare(written_scope::no_prefix, written_scope::no_namespace, false, 0);
  }
  for_each_attribute(walk, [&](place attribute) {
    const written_namespace* space = names_.of(rattr_symbol{attribute.entry().name}).space;
    attribute_prefixes_.push_back(space ? prefix_for(*space, true) : written_scope::none);
  });
  writes_xsi_type_ = with_xsi_types_ && value.size() == 1;
  if (writes_xsi_type_) {
    for_each_attribute(walk, [&](place attribute) {
      writes_xsi_type_ &= attribute.entry().name != xsi_type_name().id;
    });
  }
  if (writes_xsi_type_) {
    xsi_prefix_ = prefix_for(*names_.of(xsi_type_name()).space, true);
    xsd_prefix_ = prefix_for(*names_.of(namespace_uri(namespaces::xsd_uri)), true);
  }
}

// A loaded or copied element has again the bindings that it had in its document: the outermost
// element all that were in scope there, any other those that its document declared on it.
bool node_writer::keep_declarations(place element, bool is_outermost) {
  if (!element.owner.has_declarations()) return false;
  if (is_outermost) {
    const auto in_scope = element.owner.declarations_in_scope(element.index);
    for (const auto* binding : in_scope) declare_kept(binding->prefix, binding->uri);
    return !in_scope.empty();
  }
  const auto declared = element.owner.declarations(element.index);
  for (const auto& binding : declared) declare_kept(binding.prefix, binding.uri);
  return !declared.empty();
}

void node_writer::declare_kept(std::string_view prefix_text, std::string_view uri_text) {
  if (prefix_text == "xml") return;  // always bound
  const std::uint32_t prefix = scope_.prefix_number(prefix_text);
  const std::uint32_t uri = scope_.uri_number(uri_text);
  if (scope_.binds(prefix, uri)) {
    // The binding may be the writer's own so far, or the absence of a default that nothing
    // declared; from here on, no name may take its prefix.
    const written_scope::bound* found = scope_.find(prefix);
    if (!found) {
      scope_.bind(prefix, uri, true);
    } else if (!found->is_kept) {
      scope_.keep(prefix);
    }
    return;
  }
  declare(prefix, uri, true, prefix == written_scope::no_prefix ? 0 : 2);
}

// The outermost element declares a namespace that a name inside it uses, unless the prefix is
// kept for another; an attribute's namespace that is written as the default one needs a prefix.
void node_writer::declare_used(const written_namespace& space) {
  const std::uint32_t uri = scope_.uri_number(space.uri);
  if (!space.prefix.empty()) {
    const std::uint32_t prefix = scope_.prefix_number(space.prefix);
    if (!scope_.binds(prefix, uri) && !is_fixed(prefix)) declare(prefix, uri, false, 1);
    return;
  }
  if (scope_.prefix_of(uri) != written_scope::none) return;
  declare(fresh_prefix(), uri, false, 1);
}

// An attribute cannot be in the default namespace. A binding that the source had comes before the
// writer's own, so that a loaded element's names need no declaration that its content did not
// have.
std::uint32_t node_writer::prefix_for(const written_namespace& space, bool is_attribute) {
  const std::uint32_t own = scope_.prefix_number(space.prefix);
  const std::uint32_t uri = scope_.uri_number(space.uri);
  const bool may_be_own = own != written_scope::no_prefix || !is_attribute;
  const written_scope::bound* own_binding = may_be_own ? scope_.find(own) : nullptr;
  const bool binds_own = may_be_own && scope_.binds(own, uri);
  if (binds_own && own_binding && own_binding->is_kept) {
    fix(own);
    return written_scope::none;
  }
  if (const std::uint32_t kept = kept_prefix_of(uri, is_attribute); kept != written_scope::none) {
    fix(kept);
    return kept;
  }
  if (binds_own) {
    fix(own);
    return written_scope::none;
  }
  if (may_be_own && !is_fixed(own)) {
    declare(own, uri, false, own == written_scope::no_prefix ? 0 : 1);
    return written_scope::none;
  }
  const std::uint32_t other = scope_.prefix_of(uri);
  if (other != written_scope::none) {
    fix(other);
    return other;
  }
  const std::uint32_t fresh = fresh_prefix();
  declare(fresh, uri, false, 1);
  return fresh;
}

void node_writer::declare(std::uint32_t prefix, std::uint32_t uri, bool is_kept, int rank) {
  declared_.push_back({prefix, uri, rank});
  scope_.bind(prefix, uri, is_kept);
  fix(prefix);
}

std::uint32_t node_writer::kept_prefix_of(std::uint32_t uri, bool is_attribute) {
  if (const written_scope::bound* found = scope_.find(written_scope::no_prefix);
      !is_attribute && found && found->is_kept && found->uri == uri)
    return written_scope::no_prefix;
  const std::uint32_t other = scope_.prefix_of(uri);
  const written_scope::bound* found = other == written_scope::none ? nullptr : scope_.find(other);
  return found && found->is_kept ? other : written_scope::none;
}

// A prefix that the element declares or that one of its names uses means one namespace on it.
void node_writer::fix(std::uint32_t prefix) {
  if (prefix >= fixed_by_.size()) fixed_by_.resize(prefix + 1, 0);
  fixed_by_[prefix] = planned_elements_;
}

bool node_writer::is_fixed(std::uint32_t prefix) {
  if (prefix < fixed_by_.size() && fixed_by_[prefix] == planned_elements_) return true;
  const written_scope::bound* found = scope_.find(prefix);
  return found && found->is_kept;
}

// A prefix "ns" and a number. The numbers only grow within an item, so finding one costs no more
// than the prefixes passed.
std::uint32_t node_writer::fresh_prefix() {
  for (;;) {
    const std::uint32_t candidate = scope_.prefix_number("ns" + std::to_string(++fresh_prefixes_));
    if (!scope_.find(candidate)) return candidate;
  }
}

void node_writer::end_element() {
  soft_break(-2);
  const open_element& closed = open_.back();
  out_.text(closed.end_tag.empty() ? closed.name->end_tag : closed.end_tag);
  close_box();
  scope_.undo(closed.scope_mark);
  open_.pop_back();
}

void node_writer::write_attribute_list(const subtree_walk& walk) {
  bool is_first = true;
  const auto separate = [&] {
    if (!std::exchange(is_first, false)) out_.hint(1);
  };
  for (const int rank : {0, 1, 2}) {
    for (const declaration& declared : declared_) {
      if (declared.rank != rank) continue;
      separate();
      write_declaration(declared);
    }
  }
  std::size_t next = 0;
  for_each_attribute(walk, [&](place attribute) {
    separate();
    start_attribute({attribute.entry().name}, attribute_prefixes_[next++]);
    finish_attribute(attribute);
  });
}

void node_writer::write_declaration(const declaration& declared) {
  const std::string_view prefix = scope_.prefix_text(declared.prefix);
  out_.print("xmlns%s%s=\"", prefix.empty() ? "" : ":", prefix);
  escaping::write_attribute_value(out_, scope_.uri_text(declared.uri));
  out_.text("\"");
}

void node_writer::start_attribute(rattr_symbol name, std::uint32_t prefix) {
  if (prefix == written_scope::none) return out_.text(names_.of(name).opening);
  out_.print("%s:%s=\"", scope_.prefix_text(prefix), name.name().local);
}

void node_writer::finish_attribute(place attribute) {
  const auto write_escaped = [&](std::string_view text) {
    escaping::write_attribute_value(out_, text);
  };
  if (const std::string_view text = attribute.owner.text(attribute.index); !text.empty()) {
    write_escaped(text);
  } else {
    write_values(out_, attribute.owner.stored_value(attribute.index).values(), write_escaped);
  }
  out_.text("\"");
}

void node_writer::write_xsi_type(std::span<const atomic_value> value) {
  if (!writes_xsi_type_) return;
  const uqname type = datatypes::uqname_of_primitive_type(value.front().type());
  out_.text(" ");
  start_attribute(xsi_type_name(), xsi_prefix_);
  const std::string_view prefix = xsd_prefix_ == written_scope::none
                                      ? names_.of(namespace_uri(namespaces::xsd_uri))->prefix
                                      : scope_.prefix_text(xsd_prefix_);
  out_.print("%s:%s\"", prefix, type.local);
}

}  // namespace korvu

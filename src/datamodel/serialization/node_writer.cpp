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

bool has_attributes(const subtree_walk& walk) {
  bool found = false;
  for_each_attribute(walk, [&](place) { found = true; });
  return found;
}

}  // namespace

node_writer::node_writer(formatter& out)
    : out_(out),
      is_indented_(!conf::settings().xquery_whitespace_on),
      with_xsi_types_(conf::settings().xsitype_serialization_on) {}

void node_writer::write(place root) {
  if (is_indented_) follows_text_ = false;  // a comma stands between two items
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
  declarations_ = prefix_declarations(attribute, false);
  out_.text("<_ ");
  for (const prefix_declarations::declaration& declared : declarations_.all()) {
    write_declaration(declared.prefix, declared.space->uri);
    out_.text(" ");
  }
  start_attribute({attribute.entry().name});
  finish_attribute(attribute);
  out_.text(">");
}

// An element without any content is written whole, and the walk is taken past its end.
void node_writer::start_element(subtree_walk& walk) {
  const place element = walk.current();
  const written_element& name = names_.of(relem_symbol{element.entry().name});
  const bool is_outermost = open_.empty();
  if (is_outermost) declarations_ = prefix_declarations(element, with_xsi_types_);
  const written_namespace* inherited = is_outermost ? nullptr : open_.back().default_namespace;
  const auto kept_default = keep_declarations(element, is_outermost);
  // A name without a prefix decides the default namespace; the document's own declaration may
  // where the name does not.
  const written_namespace* default_namespace =
      !name.has_prefix ? name.space : kept_default.value_or(inherited);
  const bool declares_default = default_namespace != inherited;
  const bool has_list = declares_default || (is_outermost && !declarations_.all().empty()) ||
                        !kept_.empty() || has_attributes(walk);
  const bool has_children = element.owner.has_children(element.index);
  const stored_value_of stored = element.owner.stored_value(element.index);
  const std::span<const atomic_value> value =
      has_children && !with_xsi_types_ ? std::span<const atomic_value>() : stored.values();

  if (!has_children && value.empty()) {
    open_box(box_kind::hv, has_list ? 2 : 0);
    out_.text(name.opening());
    if (has_list) {
      out_.text(" ");
      open_box(box_kind::plain, 0);
      write_attribute_list(walk, default_namespace, declares_default);
      close_box();
    }
    out_.text("/>");
    close_box();
    walk.advance();
    return;
  }

  open_box(box_kind::hv, 2);
  if (has_list || !value.empty()) {
    out_.text(name.opening());
    if (has_list) {
      out_.text(" ");
      write_attribute_list(walk, default_namespace, declares_default);
    }
    write_xsi_type(walk, value);
    out_.text(">");
  } else {
    out_.text(name.start_tag);
  }
  open_.push_back({&name, default_namespace});
  if (has_children) return;
  soft_break();
  write_values(out_, value, [&](std::string_view text) { escaping::write_text(out_, text); });
}

// A loaded element declares again what its document declared on it, and the outermost element
// what was in scope there, unless that would rebind a prefix that the names of the output use.
// Returns the default namespace that the document declared, null for none, if it did.
std::optional<const written_namespace*> node_writer::keep_declarations(place element,
                                                                       bool is_outermost) {
  kept_.clear();
  if (!element.owner.has_declarations()) return std::nullopt;
  const auto is_taken = [&](const std::string& prefix) {
    return prefix == "xml" || prefix == "xmlns" ||
           std::any_of(declarations_.all().begin(), declarations_.all().end(),
                       [&](const auto& declared) { return declared.prefix == prefix; });
  };
  std::optional<const written_namespace*> kept_default;
  const auto keep = [&](const declared_namespaces::binding& binding) {
    if (binding.prefix.empty()) {
      kept_default = names_.of_declared(binding.uri);
    } else if (!is_taken(binding.prefix)) {
      kept_.push_back(&binding);
    }
  };
  if (is_outermost) {
    for (const auto* binding : element.owner.declarations_in_scope(element.index)) keep(*binding);
  } else {
    for (const auto& binding : element.owner.declarations(element.index)) keep(binding);
  }
  return kept_default;
}

void node_writer::end_element() {
  soft_break(-2);
  out_.text(open_.back().name->end_tag);
  close_box();
  open_.pop_back();
}

void node_writer::write_attribute_list(const subtree_walk& walk,
                                       const written_namespace* default_namespace,
                                       bool declares_default) {
  bool is_first = true;
  const auto separate = [&] {
    if (!std::exchange(is_first, false)) out_.hint(1);
  };
  if (declares_default) {
    separate();
    write_declaration({}, default_namespace ? default_namespace->uri : "");
  }
  if (open_.empty()) {
    for (const prefix_declarations::declaration& declared : declarations_.all()) {
      separate();
      write_declaration(declared.prefix, declared.space->uri);
    }
  }
  for (const declared_namespaces::binding* kept : kept_) {
    separate();
    write_declaration(kept->prefix, kept->uri);
  }
  for_each_attribute(walk, [&](place attribute) {
    separate();
    start_attribute({attribute.entry().name});
    finish_attribute(attribute);
  });
}

void node_writer::write_declaration(std::string_view prefix, std::string_view uri) {
  out_.print("xmlns%s%s=\"", prefix.empty() ? "" : ":", prefix);
  escaping::write_attribute_value(out_, uri);
  out_.text("\"");
}

void node_writer::start_attribute(rattr_symbol name) {
  const written_attribute& written = names_.of(name);
  if (written.space && written.space->prefix.empty()) {
    out_.print("%s:", declarations_.borrowed_prefix(*written.space));
  }
  out_.text(written.opening);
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

void node_writer::write_xsi_type(const subtree_walk& walk, std::span<const atomic_value> value) {
  if (!with_xsi_types_ || value.size() != 1) return;
  bool has_own = false;
  for_each_attribute(
      walk, [&](place attribute) { has_own |= attribute.entry().name == xsi_type_name().id; });
  if (has_own) return;
  const uqname type = datatypes::uqname_of_primitive_type(value.front().type());
  out_.text(" ");
  start_attribute(xsi_type_name());
  out_.print("%s\"", namespaces::string_of_uqname(type));
}

}  // namespace korvu

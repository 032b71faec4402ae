/*
 * Turns content models, sequence types, case clauses and sort declarations into text on a
 * formatter. Models go through print_model_prec, which picks the form by the kind of node and
 * passes down a binding level, from which the infix kinds decide on parentheses. Inside braces or
 * a tuple the walk starts again from print_model at the loosest level. Sequence types take another
 * path, from print_datatype to the kind and then an optional indicator, and share
 * occurrence_indicator with the models. Line breaking is left to the boxes and break hints in the
 * format strings.
 */
#include "foundations/syntax/print_types.hpp"

#include "foundations/error.hpp"
#include "foundations/overloaded.hpp"
#include "foundations/stack_guard.hpp"
#include "foundations/syntax/print_leaves.hpp"

namespace korvu::print {
namespace {

// From the loosest binding to the tightest.
enum class level { choice, sequence, interleave, occurrence };

// `context` is the level of the operator around this type: its own level for an operand,
// occurrence for a repeated body, choice where nothing outside can bind into it.
void print_model_prec(formatter& out, const model_ptr& type, level context);

// Null for bounds that have no indicator.
const char* occurrence_indicator(const occurrence_range& range) {
  if (range == occurrence::star) return "*";
  if (range == occurrence::optional) return "?";
  return range == occurrence::plus ? "+" : nullptr;
}

void print_repetition(formatter& out, const Occurrence& repeated) {
  // An unbounded minimum asks for infinitely many items, which nothing finite can match, so the
  // body is dropped and the empty choice is written instead.
  if (repeated.min.is_unbounded()) return out.text("none");
  // The tightest level forces parentheses around an infix body. A starred choice of text and none
  // gives "(text | none)*"; without them the star would apply to the right operand alone.
  print_model_prec(out, repeated.body, level::occurrence);
  if (const char* indicator = occurrence_indicator({repeated.min, repeated.max})) {
    return out.text(indicator);
  }
  // Bounds without an indicator are spelled out after the body, so models can carry ranges that
  // print_occurence rejects for a datatype.
  out.print(" (minoccurs %s) (maxoccurs %s)", occurrence::string_of_occurs(repeated.min),
            occurrence::string_of_occurs(repeated.max));
}

// Both operands get the operator's own level, so nested pairs of the same operator print flat,
// whichever side they nest on. A choice inside a sequence has context sequence above own level
// choice and is parenthesized; a sequence inside a choice is not, since it binds tighter already.
template <typename Pair>
void print_infix(formatter& out, const Pair& pair, std::string_view sign, level own,
                 level context) {
  // The box opens with the parenthesis and must be closed under the same condition below. Its
  // indent of 1 lines up continuation lines behind the parenthesis; without it the break after the
  // sign belongs to the box of the caller.
  if (context > own) out.print("@[<hv 1>(");
  print_model_prec(out, pair.left, own);
  out.print("%s@ ", sign);
  print_model_prec(out, pair.right, own);
  if (context > own) out.print(")@]");
}

// Starts with its own break, so an element without a derivation gets no stray space before the
// brace.
void print_deriv(formatter& out, const std::optional<derivation>& derived) {
  if (!derived) return;
  if (derived->method == derivation::Restriction) {
    out.print("@ restriction %a", with(print_uqname_escape, derived->base));
  } else {
    out.print("@ extension %a", with(print_uqname, derived->base));
  }
}

// The box indents the content by 2, and the offset of -2 in the last break takes that back, so
// that a closing brace on its own line stands under the keyword. In an hv box the breaks are taken
// together: all on one line, or each on a new one.
void print_braced(formatter& out, std::string_view keyword, formatter::printer name,
                  const model_ptr& content) {
  out.print("@[<hv 2>%s %a {@,%a@;<0 -2>}@]", keyword, name, with(print_model, content));
}

void print_local_element(formatter& out, const LocalElement& element) {
  // The derivation is printed as part of the name, which puts it between the name and the opening
  // brace without a special case in print_braced.
  const auto print_name = [&](formatter& target) {
    print_symbol_escape(target, element.name);
    print_deriv(target, element.derived);
  };
  print_braced(out, "element", print_name, element.content);
}

void print_tuple_model(formatter& out, const TupleModel& tuple) {
  // A hov box fills each line with as many fields as fit, where the braced forms break at every
  // hint.
  out.print("@[<hov 2>[@,");
  print_comma_separated(out, tuple.fields, [](formatter& target, const tuple_field_model& field) {
    target.print("%a : %a", with(print_uqname, field.name), with(print_model, field.type));
  });
  out.print("@;<0 -2>]@]");
}

// Needs a type that is not null; print_model_handle is the entry that accepts null. Only the three
// infix kinds look at `context`, as the other forms print the same at every level.
void print_model_prec(formatter& out, const model_ptr& type, level context) {
  // The recursion is as deep as the type is nested, so the stack is checked on every level before
  // going further.
  check_stack();
  match(
      type->desc, [&](const EmptyModel&) { out.text("()"); },
      [&](const NoneModel&) { out.text("none"); }, [&](const TextModel&) { out.text("text"); },
      [&](const AttributeRef& m) {
        out.print("attribute %a", with(print_symbol_escape<name_role::attribute>, m.name));
      },
      [&](const LocalAttribute& m) {
        print_braced(out, "attribute", with(print_symbol_escape<name_role::attribute>, m.name),
                     m.content);
      },
      [&](const ElementRef& m) {
        out.print("element %a", with(print_symbol_escape<name_role::element>, m.name));
      },
      [&](const LocalElement& m) { print_local_element(out, m); },
      [&](const TypeRefModel& m) {
        out.print("type %a", with(print_symbol_escape<name_role::group>, m.name));
      },
      [&](const Occurrence& m) { print_repetition(out, m); },
      [&](const SequenceModel& m) { print_infix(out, m, ",", level::sequence, context); },
      [&](const ChoiceModel& m) { print_infix(out, m, " |", level::choice, context); },
      [&](const InterleaveModel& m) { print_infix(out, m, " &", level::interleave, context); },
      [&](const AtomicModel& m) { out.text(string_of_basety(m.type)); },
      [&](const DocumentModel& m) {
        out.print("@[<hv 2>document {@,%a@;<0 -2>}@]", with(print_model, m.content));
      },
      [&](const TupleModel& m) { print_tuple_model(out, m); });
}

// A missing name leaves the bare keyword, with no space after it.
template <name_role Role>
void print_named_kind(formatter& out, std::string_view keyword,
                      const std::optional<symbol<Role>>& name) {
  out.text(keyword);
  if (!name) return;
  out.text(" ");
  print_symbol_escape(out, *name);
}

// No range means no suffix. One that is set must equal star, optional or plus, because a datatype
// has no spelling for other bounds.
void print_occurence(formatter& out, const std::optional<occurrence_range>& occurs) {
  if (!occurs) return;
  const char* indicator = occurrence_indicator(*occurs);
  if (!indicator) {
    throw error::query(error::Internal_Error,
                       "Cannot have complex minOccurs and maxOccurs in a Datatype");
  }
  out.text(indicator);
}

}  // namespace

void print_model(formatter& out, const model_ptr& type) {
  print_model_prec(out, type, level::choice);
}

void print_model_handle(formatter& out, const model_ptr& type) {
  if (!type) return out.text("#None#");
  print_model(out, type);
}

void print_datatype_kind(formatter& out, const datatype_kind& kind) {
  // These kinds have a name in every case; wrapping it in an optional lets them share
  // print_named_kind.
  const auto print_type_name = [&](std::string_view keyword, group_symbol name) {
    print_named_kind(out, keyword, std::optional(name));
  };
  match(
      kind, [&](const Node&) { out.text("node"); }, [&](const Item&) { out.text("item"); },
      [&](const Atomic&) { out.text("atomic"); }, [&](const Numeric&) { out.text("numeric"); },
      [&](const TextKind&) { out.text("text"); }, [&](const Empty&) { out.text("empty"); },
      [&](const AttributeKind& k) { print_named_kind(out, "attribute", k.name); },
      [&](const ElementKind& k) { print_named_kind(out, "element", k.name); },
      [&](const TypeRef& k) { print_type_name("type", k.name); },
      [&](const AtomicTypeRef& k) { out.text(string_of_basety(k.type)); },
      [&](const DocumentKind& k) { print_named_kind(out, "document", k.root); },
      [&](const DocumentOfType& k) { print_type_name("document of type", k.name); },
      [&](const ElementOfType& k) { print_type_name("element of type", k.name); },
      [&](const ElementOfAtomicType& k) {
        out.print("element of type %s", string_of_basety(k.type));
      });
}

void print_datatype(formatter& out, const datatype& type) {
  // The kind goes out before the range is checked, so when print_occurence throws, the formatter
  // has already received the kind.
  print_datatype_kind(out, type.kind);
  print_occurence(out, type.occurs);
}

void print_optdatatype(formatter& out, const std::optional<datatype>& type) {
  if (type) out.print(" as %a ", with(print_datatype, *type));
}

void print_pattern(formatter& out, const pattern& test, const std::optional<uqname>& variable,
                   void (*print_name)(formatter&, const uqname&)) {
  // A test without a type is the default clause. With a variable and a type the parts join to
  // "case $v as T"; without a variable the type follows "case " directly.
  out.text(test.type ? "case " : "default ");
  if (variable) out.print("%a %s", with(print_name, *variable), test.type ? "as " : "");
  if (test.type) print_datatype(out, *test.type);
}

void print_sort_decl(formatter& out, const sort_decl& declaration) {
  match(
      declaration.desc,
      [&](const DefineAttribute& d) {
        print_braced(out, "define attribute", with(print_attr_symbol, d.name), d.content);
      },
      [&](const DefineElement& d) {
        print_braced(out, "define element", with(print_elem_symbol, d.name), d.content);
      },
      [&](const DefineType& d) {
        print_braced(out, "define type", with(print_group_symbol, d.name), d.definition);
      });
}

void print_result_type(formatter& out, const model_ptr& type) {
  print_with_namespaces(out, with(print_model, type));
}

void print_schema(formatter& out, std::span<const sort_decl> declarations) {
  print_with_namespaces(out, [&](formatter& target) {
    for (const sort_decl& declaration : declarations) {
      // Comparing addresses finds the first declaration, so newlines go between declarations and
      // not before them. With an empty span the loop body does not run, and front() is not called.
      if (&declaration != &declarations.front()) target.force_newline();
      print_sort_decl(target, declaration);
    }
  });
}

}  // namespace korvu::print

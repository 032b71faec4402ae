// Schemas and types written as query text.
#pragma once

#include <string>
#include <string_view>

#include "evaluation/pervasive.hpp"
#include "foundations/syntax/print_types.hpp"
#include "parsing/query/parseutil.hpp"
#include "types/schema/sequence_types.hpp"

namespace korvu::test {

// What the printer writes, on one line and with no blank inside braces.
template <typename Printer, typename Value>
std::string one_line(Printer printer, const Value& value) {
  return print_to_string([&](formatter& out) {
    out.set_margin(100'000);
    out.set_max_indent(99'000);
    printer(out, value);
  });
}

inline std::string text_of(const model_ptr& type) { return one_line(print::print_model, type); }

// The types of the prelude, followed by the given declarations.
struct declared_types {
  explicit declared_types(std::string_view declarations = {}) {
    static const schema prelude = create_schema(
        env, {}, {}, parseutil::parseStringFXQuery(pervasive::builtin_text()).sort_decls);
    types = prelude;
    declare(declarations);
  }

  void declare(std::string_view declarations) {
    types.insert_and_resolve_bulk(env, parseutil::parseStringFXQuery(declarations).sort_decls);
  }

  static model_ptr unresolved(const std::string& text) {
    const query_module module = parseutil::parseStringFXQuery("define type t { " + text + " }");
    return std::get<DefineType>(module.sort_decls.front().desc).definition;
  }
  model_ptr type(const std::string& text) const {
    return mapping::map_model(env, types, unresolved(text));
  }

  nsenv env = nsenv::empty_nsenv().add_all_ns(namespaces::default_namespace_bindings());
  schema types;
};

inline rgroup_symbol group_named(const char* local) { return rgroup_symbol::intern({{}, local}); }
inline relem_symbol element_named(const char* local) { return relem_symbol::intern({{}, local}); }

// Queries have no syntax for other bounds than ?, * and +.
inline model_ptr bounded(const model_ptr& type, occurrence_bound min, occurrence_bound max) {
  return fmkmodel(Occurrence{type, min, max});
}

}  // namespace korvu::test

// Contexts, documents, evaluation and serialisation.
//
// Results come back as new objects. A result that holds a date, a time, a duration, a binary value
// or a notation has no class, and is an Internal_Error; have the query cast it to a string.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korvu/items.hpp"

namespace korvu::api {

namespace detail {
struct context_state;
struct compiled_context_state;
struct expression_state;

// An immutable value whose copies share their state, which only the library can see.
template <typename State>
class Shared {
 public:
  explicit Shared(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  // Copied even when moved, so that no value is ever left without a state.
  Shared(const Shared&) = default;
  Shared& operator=(const Shared&) = default;

  const std::shared_ptr<const State>& state() const { return state_; }

 private:
  std::shared_ptr<const State> state_;
};
}  // namespace detail

// The built-in functions, the declarations of a prolog, and variables that the host has bound.
// A context never changes, and copying one is cheap.
using Context = detail::Shared<detail::context_state>;

// Only the built-in functions and types.
const Context& default_context();
// With the declarations of a query text, which must hold no statement.
Context build_context_from_file(const std::string& file_name);
Context build_context_from_string(std::string_view text);

// A new context in which $name has the value. The latest binding of a name wins, but a global
// variable of the prolog hides them all. The name is taken as it stands, and has no prefix.
[[nodiscard]] Context add_variable_binding_to_context(const Context& context, std::string_view name,
                                                      const Items& value);

// Each gives one Document, read anew on every call. A document's prefixes are its own: the
// context's namespace declarations do not reach it.
Items load_document(const std::string& file_name);
// Validates against the context's schema, which must declare the document's root element.
Items load_document_validate(const Context& context, const std::string& file_name);

// Direct evaluation. Each call evaluates the context's global variables and keys anew.

// The text or file is one expression, without a prolog. "." stands for the context items.
Items eval_query_string(const Context& context, const Items& context_items, std::string_view text);
Items eval_query_file(const Context& context, const Items& context_items,
                      const std::string& file_name);
// Calls a built-in function or one that the context defines: "count", "my:total".
Items eval_xquery_fun(const Context& context, std::string_view function_name,
                      const std::vector<Items>& arguments);

// Compiled evaluation, for expressions that run many times.

// A context extended by a query's own declarations, with all global variables and keys evaluated.
using CompiledContext = detail::Shared<detail::compiled_context_state>;
using CompiledExpression = detail::Shared<detail::expression_state>;

struct CompiledQuery {
  CompiledContext context;
  std::vector<CompiledExpression> expressions;  // the statements in order, without the updates
};

CompiledQuery compile_query_file(const Context& context, const std::string& file_name);
Items eval_compiled_query_expr(const CompiledContext& context, const Items& context_items,
                               const CompiledExpression& expression);
// Without a context item.
Items eval_compiled_query_expr_no_dot(const CompiledContext& context,
                                      const CompiledExpression& expression);

// The items as indented XML, separated by commas and followed by a line end. A write that fails is
// a System_Error.
std::string serialize_to_string(const Items& items);
void serialize_to_output_channel(std::ostream& out, const Items& items);
// The file is written only once the whole text is made, and keeps its owner, group and mode; items
// that cannot be written leave it as it was. A file with no other link, in a folder that the host
// can write, is replaced whole by a new one, and any other is written over in place, which keeps
// its links.
void serialize_to_file(const std::string& file_name, const Items& items);

}  // namespace korvu::api

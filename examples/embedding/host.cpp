// A host program. Run it in this folder.
#include <iostream>
#include <korvu/korvu.hpp>

using namespace korvu::api;

int main() {
  // Ask a question of a document.
  const Items birds = load_document("birds.xml");
  std::cout << serialize_to_string(
      eval_query_string(default_context(), birds, "sum(./sightings/sighting/@count)"));

  // Bind a variable, and walk through the nodes that come back.
  const Context marsh =
      add_variable_binding_to_context(default_context(), "place", {xs_string("marsh")});
  for (const ItemPtr& found : eval_query_string(marsh, birds, ".//sighting[@place = $place]")) {
    std::cout << node_name(found)->local_name() << ": " << found->string_value() << '\n';
  }

  // Compile a query once, and run it over any number of documents.
  const CompiledQuery report = compile_query_file(
      add_variable_binding_to_context(default_context(), "least", {xs_int(10)}), "report.xq");
  for (const ItemPtr& line :
       eval_compiled_query_expr(report.context, birds, report.expressions.front())) {
    std::cout << line->string_value() << '\n';
  }

  // Build a node, and pass it to a function.
  const ItemPtr owl =
      element(xs_QName("", "sighting"), {attribute(xs_QName("", "count"), xs_int(1))},
              {text(xs_string("owl"))});
  const Context wrapping =
      build_context_from_string("define function wrap($x) { <late>{ $x }</late> }");
  serialize_to_output_channel(std::cout, eval_xquery_fun(wrapping, "wrap", {{owl}}));

  // Every failure is an Error, with a kind and the message that the command line would print.
  try {
    eval_query_string(default_context(), {}, "1 div 0");
  } catch (const Error& failure) {
    if (failure.kind() != ErrorKind::Wrong_Args) throw;
    std::cout << failure.message() << '\n';
  }
}

/*
 * Drives the library from query text to serialised result: binding variables, compiling files,
 * validating documents, reporting failures and releasing memory. A context is a value, and adding
 * a binding gives a new one, so several tests go back to an earlier context to see that it still
 * answers as before. The global allocation operators are replaced for this whole program, so that
 * one test can make large allocations fail through `allocation_limit`; that limit must be restored
 * before other code runs.
 */
#include <gmock/gmock.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <korvu/korvu.hpp>
#include <new>
#include <sstream>

#include "api_support.hpp"

namespace korvu::api {
namespace {

using testing::StartsWith;

// A larger allocation fails, so that a test can run out of memory at once.
std::size_t allocation_limit = SIZE_MAX;

}  // namespace
}  // namespace korvu::api

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // `malloc(0)` may return null, which would look like a failure here, so an empty request asks
  // for one byte.
  return size <= korvu::api::allocation_limit ? std::malloc(size ? size : 1) : nullptr;
}
void* operator new(std::size_t size) {
  // Going through the form above keeps the limit in one place. The standard array forms forward to
  // these operators, so they obey it too.
  void* block = operator new(size, std::nothrow);
  if (!block) throw std::bad_alloc();
  return block;
}
// Not inlined, so that the compiler does not take a new-expression's block to be freed by `free`.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
// The sized and nothrow forms must be replaced as well, since every block from the operators above
// comes from `malloc` and has to go back through `free`.
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

namespace korvu::api {
namespace {

// The text ends with a newline, which the expected strings include. Without `dot` the query gets
// an empty sequence as its context item.
std::string answer(const Context& context, const std::string& query, const Items& dot = {}) {
  return serialize_to_string(eval_query_string(context, dot, query));
}

TEST(Queries, NodesKeepTheirIdentityAndTheirTree) {
  const scratch_file file("d.xml", "<a><b>1</b><b>2</b></a>");
  const Items second = eval_query_string(default_context(), load_document(file.name()), "./a/b[2]");
  const Context context = add_variable_binding_to_context(default_context(), "b", second);
  // The loaded document was a temporary, yet the node still reaches its sibling through `..`, so
  // holding a node must keep its tree alive.
  EXPECT_EQ(answer(context, "(. is $b, ../b[1])", second), "true, <b>1</b>\n");
  // Loading the same file again builds new nodes, so an equal `b` is no longer the identical one.
  EXPECT_EQ(answer(context, "./a/b[2] is $b", load_document(file.name())), "false\n");
}

TEST(Queries, TheLatestBindingWinsUnlessThePrologHidesIt) {
  // `$x` is still unbound here. `$y` takes its value from the `$x` of the context that a query
  // finally runs in.
  const Context base = build_context_from_string("define global $y { $x * 10 }");
  const Context first = add_variable_binding_to_context(base, "x", {xs_int(1)});
  const Context second = add_variable_binding_to_context(
      add_variable_binding_to_context(first, "x", {xs_int(2)}), "y", {xs_int(0)});
  // The later `$x` of 2 wins, but the host's 0 for `$y` is hidden by the prolog's declaration,
  // which gives 2 * 10 = 20.
  EXPECT_EQ(answer(second, "($x, $y)"), "2, 20\n");
  EXPECT_EQ(answer(first, "($x, $y)"), "1, 10\n");
}

// Enough bindings, and rebindings, that the list is made anew without the hidden ones more than
// once; the contexts made along the way must not change.
TEST(Queries, ManyBindingsAndRebindingsKeepEveryContextAsItWas) {
  Context context = default_context();
  std::vector<Context> kept;
  for (int i = 0; i < 300; ++i) {
    // Names repeat after 100 rounds, so each of the 100 variables is bound three times; `v37` gets
    // 37, 137 and then 237.
    context = add_variable_binding_to_context(context, "v" + std::to_string(i % 100), {xs_int(i)});
    if (i % 37 == 0) kept.push_back(context);
  }
  EXPECT_EQ(answer(context, "($v0, $v99, $v37)"), "200, 299, 237\n");
  EXPECT_EQ(answer(kept.at(0), "$v0"), "0\n");
  // Contexts are kept at multiples of 37, so this one was taken at i = 111: `v0` and `v11` had
  // been rebound to 100 and 111, while `v12` still held 12.
  EXPECT_EQ(answer(kept.at(3), "($v0, $v11, $v12)"), "100, 111, 12\n");
  // Taken at i = 259, just after `v59` was rebound, so `v60` still has its value from the second
  // pass, 160.
  EXPECT_EQ(answer(kept.at(7), "($v58, $v59, $v60)"), "258, 259, 160\n");
}

TEST(Queries, AggregatesWorkThroughEveryEntryPoint) {
  const Context& context = default_context();
  const Items numbers{xs_int(1), xs_int(2)};
  const scratch_file file("sum.xq", "sum(.)");
  const CompiledQuery compiled = compile_query_file(context, file.name());
  for (const Items& result : {
           eval_query_string(context, numbers, "sum(.)"),
           eval_query_file(context, numbers, file.name()),
           eval_xquery_fun(context, "fn:sum", {numbers}),
           eval_compiled_query_expr(compiled.context, numbers, compiled.expressions.at(0)),
       }) {
    EXPECT_EQ(serialize_to_string(result), "3\n");
  }
}

TEST(Queries, ACompiledFileBindsItsDeclarationsAndLeavesTheContextAlone) {
  const scratch_file prolog("context.xq", "define global $base { 40 }");
  const scratch_file file("q.xq", R"(
      define element own { () }
      define global $g { $base + 1 }
      define key "k" { (<e id="x"/>, <e id="y"/>) } { @id }
      define function f($n) { $n + $g }
      f(1); delete (); kvu:keyref("k", "y"); <own/> instance of element own; .)");
  const Context context = build_context_from_file(prolog.name());
  const CompiledQuery compiled = compile_query_file(context, file.name());
  // Evaluates one expression by its position, with no context item. The compiled context is used
  // because it holds the file's own declarations, which `context` lacks.
  const auto run = [&](std::size_t index) {
    return serialize_to_string(
        eval_compiled_query_expr_no_dot(compiled.context, compiled.expressions.at(index)));
  };
  // Five statements follow the prolog but four are listed: `delete ()` takes no index, so `keyref`
  // is at 1.
  ASSERT_EQ(compiled.expressions.size(), 4);
  // `$g` is 40 + 1 = 41, so `f(1)` gives 42.
  EXPECT_EQ(run(0) + run(1) + run(2), "42\n<e id=\"y\"/>\ntrue\n");
  EXPECT_STREQ(error_of([&] { run(3); }).what(), "Internal_Error: Variable '$kvu:dot' not found.");
  // The element was declared in the compiled file, so the context it was compiled against must
  // still not know it.
  EXPECT_THAT(error_of([&] { answer(context, "1 instance of element own"); }).what(),
              StartsWith("Unknown_Error: Unknown element"));
}

TEST(Queries, AContextThatBindsThePreludesPrefixesKeepsThePreludesNames) {
  const Context context = build_context_from_string(
      "declare namespace fn = \"urn:f\" declare namespace op = \"urn:o\" "
      "define function fn:f($x) { avg($x) + 1 }");
  // `fn` now means "urn:f", yet `avg` inside the function must still find the built-in one: the
  // average of 1 and 3 is 2, and adding 1 gives 3.
  EXPECT_EQ(answer(context, "(fn:f((1, 3)), count(<a><b/></a>/b))"), "3, 1\n");
}

TEST(Queries, LoadingValidatesAgainstTheContextsSchema) {
  const Context context = build_context_from_string("define element n { xsd:int }");
  const scratch_file good("good.xml", "<n>7</n>");
  const scratch_file bad("bad.xml", "<n>seven</n>");
  // Without validation the content would be untyped; the declared type is what makes this an
  // `xs:int`.
  EXPECT_EQ(
      answer(context, "data(./n) instance of xs:int", load_document_validate(context, good.name())),
      "true\n");
  EXPECT_EQ(error_of([&] { load_document_validate(context, bad.name()); }).kind(),
            ErrorKind::Validation_Error);
  const scratch_file undeclared("undeclared.xml", "<p:r xmlns:p='urn:p'/>");
  const Error failure = error_of([&] { load_document_validate(context, undeclared.name()); });
  EXPECT_EQ(failure.kind(), ErrorKind::Wrong_Args);
  EXPECT_STREQ(failure.what(), "Wrong_Args: Unknown schema element in validate:p:r");

  // The context's declarations bind no prefix of a document.
  const Context bound =
      build_context_from_string("declare namespace p = \"urn:p\" define element p:r { () }");
  const scratch_file unbound("unbound.xml", "<p:r/>");
  EXPECT_THAT(error_of([&] { load_document_validate(bound, unbound.name()); }).what(),
              StartsWith("Parsing_Error: Cannot resolve namespace prefix p\nFile "));
  // This document declares its own prefix for the same URI, so it matches the declaration `p:r`.
  // The prefix in the query itself comes from the context.
  EXPECT_EQ(answer(bound, "count(./p:r)", load_document_validate(bound, undeclared.name())), "1\n");
}

TEST(Queries, FailuresCarryTheirKindAndThePrintedMessage) {
  const Context& context = default_context();
  const scratch_file date("date.xml", "<d>2002-01-01</d>");
  // On Linux, writes to this device fail for lack of space, which gives a write error without
  // filling a disk.
  std::ofstream full_disk("/dev/full");
  const std::tuple<std::function<void()>, ErrorKind, std::string> cases[] = {
      {[&] { answer(context, "1 2"); }, ErrorKind::Parsing_Error,
       "Parsing_Error: Parse error in XQuery string\ncharacters 2-3:"},
      {[] { build_context_from_string("1"); }, ErrorKind::Mapping_Failure,
       "Mapping_Failure: Context contains some expressions..."},
      {[&] {
         const Context dated = build_context_from_string("define element d { xsd:date }");
         answer(dated, "data(./d)", load_document_validate(dated, date.name()));
       },
       ErrorKind::Internal_Error, "Internal_Error: Atomic type not implemented\n"},
      {[&] { answer(context, "error(<e>no</e>)"); }, ErrorKind::Xf_Error,
       "Error: 'xf:error' function raised: no"},
      {[] { load_document("missing.xml"); }, ErrorKind::System_Error, "System_Error: missing.xml"},
      {[] { serialize_to_file("/dev/full", {}); }, ErrorKind::System_Error, "System_Error: "},
      {[&] { serialize_to_output_channel(full_disk, {}); }, ErrorKind::System_Error,
       "System_Error: "},
      {[] { answer(build_context_from_string("define function f() { f() + 1 }"), "f()"); },
       ErrorKind::System_Error, "System_Error: "},
  };
  // The last case recurses without end, and the pending addition keeps it from being a tail call;
  // it must end in an error and not a crash. Messages are matched by their start, since some go on
  // with text that varies by system.
  for (const auto& [attempt, kind, message] : cases) {
    const Error failure = error_of(attempt);
    EXPECT_EQ(failure.kind(), kind) << failure.what();
    EXPECT_THAT(failure.what(), StartsWith(message));
  }

  using namespace std::string_literals;
  // The `s` suffix gives the literal its full length; without it the query text would stop at the
  // null character.
  const Error whole = error_of([&] { answer(context, "error(\"a\0b\")"s); });
  EXPECT_EQ(whole.message(), "Error: 'xf:error' function raised: a\0b"s);
  // Both sides are character pointers, so this compares addresses: `what()` must point into the
  // stored message and not into a copy.
  EXPECT_EQ(whole.what(), whole.message().data());

  // `error_of` returns a plain `Error` by value, which would lose the payload, so the exception is
  // caught here by its own type.
  try {
    answer(context, "error(<e>no</e>)");
  } catch (const RaisedError& raised) {
    EXPECT_EQ(serialize_to_string(raised.payload()), "<e>no</e>\n");
  }
}

TEST(Queries, AValueThatCannotBeWrittenLeavesTheFileAsItWas) {
  const scratch_file file("kept.xml", "as it was");
  const auto contents = [&] {
    return (std::stringstream() << std::ifstream(file.name()).rdbuf()).str();
  };
  // The first item can be written and the second cannot, as XML 1.0 does not allow the character
  // U+0001. Writing straight to the file would already have replaced its contents by the time the
  // second item failed.
  const Items unwritable = {xs_int(1), text(xs_string("\x01"))};
  EXPECT_EQ(error_of([&] { serialize_to_file(file.name(), unwritable); }).kind(),
            ErrorKind::Datamodel);
  EXPECT_EQ(contents(), "as it was");
  serialize_to_file(file.name(), {xs_int(2)});
  EXPECT_EQ(contents(), "2\n");
}

TEST(Queries, RunningOutOfMemoryIsAnError) {
  // Built before the limit is lowered. Its 1048576 characters are twice the limit of 524288 bytes,
  // so copying it must fail; the joined string of the first attempt, 1000000 characters, is also
  // over.
  const std::string big(1 << 20, 'x');
  const std::function<void()> attempts[] = {
      [] {
        answer(default_context(), "string-join(for $i in 1 to 100000 return \"0123456789\", \"\")");
      },
      [&] { xs_string(big); },
      [&] { element(xs_QName("", "e"), {}, {xs_string(big)}); },
  };
  for (const auto& attempt : attempts) {
    allocation_limit = 1 << 19;
    const Error failure = error_of(attempt);
    // Restored before the checks, so that they and the test framework can allocate freely.
    allocation_limit = SIZE_MAX;
    EXPECT_EQ(failure.kind(), ErrorKind::System_Error);
    EXPECT_STREQ(failure.what(), "System_Error: Out of memory");
  }
}

TEST(Queries, DroppingADocumentFreesIt) {
  const scratch_file file("d.xml", "<a>" + std::string(10'000, 'x') + "<b/></a>");
  const auto live_bytes_after = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      eval_query_string(default_context(), load_document(file.name()), "<r>{ .//b/.. }</r>/a");
    }
    // The sum of bytes in use on the heap and in separately mapped blocks, so that large
    // allocations count as well.
    return mallinfo2().uordblks + mallinfo2().hblkhd;
  };
  // The first rounds fill whatever is kept between queries, so that later growth points to a leak.
  const std::size_t warm = live_bytes_after(10);
  // Each document holds 10000 characters of text, so keeping even three of the thousand would go
  // over the margin. Spread over the rounds, the margin is 20 bytes for each.
  EXPECT_LE(live_bytes_after(1000), warm + 20'000);
}

}  // namespace
}  // namespace korvu::api

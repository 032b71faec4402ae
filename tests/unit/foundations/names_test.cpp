/*
 * Follows names from their written form through parsing and prefix resolution to interned symbols
 * and back to printed text. Environments are extended by value, so older ones remain usable beside
 * newer ones, while interned names and the prefixes chosen for printing are shared by the whole
 * process. For that reason the tests use namespace URIs of their own, and in some of them the
 * order of the calls decides the result. The pools that give names their numbers are also tested
 * on their own.
 */
#include <gmock/gmock.h>

#include "foundations/names/prefix_table.hpp"
#include "foundations/names/qname_codecs.hpp"
#include "foundations/names/qname_lexer.hpp"
#include "foundations/names/resolve.hpp"
#include "foundations/names/unit_symbol.hpp"
#include "support/failures.hpp"

namespace korvu {
namespace {

using namespaces::get_printed_prefix;
using namespaces::uqname_element_of_string;
using test::failure_of;
using testing::MatchesRegex;

// The given environment is left as it is and an extended one is returned, so a caller must keep
// the result.
nsenv bound(const nsenv& env, std::string_view prefix, std::string_view uri) {
  return env.add_ns(namespace_prefix(prefix), namespace_uri(uri));
}

relem_symbol element_in(const nsenv& env, std::string_view name) {
  return resolve::resolve_elem_symbol(env, uelem_symbol::intern(uqname_element_of_string(name)));
}

TEST(Names, FollowTheCharacterClassesOfXml) {
  for (const char* name :
       {"a", "xml:lang", "_x", "a1.b-c", "ab\u00B7", "\u00E9", "\u4E2D:\u6587"}) {
    EXPECT_TRUE(qname_lexer::parse_qname(name)) << name;
  }
  // The middle dot may continue a name but not start one, and the multiplication sign is not a
  // name character. The escaped byte strings are a lone byte, a cut sequence and an overlong form,
  // so none is valid UTF-8.
  for (const char* other : {"", "a:b:c", "a:", ":b", "a b", "1a", "-a", "*", "\u00B7", "a\u00D7",
                            "\xE9", "a\xC3", "\xE0\x81\x81", "\U00010000"}) {
    EXPECT_FALSE(qname_lexer::parse_qname(other)) << other;
  }
  // The byte refused above as UTF-8 is a letter when the text is read as ISO 8859-1.
  EXPECT_TRUE(qname_lexer::is_ncname("\xE9", character_encoding::iso88591));
  EXPECT_EQ(failure_of([] { uqname_element_of_string("a b"); }),
            "Wrong_Args: \"a b\" is not a qualified name");
}

TEST(Names, ResolveByTheirRole) {
  const nsenv outer = bound(nsenv::empty_nsenv(), "p", "urn:outer");
  const nsenv env = bound(outer, "p", "urn:inner");
  EXPECT_EQ(element_in(env, "p:a").string(), "\"urn:inner\":a");
  EXPECT_EQ(element_in(outer, "p:a").string(), "\"urn:outer\":a");
  // Both environments bind p. The one that is appended to wins, so its "urn:outer" hides the
  // "urn:inner" of the argument.
  EXPECT_EQ(element_in(outer.append_nsenv(env), "p:a").string(), "\"urn:outer\":a");
  EXPECT_EQ(resolve::resolve_function_qname(env, namespaces::uqname_function_of_string("count")),
            namespaces::fn_name("count"));

  const uqname unbound = uqname_element_of_string("q:a");
  // The same unbound prefix gives a different message for an element, for an attribute and for a
  // direct lookup, so the error tells which step failed.
  EXPECT_EQ(failure_of([&] { resolve::resolve_element_qname(env, unbound); }),
            "Undefined: Cannot resolve namespace prefix q");
  EXPECT_EQ(failure_of([&] { resolve::resolve_attribute_qname(env, unbound); }),
            "Undefined: Namespace prefix q in attribute name");
  EXPECT_EQ(failure_of([&] { (void)env.get_ns_of_prefix(unbound.prefix); }),
            "Internal_Error: Namespace prefix q not found.");
}

TEST(Names, InNoNamespaceAndInTheFirstDefaultNamespacePrintBare) {
  const nsenv none = nsenv::empty_nsenv();
  EXPECT_EQ(element_in(none, "a").prefix_string(), "a");
  const nsenv first = none.add_ns(DefaultElementPrefix, namespace_uri("urn:first"));
  const nsenv second = none.add_ns(DefaultElementPrefix, namespace_uri("urn:second"));
  // This must come before the lookup in the second environment: the default namespace met first
  // prints bare, and the later one gets a numbered prefix so that the two names can be told apart.
  EXPECT_EQ(element_in(first, "a").prefix_string(), "a");
  EXPECT_THAT(element_in(second, "a").prefix_string(), MatchesRegex("xq__[0-9]+:a"));
  EXPECT_EQ(element_in(none, "b").prefix_string(), "b");
  // An attribute without a prefix is in no namespace, even where a default element namespace is
  // bound.
  EXPECT_EQ(resolve::resolve_attribute_qname(first, uqname_element_of_string("a")).uri.text, "");
}

TEST(Names, OnlyNamesInNoNamespacePrintBare) {
  namespaces::add_uri_prefix(namespace_uri("urn:printed-element"), DefaultElementPrefix);
  namespaces::add_uri_prefix(namespace_uri("urn:printed-function"), DefaultFunctionPrefix);
  const std::string element_prefix = get_printed_prefix(namespace_uri("urn:printed-element")).name;
  EXPECT_THAT(element_prefix, MatchesRegex("xq__[0-9]+"));
  EXPECT_THAT(get_printed_prefix(namespace_uri("urn:printed-function")).name,
              MatchesRegex("fn__[0-9]+"));
  // Asking again must give the same numbered prefix and not draw a new number.
  EXPECT_EQ(get_printed_prefix(namespace_uri("urn:printed-element")).name, element_prefix);
  EXPECT_EQ(get_printed_prefix(namespace_uri("")).kind, DefaultElementPrefix);
}

TEST(Names, AnOutputPrefixBelongsToOneUri) {
  const nsenv env = bound(bound(nsenv::empty_nsenv(), "a", "urn:1"), "b", "urn:1");
  // Both prefixes stand for one URI, and the first one bound is used for printing. When a is later
  // bound to another URI, that URI gets a numbered variant, because a already belongs to "urn:1".
  EXPECT_EQ(element_in(env, "b:x").prefix_string(), "a:x");
  EXPECT_THAT(element_in(bound(env, "a", "urn:2"), "a:x").prefix_string(),
              MatchesRegex("a__[0-9]+:x"));
  // The symbol is made with a wildcard prefix but a definite URI. Its printed form must still
  // parse as a name, which a star for a prefix would not.
  const auto starred = relem_symbol::intern(WildcardPrefix, {namespace_uri("urn:3"), "x"});
  EXPECT_TRUE(qname_lexer::parse_qname(starred.prefix_string()));
  EXPECT_EQ(failure_of([&] { bound(env, "xml", "urn:1"); }),
            "URI_Error: Cannot bind built-in prefix xml to URI urn:1");
  EXPECT_EQ(failure_of([&] { bound(env, "xml", namespaces::xml_uri); }), "no error");
}

TEST(Names, AHundredThousandNamespacesStayQuickAndInPlace) {
  constexpr int count = 100'000;
  // A reference to a built-in name is held while many names are added; its address is compared at
  // the end to show that growth moves no stored name.
  const rqname& early = sym::xsd_string.name();
  nsenv env = nsenv::empty_nsenv();
  for (int i = 0; i < count; ++i) {
    env = bound(env, "n" + std::to_string(i), "urn:n" + std::to_string(i));
  }
  // Every prefix is looked up in the final environment, the oldest bindings included, so a lookup
  // that walked the whole chain of bindings would be very slow here.
  for (int i = 0; i < count; ++i) {
    const uqname written{namespace_prefix("n" + std::to_string(i)), "t"};
    const auto type = resolve::resolve_group_symbol(env, ugroup_symbol::intern(written));
    ASSERT_EQ(type.name().uri.text, "urn:n" + std::to_string(i));
  }
  EXPECT_EQ(&early, &sym::xsd_string.name());
}

TEST(Pools, CountTheirNamesAndGrowByAHundredSlotsOnlyForANewOne) {
  name_pool<std::string> pool;
  EXPECT_EQ(pool.add_name("a"), 0u);
  EXPECT_EQ(pool.add_name("b"), 1u);
  for (int i = 2; i < 100; ++i) pool.add_name("n" + std::to_string(i));
  const std::string& first = pool.get_name(0);
  // The pool is exactly full with 100 names. Adding a known one must return its old number and not
  // make the array grow; the new name "c" then takes it to 200 slots.
  EXPECT_EQ(pool.add_name("a"), 0u);
  const auto figures = [&] {
    const pool_figures size = pool.pool_size();
    return std::array{size.counter, size.table_size, size.array_size};
  };
  EXPECT_EQ(figures(), (std::array<std::size_t, 3>{100, 100, 100}));
  EXPECT_EQ(pool.add_name("c"), 100u);
  EXPECT_EQ(figures(), (std::array<std::size_t, 3>{101, 101, 200}));
  for (int i = 0; i < 10'000; ++i) pool.add_name("m" + std::to_string(i));
  // The reference was taken before the pool grew, and it must still point at the stored name.
  EXPECT_EQ(&first, &pool.get_name(0));
  EXPECT_EQ(pool.get_name(100), "c");
  // The pool holds 101 + 10,000 names, numbered from 0 to 10,100, so this is the first number out
  // of range.
  EXPECT_THROW(pool.get_name(10'101), std::out_of_range);
  pool.init_pool();
  EXPECT_EQ(pool.add_name("c"), 0u);
}

// Names that print alike, or that a separator could run together, are told apart.
TEST(Pools, KeepQualifiedNamesApartAndGiveThemBack) {
  name_pool<uqname> written;
  const std::string long_prefix(300, 'p');
  // The first three names could all be written "p:x", and the last two join to the same 300
  // letters. Each must still get a number of its own and come back with its prefix kind intact.
  const std::vector<uqname> names = {
      {namespace_prefix("p"), "x"},        {DefaultElementPrefix, "p:x"},
      {DefaultFunctionPrefix, "p:x"},      {namespace_prefix("p:"), "x"},
      {namespace_prefix(long_prefix), ""}, {namespace_prefix(""), long_prefix},
  };
  for (std::uint32_t i = 0; i < names.size(); ++i) EXPECT_EQ(written.add_name(names[i]), i);
  for (std::uint32_t i = 0; i < names.size(); ++i) EXPECT_EQ(written.get_name(i), names[i]);

  name_pool<rqname> resolved;
  // A wildcard namespace differs from no namespace. The second and third names both join to "a",
  // so the split between URI and local part must count.
  EXPECT_EQ(resolved.add_name({namespace_uri::wildcard(), "a"}), 0u);
  EXPECT_EQ(resolved.add_name({namespace_uri(), "a"}), 1u);
  EXPECT_EQ(resolved.add_name({namespace_uri("a"), ""}), 2u);
  EXPECT_EQ(resolved.get_name(0), (rqname{namespace_uri::wildcard(), "a"}));
  EXPECT_EQ(resolved.get_name(2), (rqname{namespace_uri("a"), ""}));
}

TEST(Symbols, TheBuiltInIdsNameWhatTheySay) {
  EXPECT_EQ(wildcard_rattr_symbol.prefix_string(), "*:*");
  EXPECT_EQ(sym::xs_AnyItem.prefix_string(), "xs:AnyItem");
  EXPECT_EQ(sym::xsd_string.prefix_string(), "xsd:string");
  EXPECT_EQ(sym::xsd_comment.prefix_string(), "xsd:comment");
}

TEST(Symbols, LabelsFitWildcardsOfTheirOwnKind) {
  const auto element = [](std::string_view uri, const char* local) {
    return unit_symbol::of(relem_symbol::intern({namespace_uri(uri), local}));
  };
  // The label on the left fits the one on the right if the right one is as wide or wider. A star
  // for the local name covers its own namespace alone, and an attribute wildcard covers no
  // element.
  EXPECT_TRUE(element("u", "b").subtag(unit_symbol::of(wildcard_relem_symbol)));
  EXPECT_TRUE(element("u", "b").subtag(element("u", "*")));
  EXPECT_FALSE(element("u", "b").subtag(element("v", "*")));
  EXPECT_FALSE(element("u", "b").subtag(unit_symbol::of(wildcard_rattr_symbol)));
  EXPECT_TRUE(unit_symbol::of(sym::xsd_string).subtag(unit_symbol::of(sym::xsd_anyscalar)));
  EXPECT_FALSE(unit_symbol::of(sym::xsd_anyscalar).subtag(unit_symbol::of(sym::xsd_string)));
  // A tuple label does not even fit itself, so the relation is not reflexive for every kind of
  // label.
  EXPECT_FALSE(unit_symbol{label_kind::tuple}.subtag({label_kind::tuple}));
}

TEST(Names, InASchemaNamespaceMustHaveBeenMet) {
  const rqname name{namespace_uri("urn:schema"), "a"};
  const nsenv env = nsenv::empty_nsenv().add_schema_ns(name.uri);
  // This check must come before the name is interned, since interning is what makes the name count
  // as defined, and it lasts for the rest of the process.
  EXPECT_EQ(failure_of([&] { resolve::is_elem_defined(env, name); }),
            "Prototype_Error: Element name is undefined in namespace ");
  relem_symbol::intern(name);
  EXPECT_EQ(failure_of([&] { resolve::is_elem_defined(env, name); }), "no error");
}

}  // namespace
}  // namespace korvu

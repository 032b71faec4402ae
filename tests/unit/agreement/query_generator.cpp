/*
 * Writes random XML documents and random queries as text, by expanding templates recursively. Each
 * part of a template becomes a visible variable or another template of the wanted sort, with a
 * depth that shrinks until leaves are preferred. The stack scope_ ties this together: expand
 * pushes variables and cuts them off again, and visible_variable reads it to find names that are
 * bound at that point. The prolog is made last, from the finished statements, and then put in
 * front of them. Choices draw on random_ in sequence, so an added or moved draw changes the text
 * that follows.
 */
#include "query_generator.hpp"

#include <algorithm>
#include <map>

namespace korvu::test {
namespace {

// In a template:
//   %N  a part of sort N       %=N  the same, with a node as the context item
//   %$n a new variable of sort n, which is in scope from the next %+ on
//   %v  the name of the variable that came into scope last
//
// The sorts: N nodes, n one node, S a step, T a node test, I numbers, i one number, s a string,
// b a boolean, P a predicate, K a sort key, Y a sequence type, A anything.
struct sort_templates {
  // Taken once the depth is used up. The sort A has none, so it goes on with branches even then.
  std::vector<std::string_view> leaves;
  // Taken while depth remains. The sorts T and Y have none and use their leaves at every depth.
  std::vector<std::string_view> branches;
};

// clang-format off
const std::map<char, sort_templates> templates = {
    {'N', {{"$d//%T", "$d/*/%T", "$d//*/@k", "$d/*", "kvu:document-sax('DOCUMENT')//%T", "()",
            "$d//%T", "$other//%T", "$global"},
           {"%N/%S", "%N/%S", "%N/%S/%S", "%N//%T", "%N//%T[%=P]", "%n/%S", "%n", "(%N)[%=P]",
            "%N/(%=N)", "(%N, %N)", "(%N | %N)", "(%N | (%N | %N) | %N)", "(%N except %N)", "(%N intersect %N)",
            "(for %$n in %N %+return %N)", "(for %$n at %$i in %N %+where %b return %N)",
            "(let %$N := %N %+return %N)", "(let %$A := %A %+return %N)",
            "(for %$n in %N %+order by %K return %N)",
            "(for %$n in %N %+where %b order by %K descending, %K return %v)",
            "(%N sort by (%=K))", "(if (%b) then %N else %N)", "kvu:docorder(%N)",
            "distinct-nodes(%N)", "subsequence(%N, 2)", "distinct-values(%N)", "below(%N)",
            "(typeswitch (%N) case %Y return %N default %$N %+return %N)",
            "(let %$N as node* := %N %+return %N)", "(for %$n as element in %N/self::* %+return %N)",
            "(let %$n as document := kvu:document-sax('DOCUMENT') %+return %v/%S)", "%N//(%T|%T)",
            "kvu:keyref('k', %s)", "chosen(%N)", "(let $global := %N return chosen($global))",
            "(let $lent := %N return (%N, borrowed()))", "(for $lent in %N return borrowed()/%S)",
            "(let $lent := %N let %$N := borrowed() let $lent := %N %+return (%N, $lent))",
            "(kvu:print-string(%s), %N)", "insert(%N, 1, %N)",
            "(for %$n in %N %+return %N[@k = %v/@k])", "(for %$n in %N %+return (%N)[. = %v])",
            "(for %$n in %N %+return $d//%T[@k eq %s]/%S)",
            "(for %$n in %N %+return for $j in %N where $j/@k = %v/@k return $j)",
            "(for %$n in %N %+return $d//b[. = %v/@k])", "grown(%i, %N)",
            "(for %$n in %N %+return %v/../%T[%=P])",
            "(for %$n in %N %+return %v/../%T[. >> %v][%=P])",
            "(for %$n in %N %+return (%v/ancestor::%T[%v/.. << .])[1])",
            "(for %$n in %N %+return $d/descendant::%T[. << %v][last()])", "(for %$i in (1 to %i) %+return $d/*/%T[%v])",
            "(for %$n in %N %+return $d//%T[%=P][@k = %v/@k][%=P])",
            "(for %$n in %N %+return $d//%T[@k = %v/@k and %=b])",
            "(for %$n in %N %+return (%N)[%=b and . = %v/@k])",
            "(for %$n in %N %+return $d//%T[not(@k = %v/@k)])", "$d//%T[not(@k = %N/@k)]",
            "(for %$n in %N %+return (%N)[expanded-QName('u', name()) = expanded-QName('u', name(%v))])",
            "(for %$n in %N %+return (%N)[xs:anyURI(string(@k)) = xs:anyURI(string(%v/@k))])",
            "(for %$i in %I %+return (%N)[exists(@k) = (%v > 1)])", "stepped(%N, (%I, %s))"}}},
    {'n', {{"$d", "<c/>", "<a k='1'><b>2</b><b/></a>", "<b><!--c-->1</b>"},
           {"<a>{%N/self::*}</a>", "<b k='{%i}'>{%i}</b>", "element c {%s}", "text {%s}",
            "root(%n)", "copy(%n)", "item-at((%N, $d), 1)", "document {<a>{%n/*}</a>}",
            "(let %$n := %n %+return %n)", "(let %$n as node := %n %+return %n)",
            "(if (%b) then %n else %n)",
            // content made in loops of fewer and more items than the builder starts at, attributes
            // before and after it, empty texts and documents, copies and recursions
            "<a>{for %$i in %I %+return <b>{%v}</b>}</a>",
            "<a k='{%s}'>{for %$i in %I %+return (<b/>, %v)}</a>",
            "<a>{for %$i in (1 to %i) %+return <b k='{%v}'>{%A}</b>}</a>",
            "<a>{attribute k {%i}, for %$n in %N %+return <b>{%v/@k, %v/*}</b>}</a>",
            "<a>{for %$i in %I %+return <b/>}{attribute k {%s}}</a>", "<a>{%A}{attribute k {%i}}</a>",
            "<a>{text {''}}{attribute k {%i}}{for %$i in %I %+return <b/>}</a>",
            "<a>{()} {attribute k {%i}}{for %$i in %I %+return <c/>}</a>",
            "<a>{document {%N}}{for %$i in %I %+return <b/>}</a>",
            "<a>{document {()}, attribute k {1}, for %$i in %I %+return <b/>}</a>",
            "<a>{copy(text {%s}), attribute k {%s}, for %$i in %I %+return <c/>}</a>",
            "document {for %$i in %I %+return (<b/>, text {%s})}", "nest(%i)",
            "<a>{for %$i in (1 to %i) %+return attribute {concat('k', %v)} {%v}}{%A}</a>",
            "element {'e'} {for %$i in %I %+return (element b {%v}, attribute {%s} {1})}",
            "<c>{for %$n in %N %+return <b>{%v, grown(%i, ())}</b>}</c>"}}},
    {'S', {{"%T", "%T", "..", "@k", "@*", ".", "parent::%T", "ancestor::%T", "descendant::%T",
            "self::%T", "descendant-or-self::%T", "ancestor-or-self::%T"},
           {"%T", "%T[%=P]", "child::%T[%=P][%=P]", "ancestor::%T[%=P]", "descendant::%T[%=P]",
            "ancestor-or-self::%T[%=P]", "..[%=P]", "@k[%=P]", "(%T|%T)"}}},
    {'T', {{"a", "a", "b", "b", "c", "*", "*", "node()", "text()", "comment()"}, {}}},
    {'P', {{"1", "2", "last()", "@k", "%T", "position() > 1", "1.5", "@k = 1", ". = '2'"},
           {"%b", "%b", "%N", "%i", "position() < %i", "%i >= position()", "position() != %i", "%S", "last() - 1", "%S = %s", "near()",
            "place() = 2", "lang('en')", ". >> %n", "(%N)[1] << .", ". << ($d//%T)[last()]"}}},
    {'I', {{"(1, 2)", "(3 to 1)", "(2, 1.5)", "()", "(1 to 12)"},
           {"%i", "(%I, %I)", "(for %$i in %I %+return %I)", "(for %$n in %N %+return %i)",
            "(for %$i at %$i in %I %+order by %i descending return %i)", "(%I)[%i]",
            "(%I)[. > %i]", "distinct-values(%I)", "(let %$I := %I %+return %I)",
            "(for %$i in %I %+return (%I)[. = %v])", "(for %$i at %$i in %I %+return (%I)[. eq %i])",
            "(for %$A in %A %+return count((%A)[. = %v]))", "upto(%i)", "backwards(%I)", "insert(%I, %i, %I)",
            "(for %$n in %N %+return index-of($d//*, %v))",
            "(let %$N := %N %+return for $j in %v return index-of(%v, $j))",
            "(for %$i in %I %+for $j in %I where $j = %v return ($j, %v))",
            "joined(%I, (%I, %A))", "kept(%I, (1 to 12, %A))", "count(kept(%A, %A))"}}},
    {'i', {{"0", "1", "2", "3", "2.5", "1e0", "xs:integer(2)", "(0e0 div 0e0)"},
           {"count(%A)", "count(%N)", "count(%N)", "(%i + %i)", "(%i * %i)", "(%i - %i)",
            "(%i div 2)", "(-%i)", "sum(%I)", "string-length(%s)", "(let %$i := %i %+return %i)",
            "(if (%b) then %i else %i)", "twice(%i)", "count(%N[%=P])", "said(%i)",
            "(let %$i as numeric := %i %+return %i)", "xs:double(%i)", "xs:int((%N)[1]/@k)",
            "(typeswitch (%A) case %$i as xs:int %+return %i case %Y return %i default return %i)",
            "again(2, $d, %n, %i)", "again(2, %n, $d, %i)"}}},
    {'s', {{"'1'", "'2'", "'a'", "''"},
           {"string(%n)", "string((%N)[1])", "name(%n)", "concat(%s, %s)", "string(%i)",
            "node-kind(%n)", "string(kvu:get-lang(<a>{%n/*}</a>))", "(let %$s := %s %+return %s)"}}},
    {'b', {{"true()", "false()"},
           {"(%i < %i)", "(%i eq %i)", "(%I = %I)", "(%I != %I)", "(%I >= %I)", "(%N < %I)", "(%N = %s)", "(%N != %N)", "(%N/@k >= %i)",
            "(%n is %n)", "(%n << %n)", "((%N)[1] is (%N)[last()])", "not(%A)", "boolean(%A)",
            "empty(%A)", "exists(%N)", "(%b and %b)", "(%b or %A)", "contains(%s, %s)",
            "(some %$n in %N %+satisfies %b)", "(every %$i in %I %+satisfies %b)",
            "(every %$n in %N %+satisfies %A)", "((%A) instance of %Y)", "deep-equal(%n, %n)",
            "(let %$A := %A %+return %b)", "(some %$A as %Y in %A %+satisfies %b)",
            "(some %$n in %N %+satisfies %v/@k = %s)", "found(%I, (%I, %A))",
            "(every %$n in %N %+satisfies %v/@k != %s)",
            "(for %$n in %N %+return every $j in %N satisfies not($j/@k = %v/@k))"}}},
    {'K', {{"1"}, {"%s", "%s", "count(%N)", "%b"}}},
    {'Y', {{"element", "element*", "text?", "node+", "attribute*", "xs:int", "xs:untyped",
            "numeric*", "xs:string?", "empty", "document", "item"}, {}}},
    {'A', {{}, {"%N", "%N", "%N", "%n", "%I", "%i", "%s", "%b", "data(%N)", "(%A, %A)",
                "(for %$A in %A %+return %A)", "(let %$A := %A %+return (%A, %A))",
                "(typeswitch (%A) case %$A as %Y %+return %A default return %A)",
                "(let %$A as %Y := %A %+return %A)", "kvu:print-string(%s)"}}},
};
// clang-format on

constexpr std::string_view element_names[] = {"a", "b", "c"};
// With only three names, nested bindings often reuse one and so shadow each other. Names written
// out in templates, such as $j, are different ones and never enter scope_, so generated parts do
// not read them.
constexpr std::string_view variable_names[] = {"$x", "$y", "$z"};
constexpr std::string_view contents[] = {"1", "2", "a", " ", "<!--c-->", "<?p x?>"};
constexpr std::string_view attributes[] = {"", "", " k='1'", " k='2' xml:lang='en'"};

// One entry of the prolog. The order of the table matters: prolog_for relies on users standing
// below what they use.
struct declaration {
  // The text whose presence in a query counts as a use. For functions it ends in the opening
  // parenthesis, so that the bare word elsewhere does not match.
  std::string_view use;
  // A template for expand. It needs a '{' before its body, because prolog_for searches from there,
  // and functions must start with "define function" to be placed after the other declarations.
  std::string_view pattern;
};

// Each may use only those above it, and itself if it has no parts. It is made only if it is used,
// because static typing refuses the functions that read their caller's variables.
constexpr declaration declarations[] = {
    {"$d", "define global $d { kvu:document-sax('DOCUMENT') }"},
    {"$other", "define global $other { kvu:document-sax('OTHER') }"},
    {"upto(",
     "define function upto($n) { if (not($n > 0) or $n > 50) then () else (upto($n - 1), $n) }"},
    {"backwards(",
     "define function backwards($s) { if (empty($s)) then () else (backwards(subsequence($s, 2)), "
     "$s[1]) }"},
    {"nest(",
     "define function nest($n) { if (not($n > 0) or $n > 12) then () else <a k='{$n}'>{nest($n - "
     "1), for $j in 1 to 2 return <b>{$n}</b>}</a> }"},
    {"grown(",
     "define function grown($n, $s) { if (not($n > 0) or $n > 50) then $s else grown($n - 1, ($s, "
     "<e>{$n}</e>)) }"},
    {"below(", "define function below($x as node*) as node* { $x/* }"},
    {"twice(", "define function twice($y as numeric) { let $x := $y return $x + $x }"},
    {"said(",
     "define function said($y as numeric) as numeric { (kvu:print-string(string($y)), $y) }"},
    {"near(", "define function near() { exists(b) }"},
    {"place(", "define function place() { position() }"},
    {"borrowed(", "define function borrowed() { $lent }"},
    // From inside the predicate of a step or a join, the same step or join again, on the tree of
    // its caller or on another.
    {"again(",
     "define function again($n, $t, $u, $way) { if (not($n > 0) or $n > 2) then 1 else count("
     "for $x at $i in $t//* let $v := if ($i mod 3 = 0) then $u else $t return "
     "if ($way = 1) then $x/ancestor::*[last() - again($n - 1, $v, $u, $way)] "
     "else if ($way = 2) then $x/ancestor-or-self::node()[last() - again($n - 1, $v, $u, $way)] "
     "else if ($way = 3) then $x/descendant::*[position() = last() - again($n - 1, $v, $u, $way)] "
     "else if ($way = 0) then $x/descendant-or-self::node()[last() - again($n - 1, $v, $u, $way)] "
     "else if ($way > 3) then $t//*[@k = (if ($i mod 8 != 1) then $x/@k else "
     "if (again($n - 1, $v, $u, $way) = 1) then $x/@k else $x/../@k)] "
     "else $t//*[(if ($i mod 8 != 1) then @k else "
     "if (again($n - 1, $v, $u, $way) = 1) then @k else ../@k) = $x/@k]) mod 3 }"},
    // joins over arguments, which the last read of a parameter may take
    {"joined(", "define function joined($s, $p) { for $x in $s where $x = $p return $x }"},
    {"kept(", "define function kept($s, $p) { $s[. = $p] }"},
    {"found(", "define function found($s, $p) { some $x in $s satisfies $x = $p }"},
    {"stepped(", "define function stepped($s, $p) { $s//*[@k = $p] }"},
    {"$global", "define global $global { %N }"},
    {"kvu:keyref(", "define key 'k' { %N } { %=s }"},
    {"chosen(", "define function chosen(%$N as node*) as node* { %+%N }"},
};

// This is a plain substring search, so it also finds names that merely begin or end like `use`.
// Such a match adds a declaration that the query does not need.
bool uses(std::string_view text, const declaration& declared) {
  return text.find(declared.use) != std::string_view::npos;
}

// Whether a value of the sort `given` may stand where one of the sort `wanted` does.
bool fits(char given, char wanted) {
  // One node may stand for a sequence of nodes and one number for a sequence of numbers, but not
  // the reverse: a variable of sort N may hold no node or several, where a part of sort n wants
  // exactly one.
  return given == wanted || wanted == 'A' || (given == 'n' && wanted == 'N') ||
         (given == 'i' && wanted == 'I');
}

}  // namespace

// Elements nest at most five deep, from depth 4 at the root down to depth 0, where children come
// from `contents` only.
std::string query_generator::document() { return element(4); }

std::string query_generator::element(int depth) {
  const std::string name(pick(element_names));
  std::string text = "<" + name + std::string(pick(attributes)) + ">";
  // Elements at depths 4 and 3 get one to three children, so the root is never left without any.
  // Deeper ones get none to two.
  for (auto children = random_() % 3 + (depth > 2 ? 1 : 0); children > 0; --children) {
    text += depth > 0 && chance(70) ? element(depth - 1) : std::string(pick(contents));
  }
  return text + "</" + name + ">";
}

std::string query_generator::query() {
  // Drawn anew for each query, so the value belongs to the latest call.
  keeps_whitespace_ = chance(50);
  std::string statements = statement();
  while (chance(15))
    statements += (chance(20) ? expand(";\ndelete %N;\n", 1) : ";\n") + statement();
  // The prolog can only be made now, because it depends on which names the finished statements
  // mention. Every expansion has cut scope_ back by then, so declarations do not pick up variables
  // of the statements.
  return prolog_for(statements) + statements;
}

std::string query_generator::statement() {
  // The sort A admits every kind of value, and the depth is 2 to 5.
  return expression('A', static_cast<int>(random_() % 4) + 2);
}

// Makes the declarations that the statements need, directly or through other declarations. If the
// statements call chosen( and its generated body reads $d, chosen( is expanded first, and $d is
// then found in that text when the loop reaches the top of the table.
std::string query_generator::prolog_for(std::string_view statements) {
  std::string values;
  std::string functions;  // which the grammar wants last
  // The table is walked from its end, so that whatever may use a declaration has been written
  // before it is decided whether that declaration is needed. One pass is therefore enough.
  for (std::size_t i = std::size(declarations); i-- > 0;) {
    const declaration& next = declarations[i];
    if (!uses(statements, next) && !uses(values + functions, next)) continue;
    std::string text;
    const auto is_used_too_early = [&](const declaration& later) {
      // The search starts at the first brace because the head contains the declaration's own name,
      // which would otherwise count as a use of itself.
      return uses(std::string_view(text).substr(text.find('{')), later);
    };
    // A pattern without parts is a recursion as written, and may call itself.
    const declaration* const first_later =
        next.pattern.find('%') != std::string_view::npos ? &next : &next + 1;
    // A generated body may happen to draw a name that is not allowed yet, as when the body of
    // $global calls chosen(, which may itself read $global. It is then drawn again until it uses
    // only entries above it. A pattern without parts gives the same text each time, so it must not
    // mention a later entry, or this loop would not end.
    do {
      text = expand(next.pattern, 1);
    } while (std::any_of(first_later, std::end(declarations), is_used_too_early));
    (text.starts_with("define function") ? functions : values).insert(0, text + "\n");
  }
  // Each text was inserted at the front while walking backwards, so both groups are in the order
  // of the table again.
  return values + functions;
}

// Returns text for one part of the given sort. A letter without an entry in `templates` makes at()
// throw std::out_of_range, so each sort named in a pattern needs one.
std::string query_generator::expression(char sort, int depth) {
  const sort_templates& choices = templates.at(sort);
  // Variables are tried more often once the depth is used up, which ends the growth early. If none
  // fits, a template is expanded as usual.
  if (chance(depth > 0 ? 25 : 75)) {
    if (const variable* found = visible_variable(sort)) return found->name;
  }
  // Depths below zero count like zero. A sort that lacks one of the two lists falls back on the
  // other, so pick is not given an empty list as long as each sort has at least one.
  const bool is_leaf = choices.branches.empty() || (depth <= 0 && !choices.leaves.empty());
  return expand(pick(is_leaf ? choices.leaves : choices.branches), depth - 1);
}

const query_generator::variable* query_generator::visible_variable(char sort) {
  std::vector<const variable*> candidates;
  for (auto each = scope_.begin(); each != scope_.end(); ++each) {
    // Later entries are the inner ones. The context item is entered under the name ".", so an
    // inner one hides an outer one by the same rule.
    const auto hides_it = [&](const variable& inner) { return inner.name == each->name; };
    if (fits(each->sort, sort) && std::none_of(each + 1, scope_.end(), hides_it)) {
      candidates.push_back(&*each);
    }
  }
  // The test for an empty list also keeps the remainder from being taken by zero.
  return candidates.empty() ? nullptr : candidates[random_() % candidates.size()];
}

// Copies the pattern and replaces its % codes from left to right. In "(let %$i := %i %+return %i)"
// the new variable, say $x, is written at once but is not in scope for the first %i; after %+ the
// second %i may become $x, and at the end $x leaves scope_. A % needs its code behind it, because
// ++i is not checked against the end, and no sort can be named $, +, v or =.
std::string query_generator::expand(std::string_view pattern, int depth) {
  const std::size_t outer_variables = scope_.size();
  // Variables wait here between the place where their name is written and the %+ that brings them
  // into scope, so that the expression that is bound to a variable cannot read it.
  std::vector<variable> declared;
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      text += pattern[i];
    } else if (const char code = pattern[++i]; code == '$') {
      declared.push_back({std::string(pick(variable_names)), pattern[++i]});
      text += declared.back().name;
    } else if (code == '+') {
      // The order is kept, so with "for %$n at %$i" the position variable comes last and is the
      // one that %v names.
      scope_.insert(scope_.end(), declared.begin(), declared.end());
    } else if (code == 'v') {
      // Parts expanded in between have restored scope_, so the last entry is this pattern's own
      // newest variable. That holds only behind a %+; before it, this would be a variable from
      // outside, or scope_ could be empty.
      text += scope_.back().name;
    } else if (code == '=') {
      // The context item is treated as a variable named "." that holds one node, so it can be
      // chosen wherever a part of sort n, N or A is wanted, also deep inside this part. It is
      // popped right after, because "." means something else outside.
      scope_.push_back({".", 'n'});
      text += expression(pattern[++i], depth);
      scope_.pop_back();
    } else {
      // Some parts lose an extra level, so that siblings differ in size. Each nesting costs at
      // least one level anyway, since expression passes on depth - 1.
      text += expression(code, chance(70) ? depth : depth - 1);
    }
  }
  // This drops what the pattern brought into scope, so the caller finds scope_ as it was and its
  // own %v still names the right variable.
  scope_.resize(outer_variables);
  return text;
}

}  // namespace korvu::test

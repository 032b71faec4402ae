// The functions on QNames and URIs.
#include <string>

#include "evaluation/builtins/family.hpp"
#include "foundations/error.hpp"

namespace korvu::bltin {
namespace {

anon_symbol expanded_qname(std::string_view uri, std::string_view local) {
  return anon_symbol::intern({namespace_uri(uri), std::string(local)});
}

std::string local_name_from_qname(anon_symbol qname) { return qname.name().local; }

// A name in no namespace gives the empty URI.
std::optional<any_uri> namespace_from_qname(const sequence& optional_qname) {
  if (optional_qname.empty()) return std::nullopt;
  const namespace_uri& uri = get_single<AtomicQName>(optional_qname).name().uri;
  if (uri.is_wildcard) throw error::query(error::Internal_Error, "Qname contains a wildcard URI");
  return any_uri::process_uri(uri.text);
}

any_uri resolve_uri(const any_uri& base, const any_uri& reference) {
  return base.resolve(reference);
}

constexpr std::array table = {
    define<expanded_qname>(fn_uri, "expanded-QName"),
    define<local_name_from_qname>(fn_uri, "get-local-name-from-QName"),
    define<namespace_from_qname>(fn_uri, "get-namespace-from-QName"),
    define<resolve_uri>(fn_uri, "resolve-uri"),
};

}  // namespace

family name_functions() { return table; }

}  // namespace korvu::bltin

// What a call may do with the nodes within its reach.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "foundations/syntax/core_module.hpp"
#include "foundations/syntax/substitution.hpp"

namespace korvu {

// What a built-in function needs of the nodes in its arguments. Functions on atomic values have
// no class of their own, because their arguments hold no nodes.
enum class function_class {
  other,         // may read their subtrees, and return nodes from there
  content,       // reads their subtrees, and returns none of their nodes
  identity,      // reads no more than their names and their order
  presence,      // counts them; cannot fail
  inherited,     // reads the attributes of their ancestors
  root,          // returns their document nodes
  ordering,      // returns them in document order
  combining,     // returns some of them, chosen by identity alone
  opens_stream,  // opens a document that projection may prune
  opens_tree,    // opens a document that it may not
};

function_class get_fun_analysis_type(const rqname& function);

// What the body of a defined function, and of those that it calls, can get at.
struct function_reach {
  variable_set free_variables;
  std::vector<const CCall*> document_calls;
  bool uses_keys = false;
  bool looks_upward = false;  // from some node, at its ancestors
};

// The reach of every defined function is found at the first call, in one walk of each body: the
// functions that call one another form a group with one reach, and a group adds to its own the
// reaches of the groups that it calls, which are complete by then.
class defined_functions {
 public:
  explicit defined_functions(const core_module& module);

  // Null for a call of a built-in function.
  const function_reach* reach_of(const CCall& call);

 private:
  struct function {
    const CDefinedFunction* definition;
    std::vector<std::size_t> callees;  // indices into functions_
    std::size_t reach = 0;             // an index into reaches_
  };

  const function* find(const CCall& call) const;
  void explore();
  function_reach own_reach(function& caller) const;

  std::vector<function> functions_;
  std::map<std::pair<rqname, std::size_t>, std::size_t> by_name_;  // by name and arity
  std::vector<function_reach> reaches_;
  bool is_explored_ = false;
};

}  // namespace korvu

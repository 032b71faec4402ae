// Korvu as a library: load documents, evaluate queries over them, and read or write the results.
//
//   using namespace korvu::api;
//   const Items shop = load_document("shop.xml");
//   const Items orders = eval_query_string(default_context(), shop, "count(.//order)");
//   std::cout << serialize_to_string(orders);
//
// The engine is single-threaded and keeps process-wide state, so calls must not overlap. That
// covers every function and constructor of this interface, and dropping an object too. A host with
// several threads puts them all behind one lock.
#pragma once

#include "korvu/errors.hpp"
#include "korvu/items.hpp"
#include "korvu/queries.hpp"

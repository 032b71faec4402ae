// The types that the system names directly. Most refer to the wildcard types of the prelude.
#pragma once

#include "foundations/syntax/model.hpp"

namespace korvu::typeutil {

const model_ptr& empty_sequence_type();  // ()
const model_ptr& empty_choice_type();    // none
const model_ptr& integer_type();

const model_ptr& anyscalar_type();
const model_ptr& anyatomic_type();  // the same as anyscalar_type
const model_ptr& anynumeric_type();
const model_ptr& anysimpletype_type();
const model_ptr& anyelement_type();
const model_ptr& anydocument_type();
const model_ptr& anyattribute_type();
const model_ptr& anynode_type();
const model_ptr& anyitem_type();
const model_ptr& document_or_element_type();

const model_ptr& anyatomic_optional_type();
const model_ptr& anyatomic_sequence_type();  // one or more
const model_ptr& anyitem_optional_type();
const model_ptr& anynode_sequence_type();  // zero or more
const model_ptr& anynode_plus_type();
const model_ptr& document_or_element_plus_type();

}  // namespace korvu::typeutil

// The property-list object model: runtime, scalars, strings and collections.
#pragma once

#include "core/kv/kv_array.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_object.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"

// The property-list object model: runtime, scalars, strings and collections.
#pragma once

#include "core/kv_array.h"
#include "core/kv_data.h"
#include "core/kv_dictionary.h"
#include "core/kv_errors.h"
#include "core/kv_object.h"
#include "core/kv_scalars.h"
#include "core/kv_string.h"

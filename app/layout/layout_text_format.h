// The edit field a catalogue descriptor's text format asks for, made once
// here for every page, dialog and assistant page the layout manager builds:
// MAC addresses get their own field; every other format a filtered field
// with the format's filter and the descriptor's length limit, counted in
// UTF-8 bytes for free text and disk names and in characters otherwise.
// Without a descriptor the field has neither. GUI thread only.
#pragma once

#include "app/fields/filtered_edit_text.h"
#include "station/catalog/catalog_descriptors.h"

// A new field, before its window is made; the caller owns it.
FilteredEditText *NewTextFieldForFormat(const PropertyDescriptor *descriptor);

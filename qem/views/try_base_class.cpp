/*
 * Defines the marker's virtual destructor, which the header only declares.
 */
#include "qem/views/try_base_class.h"

TryBaseClass::~TryBaseClass() = default;

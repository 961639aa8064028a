#pragma once
// The two-way switch lives beside the checkbox.
#include "widgets/checkbox.h"

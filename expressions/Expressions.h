#pragma once

// Everything a user of the expressions writes: views, + - * / (with numbers
// on either side), unary -, abs, sqrt, sum and dot.
#include "expressions/Operators.h"
#include "expressions/Reductions.h"
#include "expressions/VectorAddition.h"
#include "library/containers/VectorView.h"

#pragma once
// Forward declarations of the Math framework.

class ZELMathPoint2Df;
class ZELMathPoint;
class ZELMathDirection;
class ZELMathDirectionf;
class ZELMathVector;
class ZELMathTransformation;

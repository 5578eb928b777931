#pragma once
// Helpers that write the toolkit's inspection text; private to the Vid framework.

#include "Math/ZELMathPoint2Df.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidLayGridConstraints.h"
#include "Vid/ZELVidRectangle.h"

#include <string>

namespace ZELVidDescribe {

void AppendNumber(std::string& text, double value);
void AppendNumber(std::string& text, int value);
// " key=value" for the pairs below.
void AppendKey(std::string& text, const char* key);
void Append(std::string& text, const char* key, const ZELVidRectangle& rectangle);
void Append(std::string& text, const char* key, const ZELMathPoint2Df& dimension);
void Append(std::string& text, const char* key, const ZELVidColor& color);
void Append(std::string& text, const char* key, const ZELVidLayGridConstraints& constraints);
void Append(std::string& text, const char* key, int value);
void AppendQuoted(std::string& text, const char* key, const char* value);

} // namespace ZELVidDescribe
